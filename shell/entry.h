// The look at an entry itself before the program touches it. A listing's line
// is only what the interpreter wrote; the entry at the exact path must be what
// the listing selected, or it is left alone.
#pragma once

#include <string>

#include "platform/files.h"
#include "shell/drive_scan.h"

namespace shell {

enum class Kind { kFile, kFolder };

// The attributes a listing selected: hidden (the /ah listings), neither hidden
// nor system (the plain /b listing of a folder), or either.
enum class Visibility { kHidden, kPlain, kAny };

// The path of an entry on the scan's drive with its long names, as its
// final path gives them ("E:\~$WQCL.FAT32" for "E:\~$WQCL~1.FAT"); path
// itself where the final path is not known or lies elsewhere.
std::string long_path(DriveScan& scan, const std::string& path);

// What the look at an entry found: it may be touched, or why it is left for
// the user to check.
enum class Verdict {
    kAccepted,
    kUnsafeName,      // the name is not a plain one (names.h)
    kLeadsElsewhere,  // a link or junction, or it lies off the drive
    kUnexamined,      // gone, changed since the listing, or out of reach (a path too long)
};

// The entry at path, on the scan's drive, must exist, be no reparse point (a
// link or junction leads elsewhere), be of that kind, have that visibility,
// and stay on the drive: with every link and junction on the way followed,
// it lies below the final path of the drive's root, which the scan looks up
// once. Where Windows cannot tell final paths (XP), every entry stays on it.
Verdict examine_entry(DriveScan& scan, const std::string& path, Kind kind, Visibility visibility);

// examine_entry on what a look at the entry (platform::entry_info) just found,
// for a caller that chose by those attributes already.
Verdict examine_entry(DriveScan& scan, const std::string& path, const platform::EntryInfo& info, Kind kind,
                      Visibility visibility);

// The checks that come before a name off a listing is touched: the name is a
// plain one (names.h), then the entry at path is examined.
Verdict check_entry(DriveScan& scan, const std::string& name, const std::string& path, Kind kind,
                    Visibility visibility);

// Says that path was left for the user to check, and why.
void say_left_for_user(DriveScan& scan, const std::string& path, Verdict why);

// check_entry; when it fails, says so (say_left_for_user) and returns false.
bool accept_entry(DriveScan& scan, const std::string& name, const std::string& path, Kind kind,
                  Visibility visibility);

}  // namespace shell
