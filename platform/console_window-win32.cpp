// A console window gets Unicode through WriteConsoleW; files and pipes get
// Big5 through the system's own code page 950 table.
#include "platform/console_window.h"

#include <io.h>
#include <windows.h>

#include "text/unicode.h"

namespace platform {

std::string to_big5(const std::string& utf8) {
    const std::u16string wide = text::utf8_to_utf16(utf8);
    std::string out;
    // One character at a time, so that each one Big5 lacks becomes one "?".
    for (size_t i = 0; i < wide.size(); ++i) {
        const size_t units =
            text::is_high_surrogate(wide[i]) && i + 1 < wide.size() && text::is_low_surrogate(wide[i + 1]) ? 2 : 1;
        const wchar_t* source = reinterpret_cast<const wchar_t*>(wide.data() + i);
        char bytes[8];
        BOOL defaulted = FALSE;
        int length = WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, source, static_cast<int>(units), bytes,
                                         sizeof bytes, "?", &defaulted);
        if (length <= 0 || defaulted) {
            out += '?';
        } else {
            out.append(bytes, static_cast<size_t>(length));
        }
        i += units - 1;
    }
    return out;
}

namespace {

HANDLE handle_of(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace

bool is_console(std::FILE* stream) {
    DWORD mode = 0;
    const HANDLE handle = handle_of(stream);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

bool write_console(std::FILE* stream, const std::u16string& text) {
    const HANDLE handle = handle_of(stream);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    std::fflush(stream);
    // A line end as a text-mode stream writes it.
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (char16_t unit : text) {
        if (unit == u'\n') out += L'\r';
        out += static_cast<wchar_t>(unit);
    }
    // Pieces the console takes in one call on every version of Windows; a
    // surrogate pair stays in one piece.
    const size_t kPiece = 4096;
    size_t done = 0;
    while (done < out.size()) {
        size_t size = out.size() - done < kPiece ? out.size() - done : kPiece;
        if (done + size < out.size() && text::is_high_surrogate(out[done + size - 1])) --size;
        DWORD written = 0;
        if (!WriteConsoleW(handle, out.data() + done, static_cast<DWORD>(size), &written, nullptr) ||
            written == 0) {
            return done != 0;  // what was shown stays shown; nothing shown: the caller writes it otherwise
        }
        done += written;
    }
    return true;
}

}  // namespace platform
