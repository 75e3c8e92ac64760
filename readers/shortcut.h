// A shell link (.lnk) as Windows' Properties dialog shows it, read from the
// file's bytes alone. The bytes are the attacker's: every size, count and
// offset is checked against what was read, nothing is read past the end, and
// every loop ends. No platform call.
#pragma once

#include <string>
#include <string_view>

namespace readers {

// Text of a shortcut: UTF-16 strings come back as UTF-8; strings in the
// system's ANSI code page come back as their bytes, for the caller to decode
// (ansi true).
struct LinkText {
    std::string text;
    bool ansi = false;
};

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
};

// Reads a shell link from its bytes (a std::string converts; the view lets
// the mutation runs pass a buffer of exactly the input's size, so that a
// read past its end is caught).
Shortcut read_shortcut(std::string_view bytes);

}  // namespace readers
