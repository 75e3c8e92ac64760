// The computer's logon entries: their command lines split by the table the
// stick's shortcuts use, the paths on the computer they may name, and how a
// file of a stick is known again by its bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "operands_text.h"
#include "readers/command_line.h"
#include "scan/logon.h"
#include "scan/worm_files.h"
#include "shell/fingerprint.h"

namespace {

using readers::Role;

using unit_test::shown;

// A Run value holds the program and its arguments in one line, a shortcut
// holds them apart: the one table gives both the same operands.
TEST(Logon, RunValueSplitsAsAShortcutOfTheSameCommand) {
    struct Case {
        const char* target;
        const char* arguments;
        bool runner;           // a program of the table: no operand of its own in a Run value
        const char* operands;  // of the arguments, by the table
    } cases[] = {
        {"wscript.exe", "//B \"C:\\Users\\u\\AppData\\Roaming\\x.vbs\"", true,
         "[C:\\Users\\u\\AppData\\Roaming\\x.vbs] code; "},
        {"C:\\Windows\\System32\\rundll32.exe", "C:\\ProgramData\\svc.dll,Start desktop.ini", true,
         "[C:\\ProgramData\\svc.dll] code; [desktop.ini] data; "},
        {"C:\\Windows\\System32\\cmd.exe", "/c start \"\" \"~$x.vbs\" & start explorer Photos", true,
         "[~$x.vbs] opened; [Photos] opened; "},
        {"C:\\Windows\\System32\\cmd.exe", "/c type C:\\u\\a.txt|cmd", true, "[C:\\u\\a.txt] code; "},
        {"regsvr32.exe", "/s /n /i C:\\u\\x.ocx", true, "[C:\\u\\x.ocx] code; "},
        {"powershell.exe", "-NoProfile -File C:\\u\\p.ps1 -x", true, "[C:\\u\\p.ps1] code; "},
        {"C:\\Program Files\\Vendor\\update.exe", "/silent C:\\data\\list.txt", false, "[C:\\data\\list.txt] data; "},
        {"C:\\Tools\\tray.exe", "", false, ""},
    };
    for (const Case& c : cases) {
        const std::string arguments = c.arguments;
        const std::string line = "\"" + std::string(c.target) + "\"" + (arguments.empty() ? "" : " " + arguments);
        const scan::LogonEntry value = scan::run_value_entry("HKCU\\Run", "x", line);
        const scan::LogonEntry shortcut = scan::startup_shortcut_entry("C:\\S\\x.lnk", c.target, {}, c.arguments);
        // The shortcut opens its target first; a Run value opens its program
        // unless it is one of the table's.
        ASSERT_FALSE(shortcut.operands.empty()) << c.target;
        EXPECT_EQ(shortcut.operands[0].token, c.target);
        EXPECT_EQ(shortcut.operands[0].role, Role::kOpened);
        EXPECT_EQ(shown(shortcut.operands, 1), c.operands) << c.target << " " << c.arguments;
        const std::string program = c.runner ? "" : "[" + std::string(c.target) + "] opened; ";
        EXPECT_EQ(shown(value.operands), program + c.operands) << line;
        EXPECT_EQ(value.source, "HKCU\\Run\\x");
        EXPECT_EQ(value.command_line, line);
    }
}

TEST(Logon, AStartupFileIsOpenedItself) {
    const scan::LogonEntry entry = scan::startup_file_entry("C:\\S\\run.vbs");
    EXPECT_EQ(shown(entry.operands), "[C:\\S\\run.vbs] opened; ");
}

TEST(Logon, OnlyAWholePathOnADriveIsLookedAt) {
    struct Case {
        const char* token;
        const char* path;
    } cases[] = {
        {"C:\\Users\\u\\x.vbs", "C:\\Users\\u\\x.vbs"},
        {"c:/Users/u/../v/x.vbs", "C:\\Users\\v\\x.vbs"},
        {"E:\\tools\\sync.exe", "E:\\tools\\sync.exe"},
        {"x.vbs", ""},                           // relative: where it lies depends on PATH
        {"\\Users\\x.vbs", ""},                  // no drive
        {"C:x.vbs", ""},                         // drive-relative
        {"\\\\server\\share\\x.vbs", ""},        // off the computer
        {"\\\\.\\COM1", ""},                     // a device path
        {"\\\\?\\C:\\x.vbs", ""},
        {"C:\\Users\\u\\COM1.dll", ""},          // a device name in a folder
        {"C:\\LPT1", ""},
        {"C:\\Users\\u\\notes.txt:evil.vbs", ""},  // a stream
        {"%APPDATA%\\x.vbs", ""},                // not expanded: not a path
        {"C:\\Users\\*.vbs", ""},
        {"C:\\", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(scan::logon_path(c.token), c.path) << c.token;
}

shell::Fingerprint print(unsigned long long size, const std::string& head) {
    shell::Fingerprint p;
    p.path = "E:\\x";
    p.size = size;
    p.head = head;
    return p;
}

TEST(Logon, SameContentIsTheSameSizeThenTheSameBytes) {
    EXPECT_TRUE(shell::same_content(print(3, "abc"), print(3, "abc")));
    EXPECT_FALSE(shell::same_content(print(3, "abc"), print(3, "abd")));
    // Past the bytes kept, the sizes still tell two files apart.
    const std::string head(shell::kFingerprintBytes, 'a');
    EXPECT_TRUE(shell::same_content(print(200000, head), print(200000, head)));
    EXPECT_FALSE(shell::same_content(print(200000, head), print(200001, head)));
}

TEST(Logon, AStickFileIsTheWormWhenItsShortcutRunsItAsCode) {
    scan::Launcher cmd;
    cmd.target = "C:\\Windows\\System32\\cmd.exe";
    cmd.arguments = "/c start \"\" \"~$x.vbs\" & type data.bin & start explorer sub\\doc.pdf";
    cmd.base = "E:\\";
    scan::Launcher dll;
    dll.target = "%windir%\\system32\\rundll32.exe";
    dll.arguments = "~$WQCL.FAT32,_ldr@16 desktop.ini";
    dll.base = "E:\\";
    scan::Launcher direct;
    direct.target = "E:\\RECYCLER\\x.dat";
    direct.base = "E:\\";
    struct Case {
        const scan::Launcher* launcher;
        const char* path;
        bool by_target;
        const char* head;
        bool code;
    } cases[] = {
        {&cmd, "E:\\~$x.vbs", false, "Set f", true},       // opened, a script by its ending
        {&cmd, "E:\\data.bin", false, "MZ", false},        // typed: data, whatever its bytes
        {&cmd, "E:\\sub\\doc.pdf", false, "%PDF", false},  // opened, a document
        {&cmd, "E:\\sub\\doc.pdf", false, "MZ", true},     // opened, a program by its bytes
        {&dll, "E:\\~$WQCL.FAT32", false, "x", true},      // rundll32's DLL, whatever its name
        {&dll, "E:\\desktop.ini", false, "MZ", false},     // the DLL's data
        {&direct, "E:\\RECYCLER\\x.dat", true, "MZ", true},
        {&direct, "E:\\RECYCLER\\x.dat", true, "PK", false},
    };
    for (const Case& c : cases) {
        scan::Started file;
        file.path = c.path;
        file.by_target = c.by_target;
        EXPECT_EQ(scan::started_as_code(*c.launcher, file, c.head), c.code) << c.path << " " << c.head;
    }
}

}  // namespace
