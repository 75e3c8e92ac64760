/*
 * Decides whether names and paths taken from a listing may go into a command line, and builds the
 * quoted patterns and paths those commands use. is_plain_name refuses anything that Windows or the
 * interpreter could read as something other than one entry of the folder: separators, wildcards,
 * quotes, "%", control characters, trailing blanks or dots, broken UTF-8 and device names.
 * is_plain_path applies that check to every component after the drive root. The extension checks
 * ignore case.
 */
#include "shell/names.h"

#include <cstring>

#include "shell/output.h"
#include "text/ascii.h"
#include "text/unicode.h"

namespace shell {

const char* const kExecutableExtensions[5] = {".com", ".bat", ".exe", ".bin", ".cmd"};

namespace {

bool same_ascii_name(const std::string& a, const char* b) { return text::equal_folded(a, b); }

// Names Windows opens as devices, in every folder: the device names, and the
// serial and parallel ports 1 to 9, also written with superscript digits.
bool is_device_base(const std::string& base) {
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (same_ascii_name(base, device)) return true;
    }
    // A port name is three letters and one digit: "COM1" and "lpt9" match, while "COM0", "COM10"
    // and "LPT" do not. A superscript digit is two UTF-8 bytes, so "COM¹" is five bytes long.
    if (base.size() < 4) return false;
    const std::string port = base.substr(0, 3);
    if (!same_ascii_name(port, "com") && !same_ascii_name(port, "lpt")) return false;
    const std::string digit = base.substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') ||
           digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";  // ¹ ² ³
}

}  // namespace

bool is_device_name(const std::string& name) {
    // Windows looks only at the part before the first dot, without its trailing blanks.
    std::string base = name.substr(0, name.find('.'));
    // When base is all blanks, npos + 1 wraps to 0 and base becomes empty. "nul .txt" trims to
    // "nul", so it counts as a device.
    base.erase(base.find_last_not_of(' ') + 1);
    return is_device_base(base);
}

std::string executable_patterns(char drive, const std::string& folder) {
    std::string patterns;
    for (const char* ext : kExecutableExtensions) {
        // Patterns come in kExecutableExtensions order: drive 'E' and folder "x\" give "
        // "E:\x\*.com" "E:\x\*.bat" ...".
        patterns += format(" \"%c:\\%s*%s\"", drive, folder.c_str(), ext);
    }
    return patterns;
}

bool has_extension(const std::string& name, const char* ext) {
    const size_t length = std::strlen(ext);
    // The length test keeps substr in range, and a name shorter than ext never matches.
    return name.size() >= length && text::equal_folded(std::string_view(name).substr(name.size() - length), ext);
}

bool has_executable_extension(const std::string& name) {
    for (const char* ext : kExecutableExtensions) {
        if (has_extension(name, ext)) return true;
    }
    return false;
}

bool is_plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // The control test comes first, which also keeps a NUL byte from matching strchr's
        // terminator. Bytes of multi-byte UTF-8 characters are 0x80 or above, so they pass both
        // tests.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (std::strchr("\\/:*?\"<>|%", c) != nullptr) return false;
    }
    char last = name.back();
    if (last == ' ' || last == '.') return false;
    return text::is_valid_utf8(name) && !is_device_name(name);
}

bool is_plain_path(const std::string& path) {
    // Components start after "E:\" (three characters). Because start may equal the size, an empty
    // last component is checked too and fails: "E:\a\" and "E:\" are not plain.
    size_t start = 3;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (!is_plain_name(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::string root_path(char drive, const std::string& name) {
    return format("%c:\\%s", drive, name.c_str());
}

std::string folder_path(char drive, const std::string& folder, const std::string& name) {
    return format("%c:\\%s\\%s", drive, folder.c_str(), name.c_str());
}

}  // namespace shell
