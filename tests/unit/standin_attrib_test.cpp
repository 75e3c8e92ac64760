// The stand-in's attrib, as Windows' attrib.exe runs: hidden and system are
// cleared together, and an entry that has one of them is left, with a
// complaint, unless the command names that one too.
#include <sys/xattr.h>

#include "platform/drives.h"
#include "platform/files.h"
#include "standin/cmd.h"
#include "standin_fixture.h"

namespace standin_test {
namespace {

class StandinAttrib : public StandinTree {};

TEST_F(StandinAttrib, ClearsHiddenAndSystemTogetherOrNotAtAll) {
    struct Case {
        const char* what;
        unsigned before;
        const char* switches;
        unsigned after;
        const char* complaint;  // what it writes to stderr, or ""
    } cases[] = {
        {"both, -h -s", 0x6, "-h -s", 0x0, ""},
        {"both, -s -h", 0x6, "-s -h", 0x0, ""},
        {"both, -h alone", 0x6, "-h", 0x6, "Not resetting system file - E:\\X\r\n"},
        {"both, -s alone", 0x6, "-s", 0x6, "Not resetting hidden file - E:\\X\r\n"},
        {"hidden, -h -s", 0x2, "-h -s", 0x0, ""},
        {"hidden, -s alone", 0x2, "-s", 0x2, "Not resetting hidden file - E:\\X\r\n"},
        {"read-only and hidden, -h -s: read-only stays", 0x3, "-h -s", 0x1, ""},
        {"plain, +h", 0x0, "+h", 0x2, ""},
    };
    const std::string attrib = platform::get_system_directory() + "\\attrib.exe";
    for (const Case& c : cases) {
        for (bool folder : {false, true}) {
            std::filesystem::remove_all(stick_ + "/X");
            if (folder) {
                make_folder("X", c.before);
            } else {
                make_file("X", c.before);
            }
            std::string errors;
            standin::run_command_line(attrib + " " + c.switches + " \"E:\\X\"", nullptr, nullptr, &errors);
            const unsigned mask = platform::kAttrHidden | platform::kAttrSystem | platform::kAttrReadOnly;
            EXPECT_EQ(platform::entry_info("E:\\X").attributes & mask, c.after)
                << c.what << (folder ? " (folder)" : "");
            EXPECT_EQ(errors, c.complaint) << c.what;  // without /u: plain text
        }
    }
}

TEST_F(StandinAttrib, OnlyTheSystemsOwnAttribByItsFullPath) {
    make_file("X", 0x2);
    std::string errors;
    standin::run_command_line("attrib -h -s \"E:\\X\"", nullptr, nullptr, &errors);
    EXPECT_EQ(platform::entry_info("E:\\X").attributes & platform::kAttrHidden, platform::kAttrHidden);
    EXPECT_NE(errors.find("is not recognized"), std::string::npos) << errors;
}

}  // namespace
}  // namespace standin_test
