// The repair (nodrel.exe /repair): what is proven to be a shortcut worm's
// work on a drive, weighed after step 5, and its undoing. Never by kind:
// only a shortcut that starts code hidden on the stick is the worm's.
#pragma once

#include <string>
#include <vector>

#include "scan/steps.h"
#include "shell/drive_scan.h"

namespace scan {

// The programs that run code from a file named in their arguments.
bool runs_code_from_a_file(const std::string& target);

// The worm's work on one drive, each a full path ("E:\KINGSTON.lnk").
struct WormWork {
    std::vector<std::string> shortcuts;  // root shortcuts that start at least one payload
    std::vector<std::string> payloads;   // hidden files they start as code
    std::vector<std::string> folders;    // hidden root folders they mimic
    std::vector<std::string> files;      // hidden root files they mimic (weighed only for the repair)
};

// Weighs the evidence that steps 3 to 5 gathered:
// - a payload is a file on the drive, hidden or in a hidden folder, that a
//   root shortcut starts as code: its target is the file and the file begins
//   with "MZ", or the file is an argument of a program that runs code from a
//   file (runs_code_from_a_file); never the file the shortcut is named after
//   (X.ext for X.ext.lnk), which it poses as;
// - a worm shortcut is a root shortcut that starts a payload;
// - a mimicked folder is a hidden root folder X whose X.exe step 4 removed,
//   or that a worm shortcut's name (X.lnk) or command line names; and, when
//   there is a worm shortcut to remove, every root folder both hidden and
//   system. Never the system's own folders, one a payload lies in, or a link;
// - a mimicked file (repair only) is a hidden root file X.ext beside a worm
//   shortcut X.lnk or X.ext.lnk, itself no payload and not named by step 5.
WormWork find_worm_work(shell::DriveScan& scan, const HiddenFolders& hidden,
                        const std::vector<std::string>& lookalikes, const RemainingReport& remaining, bool repair);

// Deletes the worm shortcuts and payloads and clears hidden and system on
// the mimicked folders and files, through the interpreter in one start, and
// reports each as it really ended, under the section's heading.
void repair_drive(shell::DriveScan& scan, const WormWork& work);

}  // namespace scan
