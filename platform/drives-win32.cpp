// Drives of the machine, straight from the Win32 API.
#include "platform/drives.h"

#include <windows.h>

namespace platform {

int get_logical_drive_strings(int size, char* buffer) {
    if (size < 0) return 0;
    return static_cast<int>(GetLogicalDriveStringsA(static_cast<DWORD>(size), buffer));
}

unsigned get_drive_type(const char* root) {
    return GetDriveTypeA(root);
}

std::string get_windows_directory() {
    char buffer[MAX_PATH + 1];
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    // 0 is failure; a length past the buffer means it did not fit.
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

std::string get_system_directory() {
    char buffer[MAX_PATH + 1];
    UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

std::string query_dos_device(char letter) {
    const char device[3] = {letter, ':', '\0'};
    char target[4096];
    // The first of the zero-separated targets is the one in use.
    if (QueryDosDeviceA(device, target, sizeof target) == 0) return std::string();
    target[sizeof target - 1] = '\0';
    return std::string(target);
}

Volume look_at_volume(char letter, bool list_root) {
    const wchar_t root[4] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    Volume volume;
    const DWORD attributes = GetFileAttributesW(root);
    volume.readable = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (volume.readable && list_root) {
        // A root that can be read but not listed (List Folder denied) gives
        // empty listings; an empty root answers "no such file".
        const wchar_t pattern[5] = {static_cast<wchar_t>(letter), L':', L'\\', L'*', L'\0'};
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(pattern, &found);
        volume.listable = search != INVALID_HANDLE_VALUE || GetLastError() == ERROR_FILE_NOT_FOUND;
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
    DWORD serial = 0;
    if (GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        volume.has_serial = true;
        volume.serial = serial;
    }
    return volume;
}

void fail_critical_errors_quietly() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

}  // namespace platform
