// Our standard streams as the user meets them: a console window, or a file
// or a pipe. Only shell/console.cpp writes through these.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// A UTF-8 text in Big5 (code page 950), for a file or a pipe: exact
// characters where Big5 has them, "?" for every other one. No look-alike
// ("best fit") is ever put in its place.
std::string to_big5(const std::string& utf8);

// True when the C stream (stdout, stderr) is a console window. The
// interpreter then writes its own text there itself.
bool is_console(std::FILE* stream);

// Writes UTF-16 text to the console window behind the stream with the
// console's own Unicode call, whatever its code page, each "\n" as a line
// end; the code page is left as it is. What the C stream still holds goes
// first. False when nothing could be written there.
bool write_console(std::FILE* stream, const std::u16string& text);

}  // namespace platform
