// What the computer starts when a user logs on: the values of the Run and
// RunOnce keys and the entries of the Startup folders. Only read, never
// written: nothing here changes the registry or a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The most values read of one key, and entries of one Startup folder.
const size_t kLogonEntriesPerSource = 200;
// The most bytes of one value's data (a value's text, 32,768 UTF-16 units);
// a longer value is passed over.
const size_t kLogonValueBytes = 65536;

// One value of a Run or RunOnce key: the key as shown
// ("HKCU\Software\Microsoft\Windows\CurrentVersion\Run"), the value's name,
// and its text, the environment variables of a REG_EXPAND_SZ expanded.
struct RunValue {
    std::string key;
    std::string name;
    std::string command_line;
};

// What the Run keys hold: HKCU's and HKLM's Run and RunOnce, and HKLM's
// 32-bit view of them on a 64-bit Windows (its values that the 64-bit view
// does not hold too). At most kLogonEntriesPerSource values per key; the keys
// that held more are in `cut`. A key that is missing holds nothing.
struct RunValues {
    std::vector<RunValue> values;
    std::vector<std::string> cut;
};
RunValues read_run_values();

// The user's and the common Startup folders, as Windows paths, those the
// system names.
std::vector<std::string> startup_folders();

// One entry of a Startup folder and its attributes (files.h's bits).
struct FolderEntry {
    std::string name;
    unsigned attributes = 0;
};

// The entries of a folder, "." and ".." left out, at most limit of them;
// `more` tells that it holds more. The folder itself must be a folder and no
// link (no reparse point). False when it cannot be listed.
bool list_folder(const std::string& folder, size_t limit, std::vector<FolderEntry>& entries, bool& more);

}  // namespace platform
