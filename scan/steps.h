// The scan of one drive and its five steps.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "shell/drive_scan.h"
#include "shell/entry.h"
#include "shell/fingerprint.h"

namespace scan {

// One entry of the drive list: letter, ':', '\', zero, then two zero bytes.
struct DriveRoot {
    char text[6] = {};
};

// The work files, in the current directory.
extern const char* const kAutorunList;        // "file_inf.txt": step 1
extern const char* const kRootProgramList;    // "file_exe.txt": step 2
extern const char* const kFileList;           // "file.txt": the hidden folders, then step 5's .exe files
extern const char* const kCompareList;        // "file_cmp.txt": step 4
extern const char* const kShortcutList;       // "file_lnk.txt": step 5
extern const char* const kHiddenProgramList;  // "file_hid.txt": step 5
extern const char* const kHiddenFileList;     // "file_rep.txt": step 5, for the repair

// Step 3 lists each hidden folder into a work file of its own, "dir_<n>.txt",
// n from 1, since many folders are listed in one start of cmd.exe.
std::string folder_list(int number);

// True for a name that a scan may leave in the current folder when it is
// stopped: the work files above, and the dir_1.txt, dir_2.txt,
// dir_1_<n>.txt and dir_2_<n>.txt of earlier versions.
bool is_work_file(const std::string& name);

// Every work file a scan may have left in the current folder.
std::vector<std::string> all_work_files();

// What a drive's scan tells the run: whether the drive was scanned (one
// without its medium was not), and whether `nodrel.exe /repair` would have
// something to remove or show again there, and the worm's files found there.
struct DriveResult {
    bool scanned = false;
    bool repair_would_help = false;
    // The worm found there, byte for byte (scan/worm_files.h).
    std::vector<shell::Fingerprint> worm_files;
};

// Prints the drive line, clears the work files and runs the five steps in
// order, on a scan of its own; with repair, then the repair of what is
// proven to be the worm's (scan/repair.h). Each listing is queued as soon as nothing it
// depends on is still to run, so that the drive takes as few starts of
// cmd.exe as can be. When the scan stops (a start of the interpreter runs
// past its time limit, or the drive goes away or is changed), the steps after
// it are skipped, with a line that says so, and the work files are deleted.
// A drive whose root cannot be read (no medium, not ready) gets one line and
// no scan.
DriveResult scan_drive(const DriveRoot& root, bool repair);

// A command line that something on the drive has Windows run: a command of
// autorun.inf, or a shortcut's target and arguments. It is shown, and the
// files it names are looked at; it never reaches a command.
struct Launcher {
    std::string source;     // what holds it: "E:\autorun.inf", "E:\USB Drive.lnk"
    std::string key;        // autorun.inf's key ("open"); empty for a shortcut
    std::string target;     // the program a shortcut starts, as shown; empty for autorun.inf
    std::vector<std::string> targets;  // every field of a shortcut that may name its target
    std::string arguments;  // a shortcut's arguments, or autorun.inf's whole command
    std::string base;       // the folder its arguments' relative names start from: the
                            // root, or the shortcut's working directory where that is on
                            // the drive; a target's relative path starts from the
                            // shortcut's own folder, the root
};

// A file on the drive that a launcher starts: hidden or system, or in a
// hidden or system folder.
struct Started {
    size_t launcher = 0;     // its index in the launchers
    std::string path;        // its path, with long names
    bool by_target = false;  // named by a field of a shortcut's target (else by a token of its arguments)
};

// Each step takes the drive's scan (shell/drive_scan.h), which holds the
// drive's root, its queued commands and whether it has stopped.

// Step 1: deletes a hidden, readable autorun.inf in the root, and keeps a
// visible one. Shows the commands of either, and returns them for step 5.
void queue_autorun_listing(shell::DriveScan& scan);
std::vector<Launcher> check_autorun(shell::DriveScan& scan);

// Step 2: deletes hidden executables in the root, except NTDETECT.COM.
void queue_hidden_root_listing(shell::DriveScan& scan);
void remove_hidden_root_executables(shell::DriveScan& scan);

// Step 3: deletes the executables directly inside each hidden folder of the
// root. Its list of hidden folders serves step 4 too.
struct HiddenFolder {
    std::string name;
    shell::Verdict verdict = shell::Verdict::kUnexamined;  // its look before its listing
    std::string work_file;                                 // its listing, when accepted
};
struct HiddenFolders {
    bool listed = false;  // file.txt could be read
    std::vector<HiddenFolder> folders;
};
void queue_hidden_folder_list(shell::DriveScan& scan);
// Reads the list, looks at each folder and queues the listing of each one
// that passes. Says nothing: step 3's lines come with its heading.
HiddenFolders queue_hidden_folder_listings(shell::DriveScan& scan);
void clean_hidden_directories(shell::DriveScan& scan, const HiddenFolders& hidden);

// Step 4: deletes each root "X.exe" where X is a hidden folder. Its listing
// must come after step 2's deletions.
// Returns the hidden folders whose look-alike it was to delete.
void queue_root_program_listing(shell::DriveScan& scan);
std::vector<std::string> remove_directory_lookalikes(shell::DriveScan& scan, const HiddenFolders& hidden);

// Step 5: lists the .exe files still in the root, the shortcuts in the root
// (each with its target) and its hidden programs of other kinds, then the
// hidden files on the drive that autorun.inf or a shortcut starts, with a
// warning. Returns what it saw of the shortcuts; for the repair it also lists
// the hidden files of the root, in the same start.
struct RemainingReport {
    std::vector<Launcher> shortcuts;         // the root shortcuts read
    std::vector<Started> started;            // the files they start (indices into shortcuts)
    std::set<std::string> named;             // the paths said, case aside (folded)
    std::vector<std::string> hidden_files;   // for the repair: the hidden files of the root
};
RemainingReport report_remaining_executables(shell::DriveScan& scan, const std::vector<Launcher>& autorun,
                                             bool repair);

}  // namespace scan
