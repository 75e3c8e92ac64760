// The logon entries for the stand-in: the Run keys from a file that
// NODREL_STANDIN_REGISTRY names, the Startup folders where Windows puts them
// for the profile of USERPROFILE and for ProgramData, on the mapped drives.
#include "platform/logon.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "standin/volume.h"
#include "text/ascii.h"

namespace platform {

namespace {

// %NAME% replaced by the variable's value where it is set, as
// ExpandEnvironmentStringsW does; false when the result is too long.
bool expanded(const std::string& text, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
        const char* value = close == std::string::npos ? nullptr : std::getenv(text.substr(i + 1, close - i - 1).c_str());
        if (value != nullptr && close > i + 1) {
            out += value;
            i = close + 1;
        } else {
            out += text[i++];
        }
        if (out.size() > kLogonValueBytes / 2) return false;
    }
    return true;
}

const char* const kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\";
const char* const kWowRunKey = "\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\";

// One line of the registry file: key, type (REG_SZ or REG_EXPAND_SZ), name
// and text, parted by tabs.
struct Line {
    std::string key, type, name, text;
};

std::vector<Line> registry_lines() {
    std::vector<Line> lines;
    const char* file = std::getenv("NODREL_STANDIN_REGISTRY");
    if (file == nullptr) return lines;
    std::ifstream in(file, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        Line line;
        size_t at = 0;
        std::string* fields[] = {&line.key, &line.type, &line.name};
        bool whole = true;
        for (std::string* field : fields) {
            const size_t tab = text.find('\t', at);
            if (tab == std::string::npos) {
                whole = false;
                break;
            }
            *field = text.substr(at, tab - at);
            at = tab + 1;
        }
        if (!whole) continue;
        line.text = text.substr(at);
        lines.push_back(line);
    }
    return lines;
}

// A key's values in the order of their names, case aside, as Wine's registry
// enumerates them.
std::vector<Line> lines_of(const std::vector<Line>& lines, const std::string& key) {
    std::vector<Line> found;
    for (const Line& line : lines) {
        if (line.key == key) found.push_back(line);
    }
    std::stable_sort(found.begin(), found.end(), [](const Line& a, const Line& b) {
        return text::ascii_upper(a.name) < text::ascii_upper(b.name);
    });
    return found;
}

void read_key(const std::vector<Line>& lines, const std::string& key, RunValues& out) {
    size_t count = 0;
    for (const Line& line : lines_of(lines, key)) {
        if (count++ == kLogonEntriesPerSource) {
            out.cut.push_back(key);
            return;
        }
        std::string text;
        if (line.text.size() * 2 > kLogonValueBytes) continue;
        if (line.type == "REG_SZ") {
            text = line.text;
        } else if (line.type != "REG_EXPAND_SZ" || !expanded(line.text, text)) {
            continue;
        }
        out.values.push_back({key, line.name, text});
    }
}

}  // namespace

RunValues read_run_values() {
    RunValues values;
    const std::vector<Line> lines = registry_lines();
    for (const char* subkey : {"Run", "RunOnce"}) {
        read_key(lines, std::string("HKCU") + kRunKey + subkey, values);
        read_key(lines, std::string("HKLM") + kRunKey + subkey, values);
        read_key(lines, std::string("HKLM") + kWowRunKey + subkey, values);
    }
    return values;
}

std::vector<std::string> startup_folders() {
    std::vector<std::string> folders;
    std::string folder;
    for (const char* path : {"%USERPROFILE%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp",
                             "%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"}) {
        if (expanded(path, folder) && folder.find('%') == std::string::npos) folders.push_back(folder);
    }
    return folders;
}

bool list_folder(const std::string& folder, size_t limit, std::vector<FolderEntry>& entries, bool& more) {
    standin::LookupScope scope;
    standin::note_look(folder);
    entries.clear();
    more = false;
    std::string linux_path;
    if (!standin::resolve_existing(folder, linux_path)) return false;
    const unsigned attributes = standin::entry_attributes(linux_path);
    if (!(attributes & kAttrDirectory) || (attributes & kAttrReparsePoint)) return false;
    std::vector<standin::Entry> found;
    if (!standin::read_folder(linux_path, found)) return false;
    for (const standin::Entry& entry : found) {
        if (entries.size() == limit) {
            more = true;
            break;
        }
        entries.push_back({entry.name, entry.attributes});
    }
    return true;
}

}  // namespace platform
