/*
 * Turns bytes in the system's ANSI code page into UTF-8, by way of UTF-16.
 */
#include <windows.h>

#include "platform/code_page.h"
#include "text/unicode.h"

namespace platform {

std::string ansi_to_utf8(const std::string& bytes) {
    if (bytes.empty()) return std::string();
    const int size = static_cast<int>(bytes.size());
    // With no buffer, this call only counts the UTF-16 units needed; a count of 0 gives an empty
    // result.
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0) return std::string();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &wide[0], units);
    return text::utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform
