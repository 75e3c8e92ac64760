// The commands of an autorun.inf, read from the file's bytes alone, as
// Windows reads them: the [autorun] section (any case), the keys "open",
// "shellexecute" and "shell\<verb>\command" (any case), blanks around section
// names, keys and values trimmed, lines without "=" and lines of binary junk
// skipped. The bytes are the attacker's: nothing is read past the end and
// every loop ends. No platform call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace readers {

struct AutorunCommand {
    std::string key;    // as written in the file, e.g. "shell\open\command"
    std::string value;  // as written, trimmed
};

struct AutorunInf {
    // The file's text is in the system's ANSI code page (true), or UTF-16
    // with its byte-order mark (false: key and value are UTF-8).
    bool ansi = true;
    std::vector<AutorunCommand> commands;  // in the order of the file
};

// Reads autorun.inf from its bytes (a std::string converts; the view lets
// the mutation runs pass a buffer of exactly the input's size).
AutorunInf read_autorun_inf(std::string_view bytes);

}  // namespace readers
