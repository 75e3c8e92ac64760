#include "shell/console.h"

#include "platform/console_window.h"
#include "text/unicode.h"

namespace shell {

namespace {

bool is_layout(char32_t c) { return c == U'\t' || c == U'\r' || c == U'\n'; }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Characters that change the order in which text is shown, or show nothing
// at all, so that a name can pass for another one: the bidirectional marks,
// embeddings, overrides and isolates; the zero-width ones and the other
// invisible format characters; the line and paragraph separators.
bool reorders_or_hides(char32_t c) {
    return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

std::u16string console_form(const std::string& utf8, Layout layout) {
    std::u16string shown;
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        const char32_t c = text::decode_utf8(utf8, i, length);
        const bool invalid = (c == 0xFFFD && length == 1) || text::is_surrogate(c);
        const bool kept = layout == Layout::kPassedOn && is_layout(c);
        if (invalid || (is_control(c) && !kept) || reorders_or_hides(c)) {
            shown += u'?';
        } else {
            shown += text::utf8_to_utf16(utf8.substr(i, length));
        }
        i += length;
    }
    return shown;
}

std::string file_form(const std::string& utf8, Layout layout) {
    if (layout == Layout::kLine) {
        // Every character through the code page; a control character comes
        // out as its own byte there.
        std::string big5 = platform::to_big5(utf8);
        for (char& c : big5) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) c = '?';
        }
        return big5;
    }
    std::string big5;
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        const char32_t c = text::decode_utf8(utf8, i, length);
        if (is_layout(c)) {
            big5 += static_cast<char>(c);
        } else if (is_control(c) || text::is_surrogate(c)) {
            big5 += '?';
        } else {
            big5 += platform::to_big5(utf8.substr(i, length));
        }
        i += length;
    }
    return big5;
}

namespace {

void write_text(std::FILE* stream, const std::string& text, Layout layout, const char* end) {
    if (platform::is_console(stream) &&
        platform::write_console(stream, console_form(text, layout) + text::utf8_to_utf16(end))) {
        return;
    }
    const std::string bytes = file_form(text, layout) + end;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

void write_line(std::FILE* stream, const std::string& line) { write_text(stream, line, Layout::kLine, "\n"); }

void write_passed_on(std::FILE* stream, const std::string& text) {
    write_text(stream, text, Layout::kPassedOn, "");
}

}  // namespace shell
