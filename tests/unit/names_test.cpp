/*
 * Table tests of the shell's name checks: whether one name can be used as it stands, whether it is
 * a reserved device name, whether it has an executable extension, how drive paths are joined, and
 * whether every name of a path passes the plain check. Names are UTF-8 and are judged by
 * characters, so multi-byte text passes where Big5 second bytes could look like separators.
 * DeviceNames also ties two checks together, since a device name must never be plain.
 */
#include <gtest/gtest.h>

#include "shell/names.h"

namespace {

// A plain name is refused when empty, "." or "..", or when it holds wildcards, slashes, a colon, a
// quote, <, >, |, any %, or control characters. A trailing blank or dot, invalid UTF-8 and a lone
// surrogate are refused too. A leading blank and & ; , = ( ) ' ! ^ are allowed.
TEST(Names, PlainNames) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"virus.exe", true},
        {"My Music", true},
        {"a&b.bat", true},
        {"c;d,e=f(g)'h!^.cmd", true},
        {" leading.exe", true},
        {"", false},
        {".", false},
        {"..", false},
        {"P?Q", false},
        {"*.exe", false},
        {"a\\b.exe", false},
        {"a/b.exe", false},
        {"C:x.exe", false},
        {"say\"hi\".exe", false},
        {"a<b.exe", false},
        {"a>b.exe", false},
        {"a|b.exe", false},
        {"%PATH%.exe", false},
        {"100%.exe", false},
        {"tab\t.exe", false},
        {"Music ", false},
        {"Music.", false},
        // Characters, not bytes: Big5 second bytes 0x5C and 0x7C are no separators here.
        {"\xE5\x8A\x9F\xE8\xAA\xB2", true},          // 功課
        {"\xE8\xA8\xB1\xE8\x93\x8B.exe", true},      // 許蓋.exe
        {"\xE5\x9B\x9B\xE5\xB9\xB4\xE7\xB4\x9A", true},  // 四年級
        {"Ph\xC5\x8Dtos", true},
        {"\xED\x9C\x95.exe", true},  // a Hangul syllable Big5 lacks
        {"x\nDocs", false},
        {"\xED\xA0\x80x.exe", false},  // lone surrogate
        {"\xFF" "bad.exe", false},          // not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::is_plain_name(c.name), c.plain) << '"' << c.name << '"';
    }
}

// The stem before the first dot is matched in any case, and blanks before the dot are ignored
// ("NUL .exe"). COM and LPT need exactly one of the digits the table accepts, so COM0, COM10, a
// bare "LPT" and "COM1x" fail, as do a longer stem and a leading dot.
TEST(Names, DeviceNames) {
    struct Case {
        const char* name;
        bool device;
    } cases[] = {
        {"CON", true},       {"con.exe", true},    {"Nul.txt.exe", true}, {"aux", true},
        {"PRN.bat", true},   {"COM1.exe", true},   {"com9", true},        {"LPT1.exe", true},
        {"lpt9.com", true},  {"COM\xC2\xB9.exe", true}, {"LPT\xC2\xB3", true},  {"NUL .exe", true},
        {"CONIN$", true},    {"conout$.exe", true},
        {"COM0.exe", false}, {"COM10.exe", false}, {"CONSOLE.exe", false}, {"xCON.exe", false},
        {"LPT.exe", false},  {"COM\xC2\xB4", false},  {".con", false},        {"COM1x.exe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::is_device_name(c.name), c.device) << c.name;
        // Every device name must also fail is_plain_name, so the two checks have to stay in step.
        if (c.device) EXPECT_FALSE(shell::is_plain_name(c.name)) << c.name;
    }
}

// Only the last extension counts, matched without case against .com, .bat, .exe, .bin and .cmd. A
// bare ".exe" passes, while ".scr", "a.exe.txt" and longer extensions that begin with one of these
// do not.
TEST(Names, ExecutableExtensions) {
    struct Case {
        const char* name;
        bool executable;
    } cases[] = {
        {"a.com", true},   {"a.BAT", true},      {"a.Exe", true},      {"a.bin", true},
        {"a.cmd", true},   {"photo.bath", false}, {"notes.exe1", false}, {"letter.comics", false},
        {"a.scr", false},  {".exe", true},        {"exe", false},       {"a.exe.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::has_executable_extension(c.name), c.executable) << c.name;
    }
    // has_extension compares the whole ending without case, so ".exec" is not ".exe".
    EXPECT_TRUE(shell::has_extension("report.EXE", ".exe"));
    EXPECT_FALSE(shell::has_extension("report.exec", ".exe"));
}

TEST(Names, Paths) {
    // Both joins put a backslash after "E:" and keep blanks unquoted.
    EXPECT_EQ(shell::root_path('E', "a b.exe"), "E:\\a b.exe");
    EXPECT_EQ(shell::folder_path('E', "My Music", "x.exe"), "E:\\My Music\\x.exe");
}

// A path is plain when every name below its root is.
TEST(Names, PlainPath) {
    // A path fails when a name below the root has %, is a device name, holds a wildcard, is empty
    // because of a doubled backslash, or ends in a dot.
    struct Case {
        const char* path;
        bool plain;
    } cases[] = {
        {"E:\\a.exe", true},
        {"E:\\RECYCLER\\S-1-5\\x.vmx", true},
        {"E:\\~$WQCL.FAT32", true},
        {"E:\\100%\\x.dll", false},
        {"E:\\a\\COM1.dll", false},
        {"E:\\a\\b*.dll", false},
        {"E:\\a\\\\b.dll", false},
        {"E:\\a.\\b.dll", false},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::is_plain_path(c.path), c.plain) << c.path;
}

}  // namespace
