#include "shell/entry.h"

#include "platform/files.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/ascii.h"
#include "text/messages.h"

namespace shell {

namespace {

// Where an entry lies, with every link and junction on the way followed:
// inside the scan's drive (below the final path of its root), elsewhere, or
// unknown (it cannot be opened). On the drive, below_root is its final path
// below the root's (empty where final paths are unknown).
Place where_entry_lies(DriveScan& scan, const std::string& path, std::string& below_root) {
    const RootFinal& root = scan.door().root_final();
    if (root.found == platform::FinalPath::kUnsupported) return Place::kOnDrive;
    std::string entry_final;
    const platform::FinalPath found = platform::final_path(path, entry_final);
    return place_of(root, found, entry_final, below_root);
}

}  // namespace

std::string long_path(DriveScan& scan, const std::string& path) {
    std::string below_root;
    if (where_entry_lies(scan, path, below_root) != Place::kOnDrive || below_root.empty()) return path;
    return path.substr(0, 3) + below_root;
}

Verdict examine_entry(DriveScan& scan, const std::string& path, Kind kind, Visibility visibility) {
    return examine_entry(scan, path, platform::entry_info(path), kind, visibility);
}

Verdict examine_entry(DriveScan& scan, const std::string& path, const platform::EntryInfo& info, Kind kind,
                      Visibility visibility) {
    if (!info.exists) return Verdict::kUnexamined;
    const unsigned attributes = info.attributes;
    if (attributes & platform::kAttrReparsePoint) return Verdict::kLeadsElsewhere;
    // Not what the listing selected: it changed since.
    const bool folder = (attributes & platform::kAttrDirectory) != 0;
    if (folder != (kind == Kind::kFolder)) return Verdict::kUnexamined;
    switch (visibility) {
        case Visibility::kHidden:
            if ((attributes & platform::kAttrHidden) == 0) return Verdict::kUnexamined;
            break;
        case Visibility::kPlain:
            if ((attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0) return Verdict::kUnexamined;
            break;
        case Visibility::kAny:
            break;
    }
    std::string below_root;
    switch (where_entry_lies(scan, path, below_root)) {
        case Place::kOnDrive: return Verdict::kAccepted;
        case Place::kElsewhere: return Verdict::kLeadsElsewhere;
        case Place::kUnknown: break;
    }
    return Verdict::kUnexamined;
}

Verdict check_entry(DriveScan& scan, const std::string& name, const std::string& path, Kind kind,
                    Visibility visibility) {
    // The name check comes first: nothing is looked up under a name that is not plain.
    if (!is_plain_name(name)) return Verdict::kUnsafeName;
    return examine_entry(scan, path, kind, visibility);
}

void say_left_for_user(DriveScan& scan, const std::string& path, Verdict why) {
    // Counted per folder: a folder of the drive decides how many it holds.
    const size_t slash = path.rfind('\\');
    const std::string folder = slash == std::string::npos || slash < 3 ? path.substr(0, 3) : path.substr(0, slash);
    if (!scan.may_say_for(folder, text::kListTooLong)) return;
    const char* line = text::kUnexaminedLeftForUser;
    if (why == Verdict::kUnsafeName) line = text::kNameLeftForUser;
    if (why == Verdict::kLeadsElsewhere) line = text::kLinkLeftForUser;
    scan.say(format(line, path.c_str()));
}

bool accept_entry(DriveScan& scan, const std::string& name, const std::string& path, Kind kind,
                  Visibility visibility) {
    const Verdict verdict = check_entry(scan, name, path, kind, visibility);
    if (verdict == Verdict::kAccepted) return true;
    say_left_for_user(scan, path, verdict);
    return false;
}

}  // namespace shell
