// The commands of an autorun.inf, read from the file's bytes alone, as
// Windows reads them: the text is decoded first (UTF-16 after its byte-order
// mark, else the system's ANSI code page), then parsed: the [autorun] section
// (any case), the keys "open", "shellexecute" and "shell\<verb>\command" (any
// case), blanks around section names, keys and values trimmed, lines without
// "=" skipped. Each key and value ends at its first NUL, as Windows hands them
// on as C strings. The bytes are the attacker's: nothing is read past the end
// and every loop ends. No platform call: the caller gives the decoder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace readers {

struct AutorunCommand {
    std::string key;    // UTF-8, as written in the file, e.g. "shell\open\command"
    std::string value;  // UTF-8, as written, trimmed
};

struct AutorunInf {
    std::vector<AutorunCommand> commands;  // in the order of the file
};

// Bytes in the system's ANSI code page to UTF-8 (MultiByteToWideChar with
// CP_ACP on Windows).
using AnsiDecoder = std::string (*)(const std::string& bytes);

// Reads autorun.inf from its bytes (a std::string converts; the view lets
// the mutation runs pass a buffer of exactly the input's size).
AutorunInf read_autorun_inf(std::string_view bytes, AnsiDecoder ansi_to_utf8);

}  // namespace readers
