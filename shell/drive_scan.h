// One drive's scan: what the program holds while it scans one drive. The
// scan of a drive makes one and hands it to each step; the next drive gets a
// new one, so nothing of a drive is carried over or reset by hand. The run's
// own state (the streams of the account) is no part of it.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/interpreter.h"
#include "shell/fingerprint.h"

namespace shell {

// One start of the interpreter still to run: its commands and the UTF-16
// units they take.
struct Start {
    std::vector<std::string> commands;
    size_t units = 0;
};

// What the scan knows of its work files.
struct WorkFiles {
    std::set<std::string> pending;               // queued commands are to write them
    std::vector<std::string> deleted_after_run;  // to delete once those have run
    std::set<std::string> stuck;                 // an old copy could not be deleted before their listing
    std::set<std::string> known_gone;            // deleted by us, and not written since
    std::set<std::string> made;                  // every one a queued command was to write
};

// The final path of the drive's root, looked up once, when first needed.
struct RootFinal {
    bool looked_up = false;
    platform::FinalPath found = platform::FinalPath::kFailed;
    std::string path;
};

// Why a drive's scan stopped before its end; the rest of the drive is then
// skipped.
enum class Stop {
    kNone,           // it has not: the scan goes on
    kStartEnded,     // a start ran past its time limit, and was ended
    kStartNotEnded,  // a start ran past its time limit and could not be ended: it may still act
    kDriveGone,      // after a start the drive was gone, or another volume was in it
};

struct DriveScan {
    explicit DriveScan(const std::string& root_path) : root(root_path) {}
    // The scan's one end, whichever way it is left: the commands still
    // queued run, every held line is written, and a scan that stopped deletes
    // the work files it had made.
    ~DriveScan();
    DriveScan(const DriveScan&) = delete;
    DriveScan& operator=(const DriveScan&) = delete;

    std::string root;                                 // "E:\"
    platform::Volume volume;                          // the drive as it was before its scan, where looked at
    std::vector<Start> queued;                        // commands waiting for a result to be needed
    WorkFiles work_files;
    std::vector<std::function<std::string()>> held;  // lines waiting for the queued commands
    std::set<std::string> removed;                    // paths whose removal a look confirmed
    std::vector<Fingerprint> condemned;               // the files queued for deletion, read before their del
    RootFinal root_final;
    Stop stop = Stop::kNone;
};

// True once the scan has stopped: nothing more is queued, no listing is read,
// and the steps after it are skipped.
bool stopped(const DriveScan& scan);

// Stops the scan for that reason: says the drive's one line (behind the lines
// held so far), and forgets which work files are gone, as the start may have
// left any of them.
void stop_scan(DriveScan& scan, Stop why);

// How a start's ending stops the scan: kNone when it ended by itself or could
// not be started (then nothing ran, and the reports say what is there).
Stop stop_after(const platform::Ending& ending);

// True when the drive is still the one the scan began on: its root can be
// read, and its serial number is the one noted before the scan (where one
// was).
bool same_drive(const DriveScan& scan);

}  // namespace shell
