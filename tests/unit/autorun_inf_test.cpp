// The autorun.inf reader: the commands of the [autorun] section as Windows
// reads them, from ANSI bytes or UTF-16 with its byte-order mark, decoded
// before they are parsed.
#include <gtest/gtest.h>

#include "readers/autorun_inf.h"
#include "tests/unit/iconv_big5.h"
#include "tests/unit/shortcut_builder.h"
#include "text/unicode.h"

namespace {

using Commands = std::vector<std::pair<std::string, std::string>>;

// A string literal with its NUL bytes.
template <size_t N>
std::string bytes_of(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Code page 1252's lower half and Latin-1's upper half: every byte one
// character, as the system's ANSI code page of an English Windows nearly is.
std::string latin1(const std::string& bytes) {
    std::u16string units;
    for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
    return text::utf16_to_utf8(units);
}

// Code page 950 (Big5), the ANSI code page of a Traditional Chinese Windows.
std::string big5(const std::string& bytes) { return unit_test::iconv_from_big5(bytes); }

Commands commands_of(const readers::AutorunInf& inf) {
    Commands out;
    for (const readers::AutorunCommand& c : inf.commands) out.emplace_back(c.key, c.value);
    return out;
}

TEST(AutorunInf, Commands) {
    struct Case {
        const char* what;
        std::string bytes;
        Commands commands;
    } cases[] = {
        {"the three keys, in file order",
         "[autorun]\r\nshell\\open\\command=a.exe\r\nopen=b.exe\r\nshellexecute=c.exe\r\n",
         {{"shell\\open\\command", "a.exe"}, {"open", "b.exe"}, {"shellexecute", "c.exe"}}},
        {"section and keys in any case, blanks trimmed",
         " [ AuToRuN ] \nOPEN = RUNDLL32.EXE .\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx,ahaezedrn  \n\tShell\\Explore\\Command\t=\tx.exe\n",
         {{"OPEN", "RUNDLL32.EXE .\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx,ahaezedrn"}, {"Shell\\Explore\\Command", "x.exe"}}},
        {"lines end at CR, LF or CR LF", "[autorun]\ropen=a.exe\rshellexecute=b.exe\nshell\\x\\command=c.exe",
         {{"open", "a.exe"}, {"shellexecute", "b.exe"}, {"shell\\x\\command", "c.exe"}}},
        {"other sections and keys are not read",
         "open=before.exe\n[other]\nopen=other.exe\n[autorun]\nicon=x.ico\nlabel=USB\nopen=a.exe\n[x]\nshellexecute=no.exe\n",
         {{"open", "a.exe"}}},
        {"every [autorun] section counts", "[autorun]\nopen=a.exe\n[x]\nopen=x.exe\n[AUTORUN]\nshellexecute=b.exe\n",
         {{"open", "a.exe"}, {"shellexecute", "b.exe"}}},
        {"the first of each key, in any case, is kept",
         "[autorun]\nopen=first.exe\nOPEN=second.exe\nshell\\a\\command=1\nSHELL\\A\\COMMAND=2\nshell\\b\\command=3\n",
         {{"open", "first.exe"}, {"shell\\a\\command", "1"}, {"shell\\b\\command", "3"}}},
        {"quotes around a value are dropped, inside ones kept",
         "[autorun]\nopen=\"x y.exe\"\nshellexecute='z.exe'\nshell\\a\\command=\"a.exe\" \"b\"\nshell\\b\\command=\"\n",
         {{"open", "x y.exe"}, {"shellexecute", "z.exe"}, {"shell\\a\\command", "a.exe\" \"b"}, {"shell\\b\\command", "\""}}},
        {"shell keys need a verb without a backslash",
         "[autorun]\nshell\\\\command=a\nshell\\a\\b\\command=b\nshell\\command=c\nshellx\\a\\command=d\nshell\\ok\\command=e\n",
         {{"shell\\ok\\command", "e"}}},
        {"an empty value is a command too", "[autorun]\nopen=\n", {{"open", ""}}},
        {"a line without = is skipped, and junk between keys, NUL bytes included; a value ends at its NUL",
         bytes_of("[AuToRuN]\r\n\x01\x02\xFF\xFE\x00junk\x00\r\nopen=a.exe\r\n\x00\x00\x00\r\n;\xC3\x28\xA0\r\n"
                  "\x8F\x00=\x00\r\nshellexecute=b.exe \x00tail\r\n"),
         {{"open", "a.exe"}, {"shellexecute", "b.exe"}}},
        {"a key ends at its NUL", bytes_of("[autorun]\nopen\x00x=a.exe\nshell\x00\\v\\command=b.exe\n"),
         {{"open", "a.exe"}}},
        {"a section line without ] changes no section", "[autorun]\n[junk\nopen=a.exe\n", {{"open", "a.exe"}}},
        {"nothing", "", {}},
        {"no section", "open=a.exe\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands_of(readers::read_autorun_inf(c.bytes, latin1)), c.commands) << c.what;
    }
}

// On a Traditional Chinese Windows the ANSI code page is 950: the text is
// decoded before it is parsed, so a Big5 second byte that is a backslash (許
// B3 5C, 功 A5 5C) splits no verb, and one that is an ASCII letter (乙 A4 41,
// 兀 A4 61) is not folded into another character.
TEST(AutorunInf, Big5TextDecodedBeforeParsing) {
    struct Case {
        const char* what;
        std::string bytes;  // Big5
        Commands commands;  // UTF-8
    } cases[] = {
        {"a verb whose second byte is a backslash", "[autorun]\r\nshell\\\xB3\x5C\\command=evil.exe\r\n",
         {{"shell\\\xE8\xA8\xB1\\command", "evil.exe"}}},
        {"a value in Big5", "[autorun]\nopen=\xA5\x5C\xBD\xD2.exe\n", {{"open", "\xE5\x8A\x9F\xE8\xAA\xB2.exe"}}},
        {"verbs that ASCII folding would take for one", "[autorun]\nshell\\\xA4\x41\\command=a.exe\n"
         "shell\\\xA4\x61\\command=b.exe\n",
         {{"shell\\\xE4\xB9\x99\\command", "a.exe"}, {"shell\\\xE5\x85\x80\\command", "b.exe"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands_of(readers::read_autorun_inf(c.bytes, big5)), c.commands) << c.what;
    }
}

TEST(AutorunInf, Utf16WithItsByteOrderMark) {
    const std::string text = "[AutoRun]\r\n\xE9\x9B\x9C=x\r\nopen=\xE8\xB3\x87\xE6\x96\x99.exe\r\n";  // 雜, 資料
    const std::string bytes = std::string("\xFF\xFE", 2) + unit_test::utf16le(text);
    const readers::AutorunInf inf = readers::read_autorun_inf(bytes, latin1);
    EXPECT_EQ(commands_of(inf), (Commands{{"open", "\xE8\xB3\x87\xE6\x96\x99.exe"}}));
    // Without the mark the same bytes are ANSI: the NUL bytes of UTF-16 keep
    // every key from matching.
    EXPECT_TRUE(readers::read_autorun_inf(unit_test::utf16le(text), latin1).commands.empty());
}

}  // namespace
