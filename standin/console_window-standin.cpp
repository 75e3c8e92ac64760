// The stand-in's console is a terminal, which shows UTF-8; files and pipes
// get Big5 through iconv's code page 950.
#include "platform/console_window.h"

#include <unistd.h>

#include "standin/volume.h"
#include "text/unicode.h"

namespace platform {

std::string to_big5(const std::string& utf8) { return standin::exact_big5(utf8); }

bool is_console(std::FILE* stream) {
    const int descriptor = fileno(stream);
    return descriptor >= 0 && isatty(descriptor) != 0;
}

bool write_console(std::FILE* stream, const std::u16string& text) {
    const std::string utf8 = text::utf16_to_utf8(text);
    std::fflush(stream);
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace platform
