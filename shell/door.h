// The one door for looks at a file of the stick that something on it names:
// autorun.inf, the root's shortcuts and the files they start. A path goes in
// only once the stick's checks have made it a StickPath; the entry is then
// opened once, folder by folder from the root, never through a link, and its
// attributes, where it really lies and its content all come from that one
// handle (platform::open_entry).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"

namespace shell {

// A path on the scan's drive ("E:\a\b") whose every name below the root is
// a plain one (names.h): no device, wildcard, stream or name Windows would
// change. Only Door::check makes one.
class StickPath {
  public:
    const std::string& text() const { return path_; }

  private:
    friend class Door;
    explicit StickPath(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The final path of the drive's root, looked up once, when first needed.
struct RootFinal {
    bool looked_up = false;
    platform::FinalPath found = platform::FinalPath::kFailed;
    std::string path;
};

// What an entry opened through the door is.
struct Opened {
    bool on_drive = false;        // opened, and it lies below the drive's root
    std::string long_path;        // its path with long names, as the file system gives them
    platform::OpenEntry entry;    // its handle, for its attributes and content
};

class Door {
  public:
    explicit Door(std::string root) : root_(std::move(root)) {}

    // The path as a StickPath, when it lies on this drive, below its root,
    // and every name in it is plain.
    std::optional<StickPath> check(const std::string& path) const;

    // Opens the entry. It counts only when it lies on the drive: with every
    // link on the way refused, its final path is below the root's (where
    // Windows tells final paths: XP has no GetFinalPathNameByHandleW, and
    // there the folder-by-folder open, which refuses every reparse point,
    // is all there is, and the long name is the path as given). A folder
    // that refused once (a link, or one that cannot be opened) is not opened
    // again in this drive's scan.
    Opened open(const StickPath& path);

    // The final path of the drive's root.
    const RootFinal& root_final();

    // How many entries the door has opened, folders on the way included, and
    // the most it opens in a drive's scan: a file on the drive decides how
    // many paths it names, not how many looks the program makes.
    size_t opens() const { return opens_; }
    static constexpr size_t kOpensPerDrive = 5000;
    // True once a path was not opened for want of opens left.
    bool spent() const { return spent_; }

  private:
    bool refused_on_the_way(const std::string& path) const;

    std::string root_;
    RootFinal root_final_;
    std::map<std::string, platform::OpenResult> refused_;  // folded folder path: why it refused
    size_t opens_ = 0;
    bool spent_ = false;
};

// Where a final path lies relative to the root's: below it (below_root set),
// elsewhere, or unknown.
enum class Place { kOnDrive, kElsewhere, kUnknown };
Place place_of(const RootFinal& root, platform::FinalPath found, const std::string& final, std::string& below_root);

}  // namespace shell
