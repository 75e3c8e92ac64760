// The shortcut reader: the target as the Properties dialog shows it, from
// each of its sources in their order, the arguments, and every malformed
// file refused.
#include <gtest/gtest.h>

#include <functional>

#include "readers/shortcut.h"
#include "tests/unit/shortcut_builder.h"

namespace {

using unit_test::build_link;
using unit_test::BuiltLink;
using unit_test::LinkLayout;

// The environment block's text comes back as stored, with %windir% unexpanded, since the first
// case expects this exact string as the target.
const char* kRundll = "%windir%\\system32\\rundll32.exe";
const char* kWorm = "~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB";

// A link whose only target source is the environment block. With the builder's default Unicode
// strings, both target and arguments are expected with ansi false.
LinkLayout environment_link() {
    LinkLayout s;
    s.environment = kRundll;
    s.arguments = kWorm;
    return s;
}

// Each of the four target sources gets a different name, so the target shows which source won. The
// cases below remove them one at a time to check the order: environment block, LinkInfo, ID list,
// relative path.
LinkLayout every_source() {
    LinkLayout s;
    s.environment = "%windir%\\env.exe";
    s.local_base = "C:\\local.exe";
    // The ID list's items are the drive and then each name. The reader joins them with
    // backslashes, so this list reads as "C:\idlist.exe".
    s.id_path = std::vector<std::string>{"C:", "idlist.exe"};
    s.relative_path = ".\\relative.exe";
    return s;
}

TEST(Shortcut, TargetAndArguments) {
    // Each case edits a default LinkLayout through make, then names the target and arguments it
    // expects, with their ansi flags.
    struct Case {
        const char* what;
        std::function<void(LinkLayout&)> make;
        std::string target;
        bool target_ansi;
        std::string arguments;
        bool arguments_ansi;
    } cases[] = {
        {"environment block", [](LinkLayout& s) { s = environment_link(); }, kRundll, false, kWorm, false},
        {"environment block, Unicode form",
         [](LinkLayout& s) { s.environment = "%SystemRoot%\\\xE7\xB3\xBB\xE7\xB5\xB1.exe"; },  // 系統
         "%SystemRoot%\\\xE7\xB3\xBB\xE7\xB5\xB1.exe", false, "", false},
        {"LinkInfo ANSI, no arguments", [](LinkLayout& s) { s.local_base = "C:\\Windows\\cmd.exe"; },
         "C:\\Windows\\cmd.exe", true, "", false},
        {"LinkInfo ANSI with a suffix, ANSI strings",
         [](LinkLayout& s) {
             // The expected target keeps the single cp1252 byte as stored, so ANSI text is
             // returned without conversion and flagged ansi.
             s.local_base = "C:\\caf\xE9";  // café in cp1252
             // The common path suffix is joined to the local base with one backslash: "C:\caf\xE9"
             // and "x.exe" give "C:\caf\xE9\x.exe".
             s.suffix = "x.exe";
             s.arguments = "/r \xE9";
             s.unicode = false;
         },
         "C:\\caf\xE9\\x.exe", true, "/r \xE9", true},
        {"LinkInfo base ending in a backslash",
         [](LinkLayout& s) {
             // The base already ends in a backslash, so no second one is added: "C:\dir\" and
             // "x.exe" give "C:\dir\x.exe".
             s.local_base = "C:\\dir\\";
             s.suffix = "x.exe";
         },
         "C:\\dir\\x.exe", true, "", false},
        {"LinkInfo Unicode with a suffix",
         [](LinkLayout& s) {
             // Only the Unicode local base is set, so the target is built from it and flagged not
             // ANSI.
             s.local_base_unicode = "E:\\\xE8\xB3\x87\xE6\x96\x99";  // 資料
             s.suffix = "x.exe";
             s.arguments = "a b";
         },
         "E:\\\xE8\xB3\x87\xE6\x96\x99\\x.exe", false, "a b", false},
        {"ID list only, long names",
         [](LinkLayout& s) { s.id_path = std::vector<std::string>{"C:", "Program Files", "\xE7\x9B\xB8", "y.exe"}; },
         "C:\\Program Files\\\xE7\x9B\xB8\\y.exe", false, "", false},
        {"ID list only, short names",
         [](LinkLayout& s) {
             s.id_path = std::vector<std::string>{"C:", "dir", "y.exe"};
             // With long names turned off, the reader falls back to the items' short names, which
             // come back upper case: "C:\DIR\Y.EXE".
             s.id_long_names = false;
             s.arguments = "x";
         },
         "C:\\DIR\\Y.EXE", false, "x", false},
        {"ID list of the drive alone", [](LinkLayout& s) { s.id_path = std::vector<std::string>{"E:"}; }, "E:\\",
         false, "", false},
        {"relative path only, ANSI",
         [](LinkLayout& s) {
             // The relative path is returned as written, and it is ANSI because the string section
             // is not Unicode.
             s.relative_path = ".\\RECYCLER\\x.exe";
             s.unicode = false;
         },
         ".\\RECYCLER\\x.exe", true, "", false},
        {"relative path and working directory",
         [](LinkLayout& s) {
             // The relative path is not resolved against the working directory; "..\x.exe" stays
             // as is, and the name string does not disturb the arguments that follow it.
             s.relative_path = "..\\x.exe";
             s.working_dir = "E:\\sub";
             s.name = "a description";
             s.arguments = "//B \"~$sys.dat\"";
         },
         "..\\x.exe", false, "//B \"~$sys.dat\"", false},
        {"no target at all", [](LinkLayout& s) { s.arguments = "x"; }, "", false, "x", false},
        {"every source: the environment block first", [](LinkLayout& s) { s = every_source(); }, "%windir%\\env.exe",
         false, "", false},
        {"then LinkInfo",
         [](LinkLayout& s) {
             s = every_source();
             // Without the environment block, LinkInfo comes next and wins over the ID list and
             // the relative path.
             s.environment.reset();
         },
         "C:\\local.exe", true, "", false},
        {"then the ID list",
         [](LinkLayout& s) {
             s = every_source();
             s.environment.reset();
             // With neither the environment block nor LinkInfo, the ID list wins over the relative
             // path.
             s.local_base.reset();
         },
         "C:\\idlist.exe", false, "", false},
        {"ForceNoLinkInfo: LinkInfo ignored",
         [](LinkLayout& s) {
             s = every_source();
             s.environment.reset();
             // Flag 0x100 (ForceNoLinkInfo) makes the reader pass over LinkInfo even though it is
             // present, so the ID list gives the target.
             s.extra_flags = 0x100;
         },
         "C:\\idlist.exe", false, "", false},
        {"an unknown extra block is skipped",
         [](LinkLayout& s) {
             s = environment_link();
             // A block the reader does not know is placed before the environment block. It must be
             // stepped over by its size, and the environment block after it must still be found.
             s.extra_before = std::string("\x10\0\0\0\x02\0\0\xA0", 8) + std::string(8, 'z');
         },
         kRundll, false, kWorm, false},
        {"a zero-size block ends the walk: the environment block after it is not read",
         [](LinkLayout& s) {
             s = every_source();
             // A four-byte zero size stops the walk through the extra blocks, so the environment
             // block behind it is never seen and LinkInfo wins.
             s.extra_before = std::string(4, '\0');
         },
         "C:\\local.exe", true, "", false},
    };
    // Each case starts from a fresh default layout, so no edit carries over to the next case.
    for (const Case& c : cases) {
        LinkLayout layout;
        c.make(layout);
        // build_link serialises the layout, and read_shortcut parses those bytes back.
        const readers::Shortcut link = readers::read_shortcut(build_link(layout).bytes);
        EXPECT_TRUE(link.parsed) << c.what;
        EXPECT_EQ(link.target.text, c.target) << c.what;
        EXPECT_EQ(link.target.ansi, c.target_ansi) << c.what;
        EXPECT_EQ(link.arguments.text, c.arguments) << c.what;
        // The ansi flag of empty arguments is left unchecked, so only non-empty arguments pin it.
        if (!c.arguments.empty()) {
            EXPECT_EQ(link.arguments.ansi, c.arguments_ansi) << c.what;
        }
    }
}

// Every string ends at its first NUL, as Windows hands it on: the shell
// counts the terminating NUL in, and a NUL inside a string ends it there.
TEST(Shortcut, StringsEndAtTheirFirstNul) {
    // Each case gives the arguments and working directory expected once the strings are cut at
    // their first NUL.
    struct Case {
        const char* what;
        std::function<void(LinkLayout&)> make;
        std::string arguments;
        std::string working_directory;
    } cases[] = {
        {"counts with the NUL, as the shell saves",
         [](LinkLayout& s) {
             // Counts that include the terminating NUL must still give the text without that NUL.
             s.strings_with_nul = true;
             s.arguments = "a1.tmp a2.tmp a3.dat";
             s.working_dir = "E:\\";
         },
         "a1.tmp a2.tmp a3.dat", "E:\\"},
        {"the same in ANSI",
         [](LinkLayout& s) {
             s.strings_with_nul = true;
             s.unicode = false;
             s.arguments = "x.dll,Start ~bk.tmp";
         },
         "x.dll,Start ~bk.tmp", ""},
        {"a NUL inside ends the string",
         [](LinkLayout& s) {
             // The length constructor keeps the embedded NUL: 18 bytes in, but only the 7 bytes
             // before the NUL ("~bk.tmp") come back.
             s.arguments = std::string("~bk.tmp\0hidden.tmp", 18);
             s.working_dir = std::string("E:\\\0C:\\", 6);
         },
         "~bk.tmp", "E:\\"},
        {"a NUL first leaves nothing", [](LinkLayout& s) { s.arguments = std::string("\0x.exe", 6); }, "", ""},
    };
    for (const Case& c : cases) {
        LinkLayout layout;
        // A fixed local base gives every case a well-formed target, so only the strings vary.
        layout.local_base = "C:\\Windows\\notepad.exe";
        c.make(layout);
        const readers::Shortcut link = readers::read_shortcut(build_link(layout).bytes);
        ASSERT_TRUE(link.parsed) << c.what;
        EXPECT_EQ(link.arguments.text, c.arguments) << c.what;
        EXPECT_EQ(link.working_directory.text, c.working_directory) << c.what;
    }
}

// Every field that may name the target is returned, each once, whichever
// one the Properties dialog shows.
TEST(Shortcut, EveryTargetField) {
    using readers::LinkText;
    // targets lists every target field in the order read_shortcut returns them, each with its ansi
    // flag.
    struct Case {
        const char* what;
        std::function<void(LinkLayout&)> make;
        std::vector<LinkText> targets;
    } cases[] = {
        {"every source, in order", [](LinkLayout& s) { s = every_source(); },
         {{"%windir%\\env.exe", false}, {"%windir%\\env.exe", true}, {"C:\\local.exe", true},
          {"C:\\idlist.exe", false}, {"C:\\IDLIST.EXE", true}, {".\\relative.exe", false}}},
        {"LinkInfo and ID list disagreeing",
         [](LinkLayout& s) {
             // LinkInfo and the ID list name different files. Both are listed, the ID list both by
             // long names and by upper-case short names.
             s.local_base = "C:\\Windows\\explorer.exe";
             s.id_path = std::vector<std::string>{"E:", "~$x.tmp"};
         },
         {{"C:\\Windows\\explorer.exe", true}, {"E:\\~$x.tmp", false}, {"E:\\~$X.TMP", true}}},
        {"LinkInfo in Unicode and in ANSI, with the suffix",
         [](LinkLayout& s) {
             s.local_base = "E:\\a";
             // Both LinkInfo bases are present: the Unicode one is listed before the ANSI one,
             // each with the suffix joined.
             s.local_base_unicode = "E:\\\xE8\xB3\x87";  // 資
             s.suffix = "x.exe";
         },
         {{"E:\\\xE8\xB3\x87\\x.exe", false}, {"E:\\a\\x.exe", true}}},
        {"no LinkInfo with ForceNoLinkInfo",
         [](LinkLayout& s) {
             s.local_base = "C:\\local.exe";
             s.relative_path = "x.exe";
             // Under ForceNoLinkInfo, the LinkInfo path is left out of the list entirely, and the
             // relative path is then the only field.
             s.extra_flags = 0x100;
         },
         {{"x.exe", false}}},
    };
    for (const Case& c : cases) {
        LinkLayout layout;
        c.make(layout);
        const readers::Shortcut link = readers::read_shortcut(build_link(layout).bytes);
        ASSERT_TRUE(link.parsed) << c.what;
        // The sizes are asserted first so the loop never indexes past either vector.
        ASSERT_EQ(link.targets.size(), c.targets.size()) << c.what;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            EXPECT_EQ(link.targets[i].text, c.targets[i].text) << c.what << " #" << i;
            EXPECT_EQ(link.targets[i].ansi, c.targets[i].ansi) << c.what << " #" << i;
        }
    }
}

// LinkInfo's VolumeID gives the serial number of the target's volume; a
// shortcut without LinkInfo, or one that Windows ignores, gives none.
TEST(Shortcut, VolumeSerialNumber) {
    LinkLayout layout;
    layout.local_base = "F:\\payload.tmp";
    // The builder writes this serial into LinkInfo's VolumeID, and read_shortcut must return it
    // unchanged.
    layout.volume_serial = 0xCAFEF00D;
    readers::Shortcut link = readers::read_shortcut(build_link(layout).bytes);
    EXPECT_TRUE(link.has_volume_serial);
    EXPECT_EQ(link.volume_serial, 0xCAFEF00Du);

    // Setting ForceNoLinkInfo on the same layout drops the serial, while the link still parses.
    layout.extra_flags = 0x100;  // ForceNoLinkInfo
    link = readers::read_shortcut(build_link(layout).bytes);
    EXPECT_TRUE(link.parsed);
    EXPECT_FALSE(link.has_volume_serial);

    // A link built with only a relative path has no LinkInfo, hence no serial.
    LinkLayout no_link_info;
    no_link_info.relative_path = "payload.tmp";
    EXPECT_FALSE(readers::read_shortcut(build_link(no_link_info).bytes).has_volume_serial);

    // A VolumeID whose size runs past LinkInfo: the path stands, without a serial.
    layout = LinkLayout{};
    layout.local_base = "F:\\payload.tmp";
    BuiltLink built = build_link(layout);
    // 0x1C past the start of LinkInfo is where the builder places the VolumeID. Its first 32 bits
    // are the VolumeID's size, which is overwritten here with 0xFFFF.
    const size_t volume = built.link_info + 0x1C;
    unit_test::set32(built.bytes, volume, 0xFFFF);
    link = readers::read_shortcut(built.bytes);
    EXPECT_TRUE(link.parsed);
    EXPECT_FALSE(link.has_volume_serial);
    // The bad VolumeID costs only the serial: the local base path is still read and the link still
    // parses.
    EXPECT_EQ(link.target.text, "F:\\payload.tmp");
}

TEST(Shortcut, WorkingDirectory) {
    // every_source supplies the targets; only the working directory's Unicode text and its ansi
    // flag are checked.
    LinkLayout layout = every_source();
    layout.working_dir = "E:\\\xE8\xB3\x87";
    const readers::Shortcut link = readers::read_shortcut(build_link(layout).bytes);
    EXPECT_EQ(link.working_directory.text, "E:\\\xE8\xB3\x87");
    EXPECT_FALSE(link.working_directory.ansi);
}

// Returns the header's link flags. Offset 20 follows the 4-byte header size and the 16-byte CLSID.
uint32_t flags_of(const std::string& bytes) {
    uint32_t flags = 0;
    // Bytes are assembled little-endian. For example, bytes 01 02 00 00 at offsets 20 to 23 give
    // 0x00000201.
    for (int i = 0; i < 4; ++i) flags |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[20 + i])) << (8 * i);
    return flags;
}

// An environment block whose HasExpString flag is not set is not used, as
// Windows does not use it.
TEST(Shortcut, EnvironmentBlockNeedsItsFlag) {
    BuiltLink built = build_link(every_source());
    // Only bit 0x200 (HasExpString) is cleared, and the environment block stays in the file, so
    // the reader must check the flag rather than the block's presence.
    unit_test::set32(built.bytes, 20, flags_of(built.bytes) & ~0x200u);
    const readers::Shortcut link = readers::read_shortcut(built.bytes);
    EXPECT_TRUE(link.parsed);
    EXPECT_EQ(link.target.text, "C:\\local.exe");
    ASSERT_FALSE(link.targets.empty());
    // The ignored block must not appear in targets either, so LinkInfo's path is the first entry.
    EXPECT_EQ(link.targets[0].text, "C:\\local.exe") << "nor is it one of the target fields";
}

// An ID list whose root is not My Computer (a network place, a control
// panel item) gives no path; the relative path is the target then.
TEST(Shortcut, IdListOfAnotherRoot) {
    LinkLayout layout;
    layout.id_path = std::vector<std::string>{"C:", "x.exe"};
    layout.relative_path = ".\\r.exe";
    BuiltLink built = build_link(layout);
    // Before the change, the ID list rooted at My Computer gives the target over the relative
    // path.
    ASSERT_EQ(readers::read_shortcut(built.bytes).target.text, "C:\\x.exe");
    // id_list is the list's 16-bit size. The first item starts 2 bytes later, and its CLSID 4
    // bytes into the item. Flipping one bit there makes the root something other than My Computer.
    built.bytes[built.id_list + 2 + 4] ^= 1;  // the root item's CLSID
    const readers::Shortcut link = readers::read_shortcut(built.bytes);
    EXPECT_TRUE(link.parsed);
    EXPECT_EQ(link.target.text, ".\\r.exe");
    // id_list_without_path marks a list that was present but gave no path. The unchanged link
    // below must leave it false.
    EXPECT_TRUE(link.id_list_without_path) << "an ID list with no path is told";
    EXPECT_FALSE(readers::read_shortcut(build_link(layout).bytes).id_list_without_path);
}

// The icon location, which Windows loads to draw the shortcut, is read as
// the other strings are.
TEST(Shortcut, IconLocation) {
    LinkLayout layout = every_source();
    // Without an icon location, the text is empty.
    EXPECT_TRUE(readers::read_shortcut(build_link(layout).bytes).icon_location.text.empty());
    layout.icon_location = "E:\\~$x.cpl";
    const readers::Shortcut link = readers::read_shortcut(build_link(layout).bytes);
    EXPECT_TRUE(link.parsed);
    EXPECT_EQ(link.icon_location.text, "E:\\~$x.cpl");
    // Adding the icon location must leave the arguments read before it unchanged.
    EXPECT_EQ(link.arguments, readers::read_shortcut(build_link(every_source()).bytes).arguments);
}

// Every prefix of a well-formed shortcut is refused: each part is checked
// against what was read, the terminal block included.
TEST(Shortcut, CutShortAtEveryLength) {
    // This layout fills every section, with both LinkInfo bases, arguments and a working
    // directory, so each part has a prefix that ends inside it.
    LinkLayout with_everything = every_source();
    with_everything.local_base_unicode = "C:\\local.exe";
    with_everything.arguments = kWorm;
    with_everything.working_dir = "E:\\";
    LinkLayout ansi = environment_link();
    ansi.unicode = false;
    // Both Unicode and ANSI string sections are cut, along with the plain environment link.
    for (const LinkLayout& layout : {with_everything, ansi, environment_link()}) {
        const std::string bytes = build_link(layout).bytes;
        ASSERT_TRUE(readers::read_shortcut(bytes).parsed);
        // Every length from 0 to one byte short of the whole is tried. Even a cut that only loses
        // part of the terminal block must fail.
        for (size_t length = 0; length < bytes.size(); ++length) {
            const std::string cut(bytes.data(), length);
            EXPECT_FALSE(readers::read_shortcut(cut).parsed) << "cut at " << length << " of " << bytes.size();
        }
    }
}

// Each case breaks one field of a well-formed link, and the reader must refuse it.
TEST(Shortcut, Malformed) {
    struct Case {
        const char* what;
        std::function<void(BuiltLink&)> breaks;
    } cases[] = {
        {"header size 0x4B", [](BuiltLink& b) { unit_test::set32(b.bytes, 0, 0x4B); }},
        {"header size 0x4D", [](BuiltLink& b) { unit_test::set32(b.bytes, 0, 0x4D); }},
        {"header size 0", [](BuiltLink& b) { unit_test::set32(b.bytes, 0, 0); }},
        {"another CLSID", [](BuiltLink& b) { b.bytes[4 + 15] = 0x47; }},
        {"LinkInfo size past the end",
         [](BuiltLink& b) { unit_test::set32(b.bytes, b.link_info, static_cast<uint32_t>(b.bytes.size() - b.link_info + 1)); }},
        {"LinkInfo size 0xFFFFFFFF", [](BuiltLink& b) { unit_test::set32(b.bytes, b.link_info, 0xFFFFFFFF); }},
        {"LinkInfo header size past its size", [](BuiltLink& b) { unit_test::set32(b.bytes, b.link_info + 4, 0x1000); }},
        {"LinkInfo local base offset past its size",
         [](BuiltLink& b) { unit_test::set32(b.bytes, b.link_info + 16, 0x1000); }},
        {"LinkInfo Unicode base offset past its size",
         [](BuiltLink& b) { unit_test::set32(b.bytes, b.link_info + 28, 0xFFFFFFF0); }},
        {"a string count past the end", [](BuiltLink& b) { unit_test::set16(b.bytes, b.last_string, 0xFFFF); }},
        {"ID list size past the end", [](BuiltLink& b) { unit_test::set16(b.bytes, b.id_list, 0xFFFF); }},
        {"an ID list item past the list",
         [](BuiltLink& b) { unit_test::set16(b.bytes, b.id_list + 2, 0x7FFF); }},
        {"an ID list item of size 1", [](BuiltLink& b) { unit_test::set16(b.bytes, b.id_list + 2, 1); }},
        {"an ID list without its terminal item",
         [](BuiltLink& b) {
             // Reads the ID list's 16-bit size, little-endian, from its first two bytes.
             const size_t size = static_cast<unsigned char>(b.bytes[b.id_list]) |
                                 (static_cast<unsigned char>(b.bytes[b.id_list + 1]) << 8);
             // The list is shrunk by 2 and its last two bytes, the terminal item, are erased. For
             // example, a size of 0x40 becomes 0x3E, and the erase starts at id_list + 2 + 0x3E.
             unit_test::set16(b.bytes, b.id_list, static_cast<uint32_t>(size - 2));
             b.bytes.erase(b.id_list + 2 + size - 2, 2);
         }},
        {"the environment block of another size", [](BuiltLink& b) { unit_test::set32(b.bytes, b.extra, 0x313); }},
        {"an extra block past the end", [](BuiltLink& b) { unit_test::set32(b.bytes, b.extra, 0x10000); }},
        {"an extra block of size 5, too small for its signature",
         [](BuiltLink& b) { unit_test::set32(b.bytes, b.extra, 5); }},
        {"no terminal block", [](BuiltLink& b) { b.bytes.resize(b.terminal); }},
    };
    // Every section is present so that each offset the cases touch exists. The Unicode local base
    // supplies the field at link_info + 28.
    LinkLayout layout = every_source();
    layout.local_base_unicode = "C:\\local.exe";
    layout.arguments = kWorm;
    for (const Case& c : cases) {
        // Each case rebuilds the link, so one case's damage never reaches the next. The assert
        // proves the bytes parse before they are broken.
        BuiltLink built = build_link(layout);
        ASSERT_TRUE(readers::read_shortcut(built.bytes).parsed) << c.what;
        c.breaks(built);
        const readers::Shortcut link = readers::read_shortcut(built.bytes);
        EXPECT_FALSE(link.parsed) << c.what;
        // A refused link gives no partial target, even when the header or LinkInfo was read before
        // the fault.
        EXPECT_EQ(link.target.text, "") << c.what;
    }
}

// What follows the terminal block is not the shortcut's.
TEST(Shortcut, BytesAfterTheTerminalBlockAreIgnored) {
    // Nine bytes after the terminal block, including a 0xFFFFFFFF size, must neither fail the read
    // nor change the target.
    const std::string bytes = build_link(environment_link()).bytes + std::string("\xFF\xFF\xFF\xFF junk", 9);
    const readers::Shortcut link = readers::read_shortcut(bytes);
    EXPECT_TRUE(link.parsed);
    EXPECT_EQ(link.target.text, kRundll);
}

}  // namespace
