/*
 * Unit tests of the driver's pure decisions: reading a drive letter out of a text, choosing which
 * drive roots to scan from the drive type and the system drives, which system drive is shown,
 * recognizing subst targets, and mapping command-line arguments to a request. Each test runs a
 * table of cases through one call. The input is streamed into the failure message so that a
 * failing row names itself. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/drives.h"

namespace {

// drive_letter_of needs a letter followed by a colon and returns it uppercased ("c:" gives 'C').
// Text after the colon, such as "\WINDOWS" or CR LF, is allowed. An unexpanded variable, a lone
// letter, a digit or an empty text gives 0.
TEST(Driver, DriveLetterOf) {
    struct Case {
        const char* text;
        char letter;
    } cases[] = {
        {"C:\r\n", 'C'}, {"c:", 'C'}, {"D:\\WINDOWS", 'D'}, {"%SYSTEMDRIVE%\r\n", 0},
        {"", 0},         {"C", 0},    {"1:", 0},            {"\xa7\x41:", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(driver::drive_letter_of(c.text), c.letter) << c.text;
    }
}

// Only removable and fixed drives are scanned. A: is refused even when removable, while B: passes,
// and the case of the root letter doesn't matter. A letter found in any of the three SystemDrives
// values is refused, so {'Z','C','C'} refuses both Z: and C:. With all three zero nothing is
// scanned, yet {0,0,'C'} still allows E:.
TEST(Driver, ShouldScan) {
    using namespace platform;
    const driver::SystemDrives on_c{'C', 'C', 'C'};
    struct Case {
        const char* root;
        unsigned type;
        driver::SystemDrives system;
        bool scan;
    } cases[] = {
        {"E:\\", kDriveRemovable, on_c, true},  {"D:\\", kDriveFixed, on_c, true},
        {"B:\\", kDriveRemovable, on_c, true},  {"A:\\", kDriveRemovable, on_c, false},
        {"a:\\", kDriveRemovable, on_c, false}, {"C:\\", kDriveFixed, on_c, false},
        {"C:\\", kDriveRemovable, on_c, false}, {"c:\\", kDriveFixed, on_c, false},
        {"E:\\", kDriveCdrom, on_c, false},     {"E:\\", kDriveRemote, on_c, false},
        {"E:\\", kDriveRamdisk, on_c, false},   {"E:\\", kDriveNoRootDir, on_c, false},
        {"E:\\", kDriveUnknown, on_c, false},   {"E:\\", kDriveRemovable, {0, 0, 0}, false},
        // A planted SYSTEMDRIVE does not make the real system drive a target.
        {"C:\\", kDriveFixed, {'Z', 'C', 'C'}, false}, {"Z:\\", kDriveFixed, {'Z', 'C', 'C'}, false},
        {"D:\\", kDriveFixed, {'C', 'D', 'C'}, false}, {"D:\\", kDriveFixed, {'C', 'C', 'D'}, false},
        {"E:\\", kDriveFixed, {0, 0, 'C'}, true},      {"C:\\", kDriveFixed, {0, 0, 'C'}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(driver::should_scan(c.root, c.type, c.system), c.scan) << c.root << " type " << c.type;
    }
}

TEST(Driver, ShownSystemDrive) {
    // shown() gives the first nonzero of the first two values and ignores the third, so {0,0,'C'}
    // shows 0 even though 'C' is set.
    EXPECT_EQ((driver::SystemDrives{'Z', 'C', 'C'}).shown(), 'Z');
    EXPECT_EQ((driver::SystemDrives{0, 'D', 'C'}).shown(), 'D');
    EXPECT_EQ((driver::SystemDrives{0, 0, 'C'}).shown(), 0);
}

TEST(Driver, SubstDrives) {
    EXPECT_TRUE(driver::is_subst_target("\\??\\C:\\some\\folder"));
    EXPECT_FALSE(driver::is_subst_target("\\Device\\HarddiskVolume2"));
    EXPECT_FALSE(driver::is_subst_target(""));
}

// No arguments means scan. Exactly one of "/?", "-h" or "--help" asks for usage and is matched
// with its case ("--HELP" fails). "/repair" is matched without case but must be exact and alone,
// so any second argument, even a repeat, gives kUnknown.
TEST(Driver, ReadArguments) {
    using driver::Request;
    struct Case {
        std::vector<std::string> arguments;
        Request request;
    } cases[] = {
        {{}, Request::kScan},
        {{"/?"}, Request::kUsage},
        {{"-h"}, Request::kUsage},
        {{"--help"}, Request::kUsage},
        {{"/h"}, Request::kUnknown},
        {{"-?"}, Request::kUnknown},
        {{"/?", "E:"}, Request::kUnknown},
        {{"E:"}, Request::kUnknown},
        {{""}, Request::kUnknown},
        {{"--HELP"}, Request::kUnknown},
        {{"/repair"}, Request::kRepair},
        {{"/RePair"}, Request::kRepair},
        {{"/repair", "/repair"}, Request::kUnknown},
        {{"/repair", "E:"}, Request::kUnknown},
        {{"repair"}, Request::kUnknown},
        {{"-repair"}, Request::kUnknown},
        {{"/repairs"}, Request::kUnknown},
    };
    for (const Case& c : cases) {
        // An empty argument list prints an empty label rather than indexing arguments[0].
        EXPECT_EQ(driver::read_arguments(c.arguments), c.request) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

}  // namespace
