// A shell link (.lnk) as Windows' Properties dialog shows it, read from the
// file's bytes alone. The bytes are the attacker's: every size, count and
// offset is checked against what was read, nothing is read past the end, and
// every loop ends. No platform call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace readers {

// Text of a shortcut: UTF-16 strings come back as UTF-8; strings in the
// system's ANSI code page come back as their bytes, for the caller to decode
// (ansi true). Every string ends at its first NUL, as Windows hands it on.
struct LinkText {
    std::string text;
    bool ansi = false;
};

inline bool operator==(const LinkText& a, const LinkText& b) { return a.text == b.text && a.ansi == b.ansi; }

struct Shortcut {
    // False: not a shell link (header size other than 0x4C, another CLSID),
    // cut short (the terminal block of ExtraData included), or a size, count
    // or offset that runs past its structure or the end. An unknown extra
    // block, or an ID list whose path cannot be told, is no fault.
    bool parsed = false;
    // The target path as the Properties dialog shows it: the environment-
    // variables data block as stored (e.g. "%windir%\system32\rundll32.exe";
    // its Unicode form unless empty; used only with the HasExpString flag, as
    // Windows does), else LinkInfo's local base path (its Unicode form where
    // present) joined with the common path suffix by a backslash (not used
    // with ForceNoLinkInfo), else the file-system path of the ID list (My
    // Computer, a drive, then file entries by their long names, or their
    // short names where no long name is stored), else the relative path.
    // Empty when none is there.
    LinkText target;
    LinkText arguments;          // the command-line arguments; empty when none
    LinkText working_directory;  // empty when none
    // Every field that may name the target, as Windows resolves a shortcut
    // by whichever of them leads to a file: the environment-variables block
    // (with HasExpString; its Unicode and ANSI forms), LinkInfo's local path
    // (not with ForceNoLinkInfo; joined in its Unicode form and in its ANSI
    // form), the ID list's path (with long names, and with short names), the
    // relative path. Each once, none empty, in that order.
    std::vector<LinkText> targets;
    // The icon location (StringData's IconLocation): a file Windows loads
    // to draw the shortcut, which old shortcut exploits point at a DLL.
    LinkText icon_location;
    // The shortcut has an ID list whose file-system path cannot be told (a
    // Control Panel item, a shell folder): a target with no path.
    bool id_list_without_path = false;
    // LinkInfo's VolumeID: the serial number of the volume the target lay on
    // when the shortcut was saved, which tells that volume under any letter.
    bool has_volume_serial = false;
    uint32_t volume_serial = 0;
};

// Reads a shell link from its bytes (a std::string converts; the view lets
// the mutation runs pass a buffer of exactly the input's size, so that a
// read past its end is caught).
Shortcut read_shortcut(std::string_view bytes);

}  // namespace readers
