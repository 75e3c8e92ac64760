// The logon entries through the registry's wide calls, looked up at run time
// in advapi32.dll: the program imports nothing beyond kernel32 and msvcrt.
#include "platform/logon.h"

#include <windows.h>

#include "platform/files.h"
#include "text/unicode.h"

namespace platform {

namespace {

// Each UTF-16 unit is copied into one wchar_t, which holds 16 bits on Windows, so the result can
// go straight to the wide registry and file calls.
std::wstring wide(const std::string& utf8) {
    const std::u16string units = text::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

// Takes exactly `count` units, so the text need not end in a NUL.
std::string utf8(const wchar_t* units, size_t count) {
    return text::utf16_to_utf8(std::u16string(units, units + count));
}

using OpenKey = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using EnumValue = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using QueryValue = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using CloseKey = LONG(WINAPI*)(HKEY);

// The four registry calls found in advapi32.dll. read_key and string_value call them without
// checking, so a caller must first see that usable() is true.
struct Registry {
    OpenKey open = nullptr;
    EnumValue enumerate = nullptr;
    QueryValue query = nullptr;
    CloseKey close = nullptr;
    bool usable() const { return open && enumerate && query && close; }
};

// GetProcAddress returns a generic function pointer; it is cast through void* to the exact
// signature. The result is null when the name is not exported.
template <typename Call>
Call look_up(HMODULE module, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const Registry& registry() {
    // Runs once, on the first call. The library is never freed, so the pointers stay valid for the
    // whole run. If loading fails, every pointer stays null and usable() is false.
    static Registry calls = [] {
        Registry found;
        HMODULE advapi = LoadLibraryW(L"advapi32.dll");
        if (advapi == nullptr) return found;
        found.open = look_up<OpenKey>(advapi, "RegOpenKeyExW");
        found.enumerate = look_up<EnumValue>(advapi, "RegEnumValueW");
        found.query = look_up<QueryValue>(advapi, "RegQueryValueExW");
        found.close = look_up<CloseKey>(advapi, "RegCloseKey");
        return found;
    }();
    return calls;
}

// A value's text: up to its first NUL, environment variables expanded for a
// REG_EXPAND_SZ. False for a value of another type, or one whose expansion
// does not fit.
bool value_text(DWORD type, const BYTE* data, DWORD size, std::string& text) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    const wchar_t* units = reinterpret_cast<const wchar_t*>(data);
    size_t count = 0;
    while (count < size / sizeof(wchar_t) && units[count] != L'\0') ++count;
    std::wstring stored(units, count);
    if (type == REG_EXPAND_SZ) {
        // ExpandEnvironmentStringsW returns the units it needs, the terminator counted. With a
        // 32,768-unit buffer, a need of 32,769 gives false.
        std::wstring expanded(kLogonValueBytes / sizeof(wchar_t), L'\0');
        const DWORD needed =
            ExpandEnvironmentStringsW(stored.c_str(), &expanded[0], static_cast<DWORD>(expanded.size()));
        if (needed == 0 || needed > expanded.size()) return false;
        // c_str() stops at the terminator, so the unused zero tail of the buffer is left out.
        stored.assign(expanded.c_str());
    }
    text = utf8(stored.data(), stored.size());
    return true;
}

const wchar_t* const kRunPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\";

// One key's values, at most kLogonEntriesPerSource.
void read_key(HKEY root, REGSAM view, const char* shown_root, const char* subkey, RunValues& out) {
    const Registry& calls = registry();
    HKEY key;
    const std::wstring path = std::wstring(kRunPath) + wide(subkey);
    if (calls.open(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return;
    // For the 32-bit view the shown key reads, for example,
    // "HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\RunOnce".
    const std::string shown = std::string(shown_root) + "\\Software\\" +
                              (view == KEY_WOW64_32KEY ? "WOW6432Node\\" : "") +
                              "Microsoft\\Windows\\CurrentVersion\\" + subkey;
    std::wstring name(16384, L'\0');
    // One unit beyond kLogonValueBytes leaves room for a terminator after the longest value taken.
    // Longer data makes the call fail, and that value is passed over.
    std::string data(kLogonValueBytes + sizeof(wchar_t), '\0');
    for (DWORD index = 0;; ++index) {
        // Both sizes are reset on every pass, because each call overwrites them with the lengths
        // it returned.
        DWORD name_size = static_cast<DWORD>(name.size());
        DWORD data_size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const LONG result = calls.enumerate(key, index, &name[0], &name_size, nullptr, &type,
                                            reinterpret_cast<BYTE*>(&data[0]), &data_size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // This is checked after the end test. A key with exactly 200 values returns
        // ERROR_NO_MORE_ITEMS at index 200 and is not cut; with 201 values it is cut. Skipped
        // values count toward the index too.
        if (index == kLogonEntriesPerSource) {
            out.cut.push_back(shown);
            break;
        }
        // A value too large to read, or of another type, starts nothing we weigh.
        std::string text;
        if (result != ERROR_SUCCESS ||
            !value_text(type, reinterpret_cast<const BYTE*>(data.data()), data_size, text)) {
            continue;
        }
        out.values.push_back({shown, utf8(name.data(), name_size), text});
    }
    calls.close(key);
}

// The key text is not compared, since the same value appears under different shown keys in the two
// views. The check is a linear scan.
bool holds(const RunValues& values, const RunValue& value) {
    for (const RunValue& known : values.values) {
        if (known.name == value.name && known.command_line == value.command_line) return true;
    }
    return false;
}

// A string value of a key, expanded; empty when missing.
std::string string_value(HKEY root, const wchar_t* path, const wchar_t* name) {
    const Registry& calls = registry();
    HKEY key;
    // The key is opened without a view flag, so the process's own default view is used.
    if (calls.open(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::string();
    std::string data(kLogonValueBytes + sizeof(wchar_t), '\0');
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    std::string text;
    if (calls.query(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS ||
        !value_text(type, reinterpret_cast<const BYTE*>(data.data()), size, text)) {
        // A missing value and an unreadable one both give empty text.
        text.clear();
    }
    calls.close(key);
    return text;
}

}  // namespace

RunValues read_run_values() {
    RunValues values;
    if (!registry().usable()) return values;
    // For each subkey the order is HKCU, then HKLM's 64-bit view, then HKLM's 32-bit view.
    for (const char* subkey : {"Run", "RunOnce"}) {
        read_key(HKEY_CURRENT_USER, 0, "HKCU", subkey, values);
        read_key(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "HKLM", subkey, values);
        // On a 32-bit Windows both views are the one key: its values are not
        // said twice.
        RunValues wow;
        // The 32-bit view is read on its own, so each of its values is checked against every value
        // found so far, HKCU's included.
        read_key(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "HKLM", subkey, wow);
        for (const RunValue& value : wow.values) {
            if (!holds(values, value)) values.values.push_back(value);
        }
        for (const std::string& cut : wow.cut) values.cut.push_back(cut);
    }
    return values;
}

std::vector<std::string> startup_folders() {
    std::vector<std::string> folders;
    if (!registry().usable()) return folders;
    const wchar_t* const kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const std::string user = string_value(HKEY_CURRENT_USER, kShellFolders, L"Startup");
    const std::string common = string_value(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Startup");
    // A folder whose value is empty or missing is left out, so the list holds zero, one or two
    // paths.
    if (!user.empty()) folders.push_back(user);
    if (!common.empty()) folders.push_back(common);
    return folders;
}

bool list_folder(const std::string& folder, size_t limit, std::vector<FolderEntry>& entries, bool& more) {
    entries.clear();
    more = false;
    const EntryInfo info = entry_info(folder);
    // A reparse point is refused before any search, so the search never goes through a link.
    if (!info.exists || !(info.attributes & kAttrDirectory) || (info.attributes & kAttrReparsePoint)) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    // When the first search finds nothing, the folder is empty: the result is true with no
    // entries.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        // The limit is checked before each entry is added. A folder with exactly `limit` entries
        // leaves `more` false; one more entry sets it.
        if (entries.size() == limit) {
            more = true;
            break;
        }
        entries.push_back({utf8(name.data(), name.size()), found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

}  // namespace platform
