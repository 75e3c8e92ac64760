#include "readers/autorun_inf.h"

#include <set>
#include <string_view>

#include "text/ascii.h"
#include "text/unicode.h"

namespace readers {

namespace {

// The text up to its first NUL.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

// "open", "shellexecute" or "shell\<verb>\command" with a verb that is not
// empty and holds no backslash; `key` is folded already.
bool is_command_key(const std::string& key) {
    if (key == "open" || key == "shellexecute") return true;
    const std::string head = "shell\\";
    const std::string tail = "\\command";
    if (key.size() <= head.size() + tail.size()) return false;
    if (key.compare(0, head.size(), head) != 0) return false;
    if (key.compare(key.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string verb = key.substr(head.size(), key.size() - head.size() - tail.size());
    return verb.find('\\') == std::string::npos;
}

// A value in matching double or single quotes loses them, as
// GetPrivateProfileString drops them.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The file's lines: ended by CR, LF or CR LF. Every other byte, NUL
// included, belongs to its line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

AutorunInf read_autorun_inf(std::string_view bytes, AnsiDecoder ansi_to_utf8) {
    AutorunInf result;
    // The text is UTF-8 from here on, held in a buffer of exactly its size
    // (no terminator after it), as the bytes themselves are. In UTF-8 no
    // byte of a character past ASCII is a backslash or a letter, as a Big5
    // second byte may be.
    const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE;
    const std::string utf8 = utf16 ? text::utf16le_to_utf8(std::string(bytes.substr(2)))
                                   : ansi_to_utf8(std::string(bytes));
    const std::vector<char> converted(utf8.begin(), utf8.end());
    const std::string_view text(converted.data(), converted.size());

    std::set<std::string> seen;  // folded keys taken already: Windows uses the first
    bool in_autorun = false;
    for (std::string_view raw : lines_of(text)) {
        const std::string_view line = text::trim_blanks(raw);
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos) continue;  // no section header: a junk line
            in_autorun = text::ascii_lower(text::trim_blanks(line.substr(1, close - 1))) == "autorun";
            continue;
        }
        if (!in_autorun) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = text::trim_blanks(up_to_nul(text::trim_blanks(line.substr(0, equals))));
        const std::string key_folded = text::ascii_lower(key);
        if (!is_command_key(key_folded)) continue;
        if (!seen.insert(key_folded).second) continue;
        const std::string_view value = up_to_nul(text::trim_blanks(line.substr(equals + 1)));
        result.commands.push_back({std::string(key), std::string(unquoted(text::trim_blanks(value)))});
    }
    return result;
}

}  // namespace readers
