/*
 * Checks paths named on the stick and opens each one through a single handle, with a per-drive
 * budget of opens and a cache of folders that refused. A string must pass check to become a
 * StickPath. open then skips paths under a refused folder, charges the budget and opens folder by
 * folder. It keeps the entry only when place_of puts its final path below the root's.
 */
#include "shell/door.h"

#include <algorithm>

#include "shell/names.h"
#include "text/ascii.h"

namespace shell {

std::optional<StickPath> Door::check(const std::string& path) const {
    // The bare root ("E:\", three characters) fails here, so only entries below it pass.
    if (path.size() <= 3 || root_.size() < 3 || text::ascii_upper(path[0]) != text::ascii_upper(root_[0]) ||
        path.compare(1, 2, ":\\") != 0 || !is_plain_path(path)) {
        return std::nullopt;
    }
    return StickPath(path);
}

const RootFinal& Door::root_final() {
    if (!root_final_.looked_up) {
        // The lookup is made once even when it fails, and the failure is cached too.
        root_final_.found = platform::final_path(root_, root_final_.path);
        root_final_.looked_up = true;
    }
    return root_final_;
}

bool Door::refused_on_the_way(const std::string& path) const {
    // For "E:\a\b\c" the folders tested are "E:\a" and "E:\a\b"; the root and the entry itself are
    // not tested.
    for (size_t end = path.find('\\', 3); end != std::string::npos; end = path.find('\\', end + 1)) {
        if (refused_.count(text::ascii_upper(path.substr(0, end))) != 0) return true;
    }
    return false;
}

Opened Door::open(const StickPath& path) {
    Opened opened;
    const std::string& text = path.text();
    if (refused_on_the_way(text)) return opened;
    // Each name below the root costs one open, so "E:\a\b" costs 2. A path over the budget charges
    // nothing.
    const size_t opens = 1 + static_cast<size_t>(std::count(text.begin() + 3, text.end(), '\\'));
    if (opens_ + opens > kOpensPerDrive) {
        spent_ = true;
        return opened;
    }
    opens_ += opens;
    std::string stopped_at;
    const platform::OpenResult result = platform::open_entry(text, opened.entry, &stopped_at);
    // A stop short of the full path means a folder on the way refused, and only such folders are
    // remembered.
    const bool on_the_way = stopped_at.size() < text.size();
    if (on_the_way && (result == platform::OpenResult::kThroughLink || result == platform::OpenResult::kFailed)) {
        refused_[text::ascii_upper(stopped_at)] = result;
    }
    if (result != platform::OpenResult::kOpened) {
        opened.entry = platform::OpenEntry();
        return opened;
    }
    std::string final;
    const platform::FinalPath found = opened.entry.final_path(final);
    std::string below_root;
    switch (place_of(root_final(), found, final, below_root)) {
        case Place::kOnDrive:
            opened.on_drive = true;
            // below_root is empty when place_of answered without final paths; the path as given is
            // then kept.
            opened.long_path = below_root.empty() ? text : text.substr(0, 3) + below_root;
            break;
        case Place::kElsewhere:
        case Place::kUnknown:
            opened.entry = platform::OpenEntry();
            break;
    }
    return opened;
}

Place place_of(const RootFinal& root, platform::FinalPath found, const std::string& final, std::string& below_root) {
    // Without the call (XP), the reparse-point checks are all there is.
    if (root.found == platform::FinalPath::kUnsupported) return Place::kOnDrive;
    if (root.found != platform::FinalPath::kFound || found != platform::FinalPath::kFound) return Place::kUnknown;
    std::string root_final = root.path;
    if (root_final.empty() || root_final.back() != '\\') root_final += '\\';
    // The final path must be strictly longer, so the root's own final path does not count as below
    // it.
    if (final.size() <= root_final.size() || !text::starts_with_folded(final, root_final)) return Place::kElsewhere;
    below_root = final.substr(root_final.size());
    return Place::kOnDrive;
}

}  // namespace shell
