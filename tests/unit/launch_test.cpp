// The tokens of a command line, and where each lies on a drive as Windows
// resolves it.
#include <gtest/gtest.h>

#include "readers/launch.h"

namespace {

using Tokens = std::vector<std::string>;

// path_tokens splits at blanks, tabs, commas, &, |, < and >, and it drops tokens that start with /
// or -, so "-x /y --z x-y" keeps only "x-y". Quoted text is given whole and then split into its
// pieces, and it is dropped whole when it starts with a switch. Empty quotes and bare separators
// yield nothing, and an unclosed quote is split as plain text.
TEST(Launch, PathTokens) {
    struct Case {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB", {"~$WQCL.FAT32", "_ldr@16", "desktop.ini", "RET", "TLB"}},
        {"/r start explorer \"KINGSTON\" & type QnAhV.CHK|cmd",
         {"start", "explorer", "KINGSTON", "type", "QnAhV.CHK", "cmd"}},
        {"//B //E:VBScript.Encode \"~$sys.dat\"", {"~$sys.dat"}},
        {"RUNDLL32.EXE .\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx,ahaezedrn",
         {"RUNDLL32.EXE", ".\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx", "ahaezedrn"}},
        {"a<b>c\td  e", {"a", "b", "c", "d", "e"}},
        {"-x /y --z x-y", {"x-y"}},
        // A quoted path with blanks is a token as a whole, then its pieces.
        {"rundll32 \"E:\\my files\\x.dll\",Entry", {"rundll32", "E:\\my files\\x.dll", "E:\\my", "files\\x.dll", "Entry"}},
        {"cmd /c \" type a.txt|cmd \"", {"cmd", "type a.txt|cmd", "type", "a.txt", "cmd"}},
        {"\"/switch with blanks\" \"-x\"", {"with", "blanks"}},
        {"\"unclosed quote x.exe", {"unclosed", "quote", "x.exe"}},
        {"\"\" ,,, &&", {}},
        {"", {}},
    };
    // The line is streamed so that a failing row is named.
    for (const Case& c : cases) {
        EXPECT_EQ(readers::path_tokens(c.line), c.tokens) << c.line;
    }
}

// resolve_on_drive gives a path under the given letter, uppercased and with backslashes. It
// collapses doubled separators, removes ".", clamps ".." at the root and trims trailing dots and
// blanks of each name, so "x.exe. . " gives "E:\x.exe" and "dir.\x.exe" gives "E:\dir\x.exe". A
// base on another drive counts as this drive's root. The result is empty for other drives,
// drive-relative forms, UNC or device prefixes, variables, wildcards, streams, control characters,
// and tokens that end at a root or a bare "." or "..".
TEST(Launch, ResolveOnDrive) {
    struct Case {
        const char* base;
        const char* token;
        const char* path;
    } cases[] = {
        {"E:\\", "x.dll", "E:\\x.dll"},
        {"E:\\", ".\\RECYCLER\\S-5\\x.vmx", "E:\\RECYCLER\\S-5\\x.vmx"},
        {"E:\\", "..\\..\\Windows\\x.dll", "E:\\Windows\\x.dll"},  // ".." stops at the root
        {"E:\\sub\\dir", "..\\x.dll", "E:\\sub\\x.dll"},
        {"E:\\sub\\dir\\", "y\\.\\x.dll", "E:\\sub\\dir\\y\\x.dll"},
        {"E:\\sub", "\\x.dll", "E:\\x.dll"},
        {"E:\\sub", "E:\\a\\\\b//c.exe", "E:\\a\\b\\c.exe"},
        {"E:\\sub", "e:/a/b.exe", "E:\\a\\b.exe"},
        {"e:\\", "x.exe", "E:\\x.exe"},
        {"E:\\", "x.exe. . ", "E:\\x.exe"},
        {"E:\\", "dir.\\x.exe", "E:\\dir\\x.exe"},
        {"E:\\", "...\\x.exe", "E:\\...\\x.exe"},
        {"C:\\Windows", "x.exe", "E:\\x.exe"},  // a base off the drive counts as its root
        {"E:\\..\\..\\sub", "x.exe", "E:\\sub\\x.exe"},
        {"E:\\", "\xE8\xB3\x87\xE6\x96\x99\\x.exe", "E:\\\xE8\xB3\x87\xE6\x96\x99\\x.exe"},
        // Nothing on this drive.
        {"E:\\", "C:\\Windows\\notepad.exe", ""},
        {"E:\\", "C:x.exe", ""},
        {"E:\\", "E:x.exe", ""},
        {"E:\\", "E:", ""},
        {"E:\\", "\\\\server\\share\\x.exe", ""},
        {"E:\\", "\\\\?\\E:\\x.exe", ""},
        {"E:\\", "\\\\.\\E:\\x.exe", ""},
        {"E:\\", "//server/share/x.exe", ""},
        {"E:\\", "%windir%\\system32\\rundll32.exe", ""},
        {"E:\\", "*.exe", ""},
        {"E:\\", "x?.exe", ""},
        {"E:\\", "x.exe:stream", ""},
        {"E:\\", "x\ny.exe", ""},
        {"E:\\", "..", ""},
        {"E:\\", ".", ""},
        {"E:\\sub", "..\\..", ""},
        {"E:\\", "\\", ""},
        {"E:\\", "E:\\", ""},
        {"E:\\", "", ""},
    };
    for (const Case& c : cases) {
        // Every case resolves on drive 'E', which is why the C: base still lands on E:.
        EXPECT_EQ(readers::resolve_on_drive('E', c.base, c.token), c.path) << c.base << " | " << c.token;
    }
}

}  // namespace
