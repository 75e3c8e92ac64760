#include <gtest/gtest.h>

#include "scan/steps.h"

namespace {

// Names a stopped scan may leave in the current folder are swept before the
// next drive; anything else there is the user's and stays.
TEST(WorkFiles, WhichNamesAreWorkFiles) {
    struct Case {
        const char* name;
        bool work_file;
    } cases[] = {
        {"file.txt", true},      {"file_cmp.txt", true},   {"file_inf.txt", true},   {"file_exe.txt", true},
        {"file_lnk.txt", true},  {"file_hid.txt", true},   {"dir_1.txt", true},      {"dir_2.txt", true},
        {"dir_300.txt", true},   {"dir_1_64.txt", true},   {"dir_2_7.txt", true},    {"dir_.txt", false},
        {"dir_x.txt", false},    {"dir_5.txt.bak", false}, {"dir_5.TXT", false},     {"dir_3_1.txt", false},
        {"dir_1_.txt", false},   {"dir_1_x.txt", false},   {"notes_dir_3.txt", false}, {"file_new.txt", false},
        {"FILE.TXT", false},     {"dir_-1.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(scan::is_work_file(c.name), c.work_file) << c.name;
}

TEST(WorkFiles, FolderListsAreNumberedFromOne) {
    EXPECT_EQ(scan::folder_list(1), "dir_1.txt");
    EXPECT_EQ(scan::folder_list(300), "dir_300.txt");
    EXPECT_TRUE(scan::is_work_file(scan::folder_list(12345)));
}

}  // namespace
