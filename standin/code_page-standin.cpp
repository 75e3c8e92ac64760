// The stand-in's ANSI code page is 1252, as Wine's under an English locale.
#include <cstdint>

#include "platform/code_page.h"
#include "text/unicode.h"

namespace platform {

namespace {

// 0x80 to 0x9F in code page 1252; the five bytes it leaves undefined map to
// the same code point, as MultiByteToWideChar maps them.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string ansi_to_utf8(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size());
    for (char c : bytes) {
        const uint8_t byte = static_cast<uint8_t>(c);
        units.push_back(byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte));
    }
    return text::utf16_to_utf8(units);
}

}  // namespace platform
