// Single-file looks for the stand-in: Windows paths resolved on the mapped Linux folders.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "standin/volume.h"
#include "text/unicode.h"

namespace platform {

bool file_readable(const std::string& path) {
    standin::LookupScope scope;
    standin::note_look(path);
    std::string linux_path;
    if (!standin::resolve_existing(path, linux_path)) return false;
    // fopen "r" fails on a folder under Windows, while Linux would open it.
    struct stat st;
    if (stat(linux_path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    FILE* file = std::fopen(linux_path.c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

namespace {

// Opens a file for reading without following a link, then checks what was
// opened: a regular file (O_NONBLOCK: a FIFO does not wait for a writer).
FILE* open_regular_file(const std::string& path) {
    std::string linux_path;
    if (!standin::resolve_existing(path, linux_path)) return nullptr;
    const int fd = open(linux_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) close(fd);
    return file;
}

}  // namespace

FileRead read_file(const std::string& path, size_t limit, std::string& bytes) {
    standin::LookupScope scope;
    standin::note_look(path);
    bytes.clear();
    FILE* file = open_regular_file(path);
    if (file == nullptr) return FileRead::kFailed;
    std::string read(limit + 1, '\0');
    const size_t got = std::fread(&read[0], 1, read.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return FileRead::kFailed;
    if (got > limit) return FileRead::kTooLarge;
    read.resize(got);
    bytes.swap(read);
    return FileRead::kRead;
}

bool folder_can_be_listed(const std::string& folder) {
    standin::LookupScope scope;
    standin::note_look(folder);
    std::string linux_path;
    std::vector<standin::Entry> entries;
    return standin::resolve_existing(folder, linux_path) && standin::read_folder(linux_path, entries);
}

bool remove_file(const std::string& path) {
    standin::LookupScope scope;
    std::string linux_path;
    if (!standin::resolve_existing(path, linux_path)) return false;
    // Windows refuses to delete a read-only file, or a folder, through remove.
    if (standin::entry_attributes(linux_path) & (standin::kAttrReadOnly | standin::kAttrDirectory)) return false;
    const bool removed = std::remove(linux_path.c_str()) == 0;
    standin::forget_lookups();  // an open scope must not see it again
    return removed;
}

namespace {

// A look at one entry fails for a path this long or longer, as under Wine 8
// (Windows without long paths: 260).
const size_t kLongestLookUnits = 264;

bool too_long_to_look_at(const std::string& path) {
    return text::utf8_to_utf16(path).size() >= kLongestLookUnits;
}

}  // namespace

EntryInfo entry_info(const std::string& path) {
    standin::LookupScope scope;
    standin::note_look(path);
    EntryInfo info;
    std::string linux_path;
    if (too_long_to_look_at(path) || !standin::resolve_existing(path, linux_path)) return info;
    info.exists = true;
    info.attributes = standin::entry_attributes(linux_path);
    return info;
}

namespace {

// For tests of a drive that goes away while its files are looked at: when
// NODREL_STANDIN_PULLED_AFTER_LOOK names this path, the drive is pulled out
// right after the look at it.
Presence pull_after_look(const std::string& path, Presence found) {
    const char* pulled = std::getenv("NODREL_STANDIN_PULLED_AFTER_LOOK");
    if (pulled != nullptr && path == pulled) standin::pull_drive(path[0], false);
    return found;
}

Presence look_at_entry(const std::string& path) {
    standin::LookupScope scope;
    // Windows gives another error than "not found" for a path too long to look at.
    if (too_long_to_look_at(path)) return Presence::kUnknown;
    std::string linux_path;
    if (standin::resolve_existing(path, linux_path)) return Presence::kPresent;
    // Not found: absent, unless a folder on the way could not be read. A drive
    // that is not there, or whose folder is gone, is "path not found", as on
    // Windows for a drive letter that went away.
    const standin::WinPath win_path = standin::split_path(path);
    std::string folder;
    struct stat st;
    if (!standin::start_folder(win_path, folder) || stat(folder.c_str(), &st) != 0) return Presence::kAbsent;
    for (size_t i = 0; i < win_path.parts.size(); ++i) {
        if (!standin::folder_listable(folder)) return Presence::kUnknown;
        standin::Entry entry;
        if (i + 1 == win_path.parts.size() || !standin::find_entry(folder, win_path.parts[i], entry) ||
            !entry.is_directory()) {
            break;
        }
        folder = entry.linux_path;
    }
    return Presence::kAbsent;
}

}  // namespace

Presence look_for_entry(const std::string& path) {
    standin::note_look(path);
    return pull_after_look(path, look_at_entry(path));
}

FinalPath final_path(const std::string& path, std::string& final) {
    standin::LookupScope scope;
    standin::note_look(path);
    std::string linux_path;
    if (too_long_to_look_at(path) || !standin::resolve_existing(path, linux_path)) return FinalPath::kFailed;
    return standin::final_windows_path(linux_path, final) ? FinalPath::kFound : FinalPath::kFailed;
}

bool file_exists(const std::string& path) {
    // Names are taken literally: "*" and "?" are not patterns here.
    std::string linux_path;
    return !too_long_to_look_at(path) && standin::resolve_existing(path, linux_path);
}

std::vector<std::string> names_in_current_folder(const std::string& prefix) {
    std::vector<std::string> names;
    DIR* folder = opendir(".");
    if (folder == nullptr) return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(folder);
    return names;
}

namespace {

// The attributes of an open entry, from its descriptor, as the stand-in's
// looks read them by path (standin::read_attributes).
unsigned attributes_of(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    unsigned attributes = 0;
    char buffer[256];
    const ssize_t len = fgetxattr(fd, "user.DOSATTRIB", buffer, sizeof buffer - 1);
    if (len > 0) attributes = standin::parse_dosattrib(std::string(buffer, static_cast<size_t>(len)));
    attributes &= kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    if (S_ISDIR(st.st_mode)) {
        attributes |= kAttrDirectory;
    } else if ((st.st_mode & 0222) == 0) {
        attributes |= kAttrReadOnly;
    }
    return attributes;
}

std::string linux_path_of(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t len = readlink(link, target, sizeof target - 1);
    return len > 0 ? std::string(target, static_cast<size_t>(len)) : std::string();
}

// For tests of a folder swapped for a link while it is opened: when
// NODREL_STANDIN_SWAP_AT names this folder (a Windows path), it is renamed
// aside right after it was opened, and a link to NODREL_STANDIN_SWAP_TO (a
// Linux folder) put in its place.
void swap_after_open(const std::string& win_path, const std::string& linux_path) {
    const char* at = std::getenv("NODREL_STANDIN_SWAP_AT");
    const char* to = std::getenv("NODREL_STANDIN_SWAP_TO");
    if (at == nullptr || to == nullptr || win_path != at) return;
    if (std::rename(linux_path.c_str(), (linux_path + "-swapped").c_str()) == 0) {
        if (symlink(to, linux_path.c_str()) != 0) std::perror("stand-in swap");
    }
    standin::forget_lookups();
}

}  // namespace

void OpenEntry::close() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

FinalPath OpenEntry::final_path(std::string& final) const {
    if (!is_open()) return FinalPath::kFailed;
    const std::string linux_path = linux_path_of(static_cast<int>(handle_));
    return !linux_path.empty() && standin::final_windows_path(linux_path, final) ? FinalPath::kFound
                                                                                 : FinalPath::kFailed;
}

namespace {

// Fills buffer from the file's first byte on, and cuts it to what was read;
// false on a read error.
bool read_from_start(int fd, std::string& buffer) {
    size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t chunk = pread(fd, &buffer[got], buffer.size() - got, static_cast<off_t>(got));
        if (chunk < 0) return false;
        if (chunk == 0) break;
        got += static_cast<size_t>(chunk);
    }
    buffer.resize(got);
    return true;
}

}  // namespace

FileRead OpenEntry::read(size_t limit, std::string& bytes) const {
    bytes.clear();
    if (!is_open() || is_folder() || !readable_) return FileRead::kFailed;
    std::string read(limit + 1, '\0');
    if (!read_from_start(static_cast<int>(handle_), read)) return FileRead::kFailed;
    if (read.size() > limit) return FileRead::kTooLarge;
    bytes.swap(read);
    return FileRead::kRead;
}

bool OpenEntry::read_head(size_t count, std::string& bytes, unsigned long long& size) const {
    bytes.clear();
    size = 0;
    if (!is_open() || is_folder() || !readable_) return false;
    struct stat st;
    if (fstat(static_cast<int>(handle_), &st) != 0) return false;
    std::string read(count, '\0');
    if (!read_from_start(static_cast<int>(handle_), read)) return false;
    bytes.swap(read);
    size = static_cast<unsigned long long>(st.st_size);
    return true;
}

OpenResult open_entry(const std::string& path, OpenEntry& entry, std::string* stopped_at) {
    standin::LookupScope scope;
    entry = OpenEntry();
    const standin::WinPath win_path = standin::split_path(path);
    std::string folder;
    if (!win_path.has_drive || win_path.parts.empty() || too_long_to_look_at(path) ||
        !standin::start_folder(win_path, folder)) {
        return OpenResult::kFailed;
    }
    int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return OpenResult::kAbsent;
    std::vector<int> held{parent};  // the folders on the way, open until the entry is
    std::string shown = path.substr(0, 2);
    unsigned folders = 0;
    OpenResult result = OpenResult::kOpened;
    for (size_t i = 0; i < win_path.parts.size(); ++i) {
        shown += "\\" + win_path.parts[i];
        if (stopped_at != nullptr) *stopped_at = shown;
        standin::note_look(shown);
        // The exact name of the entry (case, 8.3 names) in the folder that is
        // open; then the entry is opened in that very folder, never by path.
        standin::Entry found;
        const std::string where = linux_path_of(parent);
        if (where.empty() || !standin::find_entry(where, win_path.parts[i], found)) {
            result = OpenResult::kAbsent;
            break;
        }
        const std::string name = found.linux_path.substr(found.linux_path.rfind('/') + 1);
        int fd = openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // One that may not be read is opened for its attributes alone.
        const bool readable = fd >= 0;
        if (fd < 0 && errno == EACCES) fd = openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            result = errno == ELOOP ? OpenResult::kThroughLink
                     : errno == ENOENT ? OpenResult::kAbsent
                                       : OpenResult::kFailed;
            break;
        }
        struct stat st;
        const bool regular_or_folder = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
        if (!regular_or_folder) {
            ::close(fd);
            result = OpenResult::kFailed;
            break;
        }
        if (i + 1 == win_path.parts.size()) {
            entry.adopt(fd, readable ? attributes_of(fd) : standin::entry_attributes(linux_path_of(fd)), folders,
                        readable);
            break;
        }
        held.push_back(fd);
        folders |= readable ? attributes_of(fd) : standin::entry_attributes(linux_path_of(fd));
        if (!S_ISDIR(st.st_mode)) {
            result = OpenResult::kAbsent;  // a file where a folder was named
            break;
        }
        swap_after_open(shown, found.linux_path);
        parent = fd;
    }
    for (int fd : held) ::close(fd);
    return result;
}

}  // namespace platform
