#include "readers/autorun_inf.h"

#include <set>

#include "text/unicode.h"

namespace readers {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && is_blank(s[begin])) ++begin;
    while (end > begin && is_blank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters compared in either case; every other byte as it is.
std::string folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = lower(c);
    return out;
}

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
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The file's lines: ended by CR, LF or CR LF. Every other byte, NUL
// included, belongs to its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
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

AutorunInf read_autorun_inf(const std::string& bytes) {
    AutorunInf result;
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text = text::utf16le_to_utf8(bytes.substr(2));
        result.ansi = false;
    } else {
        text = bytes;
        result.ansi = true;
    }

    std::set<std::string> seen;  // folded keys taken already: Windows uses the first
    bool in_autorun = false;
    for (const std::string& raw : lines_of(text)) {
        const std::string line = trimmed(raw);
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string::npos) continue;  // no section header: a junk line
            in_autorun = folded(trimmed(line.substr(1, close - 1))) == "autorun";
            continue;
        }
        if (!in_autorun) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string key_folded = folded(key);
        if (!is_command_key(key_folded)) continue;
        if (!seen.insert(key_folded).second) continue;
        result.commands.push_back({key, unquoted(trimmed(line.substr(equals + 1)))});
    }
    return result;
}

}  // namespace readers
