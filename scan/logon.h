// The computer's logon entries, looked at once per run after the drives'
// scans: the Run and RunOnce values and the Startup folders' entries. Each
// entry's command line is split by the table the stick's shortcuts use
// (readers/command_line.h); an entry is named when what it runs as code is
// the worm found on a stick (the same bytes), lies on a removable drive, or
// is a hidden file that a script host or rundll32 runs. Nothing on the
// computer is changed.
#pragma once

#include <string>
#include <vector>

#include "readers/command_line.h"
#include "shell/fingerprint.h"

namespace scan {

// The most operands of one entry weighed, and files read in a run.
const size_t kLogonOperandsPerEntry = 16;
const size_t kLogonFileReads = 256;
// The most bytes read of a shortcut in a Startup folder.
const size_t kLogonShortcutLimit = 64 * 1024;

// One logon entry: where it is kept, its command line as shown, and what
// its command line names.
struct LogonEntry {
    std::string source;        // "HKCU\...\Run\svc", or the Startup file's path
    std::string command_line;  // the value's text, or a shortcut's target and arguments
    std::vector<readers::Operand> operands;
};

// A Run value's entry: its text split as a whole command line.
LogonEntry run_value_entry(const std::string& key, const std::string& name, const std::string& command_line);

// A Startup folder's shortcut: its target opened, then its arguments by the
// target's rule, as a shortcut on a stick.
LogonEntry startup_shortcut_entry(const std::string& path, const std::string& target,
                                  const std::vector<std::string>& targets, const std::string& arguments);

// Any other file of a Startup folder: Windows opens the file itself.
LogonEntry startup_file_entry(const std::string& path);

// The file on the computer an operand names: a whole path from a drive's
// root ("C:\x\y.vbs"), "." and ".." resolved; empty for anything else (a
// bare or relative name, a UNC or device path, a stream, a variable, a
// wildcard, a device name).
std::string logon_path(const std::string& token);

// Why an entry is named, for one file it runs as code.
struct LogonFinding {
    std::string file;                     // the file it runs
    const shell::Fingerprint* worm = nullptr;  // the stick's file of the same content
    bool removable = false;               // the file lies on a removable drive
    bool hidden = false;                  // run by a script host or rundll32, and hidden or in a hidden folder
    bool unreadable = false;              // named, but its content could not be read
};

// Reads the logon entries, weighs each against the worm files of this run's
// drives, and says those that are named, with what the user does next.
// Says nothing when none is.
void check_logon_entries(const std::vector<shell::Fingerprint>& worm_files);

}  // namespace scan
