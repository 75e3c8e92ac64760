// The files that autorun.inf and the shortcuts start: how much a file on the
// drive can make the program look at, and that nothing is looked at through
// a link.
#include <filesystem>
#include <fstream>

#include "platform/console_window.h"
#include "platform/drives.h"
#include "scan/launchers.h"
#include "shell/output.h"
#include "standin_fixture.h"
#include "text/messages.h"

namespace standin_test {
namespace {

class Launchers : public StandinTree {
  protected:
    // The lines said of the started files of these launchers.
    std::vector<std::string> started(const std::vector<scan::Launcher>& launchers) {
        shell::DriveScan scan("E:\\");
        scan.note_volume(platform::look_at_volume('E'));
        std::set<std::string> named;
        testing::internal::CaptureStdout();
        scan::report_started_files(scan, launchers, named);
        const std::string said = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
            lines.push_back(said.substr(at, end - at));
        }
        return lines;
    }

    static scan::Launcher launcher(const std::string& source, const std::string& arguments) {
        scan::Launcher l;
        l.source = source;
        l.arguments = arguments;
        l.base = "E:\\";
        return l;
    }
};

std::string names(const std::string& prefix, int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += prefix + std::to_string(i) + ".tmp ";
    return out;
}

TEST_F(Launchers, AtMost64PathsOfOneLauncherAreLookedAt) {
    for (int i = 1; i <= 70; ++i) make_file("f" + std::to_string(i) + ".tmp", 0x2);
    const std::vector<std::string> lines = started({launcher("E:\\a.lnk", names("f", 1, 70))});
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines.back(), platform::to_big5(shell::format(text::kStartedFile, "E:\\f64.tmp", "E:\\a.lnk")));
}

TEST_F(Launchers, DuplicatesAreDroppedBeforeTheLook) {
    make_file("h", 0x2);
    make_file("g.tmp", 0x2);
    std::string arguments;
    for (int i = 0; i < 500; ++i) arguments += "h,H,.\\h,";
    arguments += "g.tmp";
    const std::vector<std::string> lines = started({launcher("E:\\autorun.inf", arguments)});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         platform::to_big5(shell::format(text::kStartedFile, "E:\\h", "E:\\autorun.inf")),
                         platform::to_big5(shell::format(text::kStartedFile, "E:\\g.tmp", "E:\\autorun.inf"))}));
}

// One file on the drive names at most 100 files in the account: the
// commands of one autorun.inf are one source, whatever their number.
TEST_F(Launchers, AtMost100LinesOfOneSourceThenOneLine) {
    std::vector<scan::Launcher> launchers;
    for (int k = 0; k < 3; ++k) {
        const std::string prefix = "c" + std::to_string(k) + "_";
        for (int i = 1; i <= 50; ++i) make_file(prefix + std::to_string(i) + ".tmp", 0x2);
        launchers.push_back(launcher("E:\\autorun.inf", names(prefix, 1, 50)));
    }
    make_file("other.tmp", 0x2);
    launchers.push_back(launcher("E:\\x.lnk", "other.tmp"));
    const std::vector<std::string> lines = started(launchers);
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines[99], platform::to_big5(shell::format(text::kStartedFile, "E:\\c1_50.tmp", "E:\\autorun.inf")));
    EXPECT_EQ(lines[100], platform::to_big5(shell::format(text::kNamedTooMany, "E:\\autorun.inf", size_t{100})));
    EXPECT_EQ(lines[101], platform::to_big5(shell::format(text::kStartedFile, "E:\\other.tmp", "E:\\x.lnk")));
}

// Paths deep in folders cost a look per folder: the drive's looks are
// bounded, and the account says once that the rest was not looked at.
TEST_F(Launchers, TheDrivesLooksAreBoundedThenOneLine) {
    std::string deep = "d";
    for (int i = 0; i < 40; ++i) deep += "\\d";
    make_folder(std::string("d"));
    std::vector<scan::Launcher> launchers;
    for (int k = 0; k < 16; ++k) {  // 960 paths: within the 1,000 paths of a drive
        std::string arguments;
        for (int i = 0; i < 60; ++i) arguments += deep + "\\f" + std::to_string(k * 100 + i) + " ";
        launchers.push_back(launcher("E:\\" + std::to_string(k) + ".lnk", arguments));
    }
    shell::DriveScan scan("E:\\");
    std::set<std::string> named;
    testing::internal::CaptureStdout();
    scan::report_started_files(scan, launchers, named);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_LE(scan.door().opens(), shell::Door::kOpensPerDrive);
    EXPECT_TRUE(scan.door().spent());
    EXPECT_EQ(said, platform::to_big5(shell::format(text::kLooksSpent, "E:\\", scan.door().opens())) + "\n");
}

TEST_F(Launchers, AtMost1000LooksOnADriveThenOneLine) {
    std::vector<scan::Launcher> launchers;
    for (int k = 0; k < 20; ++k) {
        const std::string prefix = "k" + std::to_string(k) + "_";
        for (int i = 1; i <= 60; ++i) make_file(prefix + std::to_string(i) + ".tmp", 0x2);
        launchers.push_back(launcher("E:\\" + std::to_string(k) + ".lnk", names(prefix, 1, 60)));
    }
    const std::vector<std::string> lines = started(launchers);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.back(), platform::to_big5(shell::format(text::kStartedFilesNotLooked, size_t{1000}, "E:\\")));
}

// A path through a link is not looked at below it, whatever it names there.
TEST_F(Launchers, NothingIsLookedAtThroughALink) {
    const std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/x.dll") << "x";
    set_attributes(outside + "/x.dll", 0x2);
    std::filesystem::create_directory_symlink(outside, stick_ + "/d");
    make_folder("H", 0x2);
    make_file("H/y.dll");
    const std::string record = root_ + "/looks.txt";
    env_.set("NODREL_STANDIN_LOOKS", record);
    const std::vector<std::string> lines = started({launcher("E:\\a.lnk", "d\\x.dll H\\y.dll")});
    env_.unset("NODREL_STANDIN_LOOKS");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         platform::to_big5(shell::format(text::kStartedFile, "E:\\H\\y.dll", "E:\\a.lnk"))}));
    std::ifstream looks(record);
    for (std::string line; std::getline(looks, line);) {
        EXPECT_NE(line.rfind("E:\\d\\", 0), 0u) << "looked through the link: " << line;
    }
}

}  // namespace
}  // namespace standin_test
