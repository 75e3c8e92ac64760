// The one door for looks at a file that something on the stick names: only
// a checked path goes in, each folder is opened by itself, no link is passed,
// and a folder swapped for a link while the door is open leads nowhere.
#include <filesystem>
#include <fstream>

#include "shell/door.h"
#include "standin_fixture.h"

namespace standin_test {
namespace {

class Door : public StandinTree {
  protected:
    shell::Opened open(const std::string& path) {
        const std::optional<shell::StickPath> checked = door_.check(path);
        EXPECT_TRUE(checked.has_value()) << path;
        return checked ? door_.open(*checked) : shell::Opened();
    }

    std::string content(const shell::Opened& opened) {
        std::string bytes;
        EXPECT_EQ(opened.entry.read(1024, bytes), platform::FileRead::kRead);
        return bytes;
    }

    shell::Door door_{"E:\\"};
};

TEST_F(Door, OnlyPlainPathsOfTheDriveGoIn) {
    for (const char* path : {"E:\\a\\COM1.exe", "E:\\a*.exe", "E:\\x.txt:evil.dll", "E:\\a\\..\\b", "C:\\x.exe",
                             "E:\\", "E:x.exe", "\\\\?\\E:\\x.exe", "E:\\dir \\x.exe", "E:\\100%.exe"}) {
        EXPECT_FALSE(door_.check(path).has_value()) << path;
    }
    EXPECT_EQ(door_.check("e:\\Photos\\a.exe")->text(), "e:\\Photos\\a.exe");
}

TEST_F(Door, OpensFolderByFolderAndTakesAllFromTheHandle) {
    make_folder("H", 0x2);
    make_folder("H/S", 0x4);
    make_file("H/S/x.vbs", 0x1);
    make_folder("Docs");
    const shell::Opened file = open("E:\\h\\s\\X.VBS");
    ASSERT_TRUE(file.on_drive);
    EXPECT_EQ(file.long_path, "E:\\H\\S\\x.vbs") << "long names, as the file system gives them";
    EXPECT_EQ(file.entry.attributes() & 0x17u, 0x1u);
    EXPECT_EQ(file.entry.folders_attributes() & 0x6u, 0x6u) << "hidden H and system S on the way";
    EXPECT_EQ(content(file), "data of H/S/x.vbs");
    const shell::Opened folder = open("E:\\Docs");
    ASSERT_TRUE(folder.on_drive);
    EXPECT_TRUE(folder.entry.is_folder());
    std::string bytes;
    EXPECT_EQ(folder.entry.read(10, bytes), platform::FileRead::kFailed) << "a folder reads nothing";
    EXPECT_FALSE(open("E:\\H\\none.vbs").on_drive);
    EXPECT_FALSE(open("E:\\Docs\\x\\y").on_drive);
}

// A link on the way, or the entry itself, is never passed; a folder that
// refused once is not opened again in the drive's scan.
TEST_F(Door, NoLinkIsPassed) {
    const std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside + "/sub");
    std::ofstream(outside + "/sub/x.dll") << "outside";
    std::ofstream(outside + "/y.dll") << "outside";
    std::filesystem::create_directory_symlink(outside, stick_ + "/d");
    std::filesystem::create_symlink(outside + "/y.dll", stick_ + "/y.dll");
    const std::string record = root_ + "/looks.txt";
    env_.set("NODREL_STANDIN_LOOKS", record);
    EXPECT_FALSE(open("E:\\d\\sub\\x.dll").on_drive);
    EXPECT_FALSE(open("E:\\d").on_drive);
    EXPECT_FALSE(open("E:\\y.dll").on_drive);
    const size_t opens = door_.opens();
    EXPECT_FALSE(open("E:\\d\\sub\\other.dll").on_drive);
    EXPECT_EQ(door_.opens(), opens) << "the folder that refused is not opened again";
    env_.unset("NODREL_STANDIN_LOOKS");
    std::ifstream looks(record);
    for (std::string line; std::getline(looks, line);) {
        EXPECT_NE(line.rfind("E:\\d\\", 0), 0u) << "looked through the link: " << line;
    }
}

// The stand-in swaps the folder H for a link to a folder outside the drive
// right after the door opened it: the entry is opened in the folder the door
// holds, never behind the link.
TEST_F(Door, AFolderSwappedForALinkLeadsNowhere) {
    make_folder("H", 0x2);
    make_file("H/x.vbs", 0x2);
    const std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/x.vbs") << "outside";
    env_.set("NODREL_STANDIN_SWAP_AT", "E:\\H");
    env_.set("NODREL_STANDIN_SWAP_TO", outside);
    const shell::Opened opened = open("E:\\H\\x.vbs");
    env_.unset("NODREL_STANDIN_SWAP_AT");
    ASSERT_TRUE(std::filesystem::is_symlink(stick_ + "/H")) << "the hook swapped the folder";
    if (opened.entry.is_open()) EXPECT_EQ(content(opened), "data of H/x.vbs");
    EXPECT_FALSE(opened.on_drive && opened.long_path.find("outside") != std::string::npos);
    // A path through the link now is refused.
    EXPECT_FALSE(open("E:\\H\\x.vbs").on_drive);
}

}  // namespace
}  // namespace standin_test
