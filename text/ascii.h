// ASCII letter case and blanks, as Windows compares names and file text:
// only A-Z and a-z change case; every other byte, UTF-8 and Big5 alike,
// stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace text {

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with its ASCII letters in upper (lower) case.
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);

// True when a and b are the same, ASCII letter case aside.
bool equal_folded(std::string_view a, std::string_view b);

// True when text begins with prefix, ASCII letter case aside.
bool starts_with_folded(std::string_view text, std::string_view prefix);

// The text without the blanks and tabs around it.
std::string_view trim_blanks(std::string_view s);

}  // namespace text
