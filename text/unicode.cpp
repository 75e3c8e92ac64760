/*
 * Converts between UTF-8 and UTF-16 one character at a time through decode_utf8, which every other
 * function here builds on, while append_utf8 does the encoding. Decoding rejects only bad lead
 * bytes, broken or truncated sequences, overlong forms and values past U+10FFFF. Surrogate code
 * points pass, so a lone UTF-16 surrogate becomes three bytes and converts back to the same unit.
 * is_valid_utf8 is the one place that tells such text apart from proper UTF-8.
 */
#include "text/unicode.h"

namespace text {

namespace {

const char32_t kReplacement = 0xFFFD;

// The byte count comes from the value's range. For example, U+00E9 is below 0x800 and gives 0xC0|3
// = C3, then 0x80|0x29 = A9. Surrogates are not refused, so 0xD800 gives ED A0 80.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t decode_utf8(const std::string& utf8, size_t i, size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    length = 1;
    if (lead < 0x80) return lead;
    size_t count;
    char32_t c;
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 to FF only values past
    // U+10FFFF. Like a stray continuation byte, they all fall to the replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        c = lead & 0x07;
    } else {
        return kReplacement;
    }
    // A sequence cut off by the end of the text gives U+FFFD with length 1, so the caller decodes
    // the remaining bytes one at a time.
    if (i + count > utf8.size()) return kReplacement;
    for (size_t k = 1; k < count; ++k) {
        const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        // For example, E4 41 yields U+FFFD with length 1, and the next call decodes 41 as 'A'.
        if ((next & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and code points past U+10FFFF start no valid sequence.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, which is below 0x800, so it is rejected. ED A0 80 decodes to 0xD800
    // and is accepted.
    if (c < smallest[count] || c > 0x10FFFF) return kReplacement;
    length = count;
    return c;
}

std::u16string utf8_to_utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        char32_t c = decode_utf8(utf8, i, length);
        i += length;
        // Worked example: U+1F600 leaves 0xF600, giving high unit D800+0x3D = D83D and low unit
        // DC00+0x200 = DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high unit joins only with a following low unit; otherwise either unit is encoded alone
        // in its three-byte form.
        if (is_high_surrogate(c) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, c);
    }
    return out;
}

std::string utf16le_to_utf8(const std::string& bytes) {
    std::u16string units;
    // The low byte comes first. The condition i+1 < size stops before an odd final byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return utf16_to_utf8(units);
}

bool is_valid_utf8(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        char32_t c = decode_utf8(utf8, i, length);
        if (is_surrogate(c)) return false;
        // A real U+FFFD in the text (EF BF BD) decodes with length 3 and is accepted; only length
        // 1 marks a bad byte.
        if (c == kReplacement && length == 1) return false;
        i += length;
    }
    return true;
}

std::string first_characters(const std::string& utf8, size_t characters) {
    size_t at = 0;
    for (size_t count = 0; at < utf8.size(); ++count) {
        // The ellipsis is added only when bytes remain after the given count. A text of exactly
        // that many characters comes back unchanged, and each bad byte counts as one character.
        if (count == characters) return utf8.substr(0, at) + "\u2026";
        size_t length = 1;
        decode_utf8(utf8, at, length);
        at += length;
    }
    return utf8;
}

}  // namespace text
