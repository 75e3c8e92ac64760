/*
 * Applies the per-byte ASCII case rules of ascii.h to whole strings. Each byte maps to exactly one
 * byte, so lengths never change, and bytes of multibyte characters pass through untouched.
 */
#include "text/ascii.h"

namespace text {

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool starts_with_folded(std::string_view text, std::string_view prefix) {
    // A prefix longer than the text fails at once; an empty prefix matches any text.
    return text.size() >= prefix.size() && equal_folded(text.substr(0, prefix.size()), prefix);
}

std::string_view trim_blanks(std::string_view s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    // All-blank input leaves begin equal to end and gives an empty view. The result points into
    // s's storage, so s must outlive it.
    return s.substr(begin, end - begin);
}

}  // namespace text
