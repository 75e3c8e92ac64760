// The repair (nodrel.exe /repair): what is proven to be a shortcut worm's
// work on a drive, weighed after step 5, and its undoing. Never by kind:
// only a shortcut that runs hidden code on the stick is the worm's, and
// what it opens is the user's.
#pragma once

#include <string>
#include <vector>

#include "scan/steps.h"
#include "shell/drive_scan.h"

namespace scan {

// The worm's work on one drive, each a full path ("E:\KINGSTON.lnk").
struct WormWork {
    std::vector<std::string> shortcuts;        // root shortcuts that run a payload as code
    std::vector<std::string> payloads;         // hidden files they run as code, still there
    std::vector<std::string> folders;          // hidden root folders they mimic or open
    std::vector<std::string> payload_folders;  // ... that hold a payload: shown once it is seen gone
    std::vector<std::string> system_folders;   // hidden and system root folders: shown once a
                                               // worm shortcut's removal is seen
    std::vector<std::string> files;            // hidden root files they mimic or open
};

// Weighs the evidence that steps 1 to 5 gathered, by position only
// (readers/command_line.h):
// - a payload is a file on the drive that a root shortcut runs as code (its
//   target, or a kOpened operand, when the file is a program or script; a
//   kCode operand always) and that is hidden or lies in a hidden folder (the
//   system bit alone hides nothing); never the file the shortcut is named
//   after (X.ext for X.ext.lnk), nor, when only opened, X.ext beside X.lnk:
//   that is what it poses as, the user's;
// - a worm shortcut is a root shortcut that runs a payload as code, or runs
//   as code a file that steps 1 to 4 removed (seen gone);
// - what a worm shortcut opens as data is the user's: a hidden root folder or
//   file it opens is shown again, and for an entry below the root, the root
//   folder that holds it; data it hands to a program is left as it is;
// - a mimicked folder is also a hidden root folder X whose X.exe step 4
//   removed, or that a worm shortcut's name (X.lnk) names; and, with the
//   repair on a drive where a worm shortcut's removal is seen, every root
//   folder both hidden and system. Never the system's own folders (by the
//   long name the file system gives), one a payload lies in (unless a worm
//   shortcut opens it, once its payloads are seen gone), or a link;
// - a mimicked file (repair only) is also a hidden root file X.ext beside a
//   worm shortcut X.lnk or X.ext.lnk; never a payload or a file step 5 named.
// Without the repair it stops at its first piece of evidence.
WormWork find_worm_work(shell::DriveScan& scan, const HiddenFolders& hidden,
                        const std::vector<std::string>& lookalikes, const RemainingReport& remaining, bool repair);

// Deletes the worm shortcuts and payloads, then, once their removals have
// been looked at, clears hidden and system on what is to be shown again;
// reports each as it really ended, under the section's heading.
void repair_drive(shell::DriveScan& scan, const WormWork& work);

}  // namespace scan
