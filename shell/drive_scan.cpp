#include "shell/drive_scan.h"

#include <string>

#include "shell/command.h"
#include "shell/listing.h"
#include "shell/output.h"
#include "text/messages.h"

namespace shell {

namespace {

// The drive's one line for the reason it stopped.
std::string stop_line(const DriveScan& scan) {
    const char* root = scan.root.c_str();
    switch (scan.stop) {
        case Stop::kStartEnded: return format(text::kInterpreterStopped, platform::kTimeLimitSeconds, root);
        case Stop::kStartNotEnded: return format(text::kInterpreterNotStopped, platform::kTimeLimitSeconds, root);
        case Stop::kDriveGone: return format(text::kDriveGone, root);
        case Stop::kNone: break;
    }
    return std::string();
}

}  // namespace

DriveScan::~DriveScan() {
    run_queued_commands(*this);
    if (stopped(*this)) delete_made_work_files(*this);
}

bool stopped(const DriveScan& scan) { return scan.stop != Stop::kNone; }

void stop_scan(DriveScan& scan, Stop why) {
    scan.stop = why;
    scan.work_files.known_gone.clear();
    scan.removed.clear();  // those looks may have been made of a drive that went away
    say(scan, stop_line(scan));
}

Stop stop_after(const platform::Ending& ending) {
    switch (ending.how) {
        case platform::Ending::kStopped: return Stop::kStartEnded;
        case platform::Ending::kNotStopped: return Stop::kStartNotEnded;
        case platform::Ending::kEnded:
        case platform::Ending::kNotStarted: break;
    }
    return Stop::kNone;
}

bool same_drive(const DriveScan& scan) {
    const platform::Volume now = platform::look_at_volume(scan.root[0]);
    if (!now.readable) return false;
    // A number noted before that cannot be read now counts as another volume.
    return !scan.volume.has_serial || (now.has_serial && now.serial == scan.volume.serial);
}

}  // namespace shell
