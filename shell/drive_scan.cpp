#include "shell/drive_scan.h"

#include "shell/output.h"
#include "text/messages.h"

namespace shell {

bool stopped(const DriveScan& scan) { return scan.stop != Stop::kNone; }

void stop_scan(DriveScan& scan, Stop why) {
    scan.stop = why;
    scan.work_files.known_gone.clear();
    const char* line = why == Stop::kStartEnded ? text::kInterpreterStopped : text::kInterpreterNotStopped;
    say(scan, format(line, platform::kTimeLimitSeconds, scan.root.c_str()));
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

}  // namespace shell
