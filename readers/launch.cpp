#include "readers/launch.h"

#include "text/ascii.h"

namespace readers {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '"' || c == ',' || c == '&' || c == '|' || c == '<' || c == '>';
}

bool is_switch(const std::string& token) { return !token.empty() && (token[0] == '/' || token[0] == '-'); }

bool has_separator(const std::string& s) {
    for (char c : s) {
        if (is_separator(c)) return true;
    }
    return false;
}

// A character that no plain path holds: a control character, a wildcard,
// an environment variable's "%", or what the command line would take as
// syntax.
bool names_nothing(const std::string& s) {
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '%' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return true;
    }
    return false;
}

// Windows drops one period that ends a name in the middle of a path ("a.\b"
// is "a\b"), and every trailing period and blank of the last name.
std::string normalized_name(const std::string& name, bool last) {
    std::string out = name;
    if (last) {
        while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    } else if (out.size() >= 2 && out.back() == '.' && out[out.size() - 2] != '.') {
        out.pop_back();
    }
    return out;
}

// Applies the steps of a path relative to `parts` (the names below the
// root): "." stays, ".." goes up but never above the root, empty steps
// (repeated separators) are nothing.
void walk(std::vector<std::string>& parts, const std::string& path) {
    std::vector<std::string> steps;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            steps.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last name is the last step that is not empty.
    size_t last = steps.size();
    for (size_t i = steps.size(); i > 0; --i) {
        if (!steps[i - 1].empty()) {
            last = i - 1;
            break;
        }
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        const std::string name = normalized_name(step, i == last);
        if (!name.empty()) parts.push_back(name);
    }
}

// The names below the root of a path "E:\..." on `drive`; false when the
// path is not one of that drive.
bool parts_on_drive(char drive, const std::string& path, std::vector<std::string>& parts) {
    if (path.size() < 3 || text::ascii_upper(path[0]) != text::ascii_upper(drive) || path[1] != ':' ||
        path[2] != '\\') {
        return false;
    }
    const std::string rest = path.substr(3);
    if (names_nothing(rest) || rest.find(':') != std::string::npos) return false;
    walk(parts, rest);
    return true;
}

}  // namespace

std::vector<std::string> path_tokens(const std::string& command_line) {
    std::vector<std::string> tokens;
    std::string current;
    bool in_quotes = false;
    size_t quote_start = 0;  // where the tokens of the quoted text begin in `tokens`
    std::string quoted;      // the text between the quotes so far
    auto flush = [&]() {
        if (!current.empty() && !is_switch(current)) tokens.push_back(current);
        current.clear();
    };
    for (char c : command_line) {
        if (c == '"') {
            flush();
            if (!in_quotes) {
                in_quotes = true;
                quote_start = tokens.size();
                quoted.clear();
            } else {
                in_quotes = false;
                // A quoted path may hold blanks: the whole quoted text is a
                // token too, before its pieces.
                const std::string whole(text::trim_blanks(quoted));
                if (has_separator(whole) && !is_switch(whole))
                    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(quote_start), whole);
            }
            continue;
        }
        if (in_quotes) quoted += c;
        if (is_separator(c)) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return tokens;
}

std::string resolve_on_drive(char drive, const std::string& base, const std::string& token) {
    if (!text::is_ascii_letter(drive)) return "";
    std::string path = token;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    if (path.empty() || names_nothing(path)) return "";
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return "";  // UNC or device path

    std::vector<std::string> parts;
    std::string rest;
    if (path.size() >= 2 && path[1] == ':') {
        if (!text::is_ascii_letter(path[0]) || text::ascii_upper(path[0]) != text::ascii_upper(drive)) return "";
        if (path.size() == 2 || path[2] != '\\') return "";  // "E:x": relative to a current folder we do not know
        rest = path.substr(3);
    } else if (path[0] == '\\') {
        rest = path.substr(1);
    } else {
        std::string base_path = base;
        for (char& c : base_path) {
            if (c == '/') c = '\\';
        }
        if (!parts_on_drive(drive, base_path, parts)) parts.clear();  // not a folder of the drive: its root
        rest = path;
    }
    if (rest.find(':') != std::string::npos) return "";  // a stream, or no plain path
    walk(parts, rest);
    if (parts.empty()) return "";

    std::string out(1, text::ascii_upper(drive));
    out += ":";
    for (const std::string& part : parts) out += "\\" + part;
    return out;
}

}  // namespace readers
