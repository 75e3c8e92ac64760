// Direct looks at single entries through the wide-character Win32 API, so
// that every name is used exactly as it is on the drive.
#include "platform/files.h"

#include <cstdint>
#include <cstdio>
#include <windows.h>

#include "text/unicode.h"

namespace platform {

namespace {

std::wstring wide(const std::string& utf8) {
    const std::u16string units = text::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

}  // namespace

EntryInfo entry_info(const std::string& path) {
    EntryInfo info;
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return info;
    info.exists = true;
    info.attributes = attributes;
    return info;
}

Presence look_for_entry(const std::string& path) {
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return Presence::kPresent;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Presence::kAbsent : Presence::kUnknown;
}

namespace {

using GetFinalPath = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// Looked up at run time: Windows XP has no such call.
GetFinalPath final_path_call() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetFinalPathNameByHandleW") : nullptr;
    return found == nullptr ? nullptr : reinterpret_cast<GetFinalPath>(reinterpret_cast<void*>(found));
}

FinalPath final_path_of(HANDLE handle, std::string& final) {
    GetFinalPath get_final_path = final_path_call();
    if (get_final_path == nullptr) return FinalPath::kUnsupported;
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = get_final_path(handle, &buffer[0], static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.assign(length + 1, L'\0');
        length = get_final_path(handle, &buffer[0], static_cast<DWORD>(buffer.size()), 0);
    }
    if (length == 0 || length >= buffer.size()) return FinalPath::kFailed;
    final = text::utf16_to_utf8(std::u16string(buffer.begin(), buffer.begin() + length));
    return FinalPath::kFound;
}

}  // namespace

FinalPath final_path(const std::string& path, std::string& final) {
    if (final_path_call() == nullptr) return FinalPath::kUnsupported;
    // No access asked, only a look; FILE_FLAG_BACKUP_SEMANTICS opens folders too.
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows links to their target.
    HANDLE handle = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FinalPath::kFailed;
    const FinalPath found = final_path_of(handle, final);
    CloseHandle(handle);
    return found;
}

namespace {

// Opens a file for reading without following it (FILE_FLAG_OPEN_REPARSE_POINT
// opens a link itself, never what it points to), and keeps it only when the
// handle is a file on a disk: no folder, link or device.
HANDLE open_regular_file(const std::string& path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (regular) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// Reads up to size bytes into buffer; false on a read error.
bool read_up_to(HANDLE file, std::string& buffer, size_t& got) {
    got = 0;
    while (got < buffer.size()) {
        DWORD chunk = 0;
        const DWORD wanted = static_cast<DWORD>(buffer.size() - got < 65536 ? buffer.size() - got : 65536);
        if (!ReadFile(file, &buffer[got], wanted, &chunk, nullptr)) return false;
        if (chunk == 0) break;
        got += chunk;
    }
    return true;
}

}  // namespace

FileRead read_file(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    HANDLE file = open_regular_file(path);
    if (file == INVALID_HANDLE_VALUE) return FileRead::kFailed;
    // One byte more than the limit tells a file that is too large, whatever its size says.
    std::string read(limit + 1, '\0');
    size_t got = 0;
    const bool ok = read_up_to(file, read, got);
    CloseHandle(file);
    if (!ok) return FileRead::kFailed;
    if (got > limit) return FileRead::kTooLarge;
    read.resize(got);
    bytes.swap(read);
    return FileRead::kRead;
}

namespace {

HANDLE as_handle(long long handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

// Opens one entry itself (FILE_FLAG_OPEN_REPARSE_POINT: a link is opened, not
// followed; FILE_FLAG_BACKUP_SEMANTICS: folders too), for reading where it
// may be read, else only for its attributes. A folder on the way is held
// without sharing its deletion: it cannot be renamed away and replaced
// while it is open.
HANDLE open_itself(const std::string& path, bool on_the_way, bool& readable) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (on_the_way ? 0 : FILE_SHARE_DELETE);
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
    readable = handle != INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        handle = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    return handle;
}

OpenResult failed_open() {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenResult::kAbsent : OpenResult::kFailed;
}

}  // namespace

void OpenEntry::close() {
    if (handle_ != kClosed) CloseHandle(as_handle(handle_));
    handle_ = kClosed;
}

FinalPath OpenEntry::final_path(std::string& final) const {
    if (!is_open()) return FinalPath::kFailed;
    return final_path_of(as_handle(handle_), final);
}

FileRead OpenEntry::read(size_t limit, std::string& bytes) const {
    bytes.clear();
    if (!is_open() || is_folder() || !readable_) return FileRead::kFailed;
    HANDLE file = as_handle(handle_);
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return FileRead::kFailed;
    std::string read(limit + 1, '\0');
    size_t got = 0;
    if (!read_up_to(file, read, got)) return FileRead::kFailed;
    if (got > limit) return FileRead::kTooLarge;
    read.resize(got);
    bytes.swap(read);
    return FileRead::kRead;
}

bool OpenEntry::read_head(size_t count, std::string& bytes, unsigned long long& size) const {
    bytes.clear();
    size = 0;
    if (!is_open() || is_folder() || !readable_) return false;
    HANDLE file = as_handle(handle_);
    LARGE_INTEGER whole;
    LARGE_INTEGER start = {};
    std::string read(count, '\0');
    size_t got = 0;
    if (!GetFileSizeEx(file, &whole) || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !read_up_to(file, read, got)) {
        return false;
    }
    read.resize(got);
    bytes.swap(read);
    size = static_cast<unsigned long long>(whole.QuadPart);
    return true;
}

OpenResult open_entry(const std::string& path, OpenEntry& entry, std::string* stopped_at) {
    entry = OpenEntry();
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return OpenResult::kFailed;
    std::vector<HANDLE> held;  // the folders on the way, open until the entry is
    unsigned folders = 0;
    OpenResult result = OpenResult::kOpened;
    for (size_t end = path.find('\\', 3);; end = path.find('\\', end + 1)) {
        const bool last = end == std::string::npos;
        const std::string here = last ? path : path.substr(0, end);
        if (stopped_at != nullptr) *stopped_at = here;
        // A look at the entry's attributes first: Wine opens a folder that
        // is a Unix link as its target even with FILE_FLAG_OPEN_REPARSE_POINT,
        // and tells the link only to that look. Windows tells it on the
        // handle too, which is checked after the open.
        const DWORD seen = GetFileAttributesW(wide(here).c_str());
        if (seen == INVALID_FILE_ATTRIBUTES) {
            result = failed_open();
            break;
        }
        if (seen & FILE_ATTRIBUTE_REPARSE_POINT) {
            result = OpenResult::kThroughLink;
            break;
        }
        bool readable = false;
        HANDLE handle = open_itself(here, !last, readable);
        if (handle == INVALID_HANDLE_VALUE) {
            result = failed_open();
            break;
        }
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
        if (!known) {
            CloseHandle(handle);
            result = OpenResult::kFailed;
            break;
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            CloseHandle(handle);
            result = OpenResult::kThroughLink;
            break;
        }
        if (last) {
            entry.adopt(static_cast<long long>(reinterpret_cast<intptr_t>(handle)), info.dwFileAttributes, folders,
                        readable);
            break;
        }
        held.push_back(handle);
        folders |= info.dwFileAttributes;
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            result = OpenResult::kAbsent;  // a file where a folder was named
            break;
        }
    }
    for (HANDLE handle : held) CloseHandle(handle);
    return result;
}

bool folder_can_be_listed(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    FindClose(search);
    return true;
}

bool file_readable(const std::string& path) {
    FILE* file = _wfopen(wide(path).c_str(), L"r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool remove_file(const std::string& path) {
    return _wremove(wide(path).c_str()) == 0;
}

bool file_exists(const std::string& path) {
    return entry_info(path).exists;
}

std::vector<std::string> names_in_current_folder(const std::string& prefix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name(found.cFileName);
        const std::string utf8 = text::utf16_to_utf8(std::u16string(name.begin(), name.end()));
        // The pattern also matches short names: keep the names that really begin so.
        if (utf8.compare(0, prefix.size(), prefix) == 0) names.push_back(utf8);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace platform
