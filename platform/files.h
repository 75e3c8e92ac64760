// Direct looks at single entries, given a Windows path in UTF-8 such as
// "E:\autorun.inf". Nothing here lists a folder or deletes a drive's file:
// that goes through the command interpreter.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Attribute bits as GetFileAttributesW reports them.
enum : unsigned {
    kAttrReadOnly = 0x1,
    kAttrHidden = 0x2,
    kAttrSystem = 0x4,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrReparsePoint = 0x400,
};

// What GetFileAttributesW says of the entry itself; a link is not followed.
struct EntryInfo {
    bool exists = false;
    unsigned attributes = 0;
};
EntryInfo entry_info(const std::string& path);

// What a look at an entry tells of its presence: it is there, it is known
// to be absent (no such file or path: ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND), or the look failed for another reason (access
// denied, not ready, a device error), which tells nothing. A drive that went
// away answers "absent" too: only a look at the drive itself tells.
enum class Presence { kPresent, kAbsent, kUnknown };
Presence look_for_entry(const std::string& path);

// Where an entry really lies, with every link and junction on the way
// followed: GetFinalPathNameByHandleW, e.g. "\\?\E:\Photos\a.exe".
enum class FinalPath {
    kFound,        // the path is in `final`
    kUnsupported,  // this Windows has no such call (XP)
    kFailed,       // the entry could not be opened, or the call failed
};
FinalPath final_path(const std::string& path, std::string& final);

// Reads a whole file into bytes, when it holds at most limit bytes. The
// entry is opened without following it (a link is not opened through), then
// checked on the handle: a file on a disk, not a folder, a link or a device.
enum class FileRead {
    kRead,      // bytes holds the whole file
    kTooLarge,  // it holds more than limit bytes; bytes is empty
    kFailed,    // it could not be opened or read; bytes is empty
};
FileRead read_file(const std::string& path, size_t limit, std::string& bytes);

// An entry of a drive opened by handle: its attributes, where it really
// lies and its content all come from this one handle, so that nothing is
// swapped in between the look and the read. Closed when it goes.
class OpenEntry {
  public:
    OpenEntry() = default;
    ~OpenEntry();
    OpenEntry(OpenEntry&& other) noexcept;
    OpenEntry& operator=(OpenEntry&& other) noexcept;
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;

    bool is_open() const { return handle_ != kClosed; }
    unsigned attributes() const { return attributes_; }
    // The attributes of the folders on the way below the root, together.
    unsigned folders_attributes() const { return folders_attributes_; }
    // False when the entry could be opened only for its attributes, not to
    // be read (access denied).
    bool readable() const { return readable_; }
    bool is_folder() const { return (attributes_ & kAttrDirectory) != 0; }

    // Where the entry really lies (GetFinalPathNameByHandleW on its handle).
    FinalPath final_path(std::string& final) const;

    // Reads the whole file, when it holds at most limit bytes; a folder
    // reads nothing (kFailed).
    FileRead read(size_t limit, std::string& bytes) const;

    // Its first count bytes (fewer when it is shorter) and its whole size.
    bool read_head(size_t count, std::string& bytes, unsigned long long& size) const;

    // For the platform's own files: the handle (a HANDLE on Windows, a file
    // descriptor in the stand-in) and the attributes read from it.
    static constexpr long long kClosed = -1;
    void adopt(long long handle, unsigned attributes, unsigned folders_attributes, bool readable);

  private:
    void close();
    long long handle_ = kClosed;
    unsigned attributes_ = 0;
    unsigned folders_attributes_ = 0;
    bool readable_ = false;
};

inline OpenEntry::~OpenEntry() { close(); }

inline OpenEntry::OpenEntry(OpenEntry&& other) noexcept
    : handle_(other.handle_),
      attributes_(other.attributes_),
      folders_attributes_(other.folders_attributes_),
      readable_(other.readable_) {
    other.handle_ = kClosed;
}

inline OpenEntry& OpenEntry::operator=(OpenEntry&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        attributes_ = other.attributes_;
        folders_attributes_ = other.folders_attributes_;
        readable_ = other.readable_;
        other.handle_ = kClosed;
    }
    return *this;
}

inline void OpenEntry::adopt(long long handle, unsigned attributes, unsigned folders_attributes, bool readable) {
    close();
    handle_ = handle;
    attributes_ = attributes;
    folders_attributes_ = folders_attributes;
    readable_ = readable;
}

// What opening an entry folder by folder found.
enum class OpenResult {
    kOpened,       // the entry is open
    kAbsent,       // it, or a folder on the way, is not there
    kThroughLink,  // a folder on the way, or the entry itself, is a link, junction or mount point
    kFailed,       // it could not be opened (access denied, a device, a sharing conflict, ...)
};

// Opens the entry at path ("E:\c", below a drive's root), each folder on
// the way by itself, from the root down: none is opened through a link (a
// reparse point refuses the path), and each stays open, where Windows allows
// without sharing its deletion, until the entry itself is open, so that no
// folder on the way is swapped for a link in between. The entry is opened
// itself, never what it points to, and must be a file on a disk or a folder.
// stopped_at, when given, is the path at which the walk stopped: the entry,
// or the folder on the way that refused.
OpenResult open_entry(const std::string& path, OpenEntry& entry, std::string* stopped_at = nullptr);

// True when the folder's entries can be read: FindFirstFileW on "<folder>\*"
// answers, with an entry ("." and ".." count) or with "no such file". False
// when the folder refuses (access denied, a device error): an empty listing
// of it says nothing.
bool folder_can_be_listed(const std::string& folder);

// True when the file opens for reading (mode "r").
bool file_readable(const std::string& path);

// True when an entry of that exact name is present.
bool file_exists(const std::string& path);

// Deletes a work file as the C runtime's remove does on Windows, where a
// read-only file stays. Returns true when it was deleted.
bool remove_file(const std::string& path);

// The names of the entries in the current folder that begin with prefix
// (exactly: not through an 8.3 short name), such as the work files a stopped
// run left there. Empty when the folder cannot be read.
std::vector<std::string> names_in_current_folder(const std::string& prefix);

}  // namespace platform
