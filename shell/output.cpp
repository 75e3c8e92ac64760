/*
 * Formats printf-style text into strings, writes lines through the console layer, and turns held
 * callbacks into lines. format measures the text with one copy of the argument list and writes it
 * with the other. HeldLines::make calls each held function in order and leaves them held.
 */
#include "shell/output.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "shell/console.h"

namespace shell {

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list measure;
    va_copy(measure, args);
    // vsnprintf uses up a va_list, hence the copy; a length of 0, or a negative one on an error,
    // gives an empty string.
    int length = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    std::string result;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
        result.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return result;
}

void say(const std::string& line) { write_line(stdout, line); }

std::vector<std::string> HeldLines::make() const {
    std::vector<std::string> lines;
    lines.reserve(lines_.size());
    for (const auto& line : lines_) lines.push_back(line());
    return lines;
}

}  // namespace shell
