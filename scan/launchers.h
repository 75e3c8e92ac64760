// What autorun.inf and the root's shortcuts have Windows run, read by the
// program itself (never through a command), and the files on the drive that
// they start. Only shown: nothing read here reaches a command.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "scan/steps.h"

namespace scan {

// The most bytes read of a shortcut and of an autorun.inf.
const size_t kShortcutLimit = 64 * 1024;
const size_t kAutorunLimit = 1024 * 1024;

// The autorun.inf at path, opened through the door (a file already
// checked): whether it may be read, and its bytes when it was read whole.
struct AutorunFile {
    bool readable = false;
    bool read = false;
    std::string bytes;
};
AutorunFile open_autorun(shell::DriveScan& scan, const std::string& path);

// The commands of an autorun.inf read whole (the file at path); says
// nothing. False when it was not read.
bool read_autorun_commands(const AutorunFile& file, const std::string& path, char drive,
                           std::vector<Launcher>& commands);

// Says autorun.inf's commands, a line each.
void say_autorun_commands(shell::DriveScan& scan, const std::vector<Launcher>& commands);

// After a shortcut's "found" line: checks the entry, reads it and says its
// target and arguments, or that it could not be read. Adds what it starts.
void describe_shortcut(shell::DriveScan& scan, const std::string& name, std::vector<Launcher>& launchers);

// Says "found" for each file on the drive that a launcher starts and that is
// hidden or system, or lies in a hidden or system folder; once each, and not
// for the paths in `named` (case aside), which it adds to. Returns every such
// file of every launcher, those named before included.
std::vector<Started> report_started_files(shell::DriveScan& scan, const std::vector<Launcher>& launchers,
                                          std::set<std::string>& named);

// The text a "found" path is kept under in `named`: ASCII letters in upper case.
std::string folded(const std::string& path);

// What a look at a path that a launcher names found, through the drive's
// door (shell/door.h): opened once, folder by folder, never through a link,
// junction or mount point, and only when it lies on the drive.
struct Look {
    bool file = false;
    bool folder = false;
    bool hidden = false;            // the hidden bit on it or on a folder it lies in
    bool hidden_or_system = false;  // either bit on it or on a folder it lies in
    bool begins_with_mz = false;    // a file whose first bytes are "MZ": a program
    std::string path;               // with long names, as the file system gives them
};
Look look_at(shell::DriveScan& scan, const std::string& path);

}  // namespace scan
