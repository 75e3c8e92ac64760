// What a command line names on a drive: the tokens of a shortcut's arguments
// or of an autorun.inf command, and where each lies when taken as a path.
// Pure text functions: the caller looks at what they name.
#pragma once

#include <string>
#include <vector>

namespace readers {

// The tokens of a command line that may name a file: split at blanks, tabs,
// double quotes, commas, "&", "|", "<" and ">"; a token that begins with "/"
// or "-" is a switch and is dropped. Empty tokens are dropped. The text
// between a pair of double quotes, blanks around it trimmed, is a token too,
// just before its pieces, when it holds one of those separators: a quoted
// path may hold blanks ("E:\my files\x.dll").
std::vector<std::string> path_tokens(const std::string& command_line);

// The path that token names on drive `drive` ('E'), as Windows resolves it:
// relative to base (a folder of that drive, "E:\" or "E:\sub"), "\x" from the
// drive's root, "E:\x" as it is; "." and ".." steps resolved, ".." stopping
// at the root; "/" taken as "\"; repeated separators as one. Empty when the
// token names nothing on that drive: another drive, a UNC path, a device
// path ("\\?\", "\\.\"), a drive-relative "E:x", an environment variable
// ("%"), a wildcard, a control character, a ":" past the drive (a stream),
// or a path that comes to the root itself. As Windows does, a name in the
// middle loses one trailing period and the last name every trailing period
// and blank. A base that is no folder of that drive counts as its root.
std::string resolve_on_drive(char drive, const std::string& base, const std::string& token);

}  // namespace readers
