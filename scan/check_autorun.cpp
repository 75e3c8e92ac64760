#include "platform/files.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/listing.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

void queue_autorun_listing(shell::DriveScan& scan) {
    shell::queue_listing(scan,
                         shell::format("dir /ah-d /b \"%c:\\%s\"  > %s", scan.root[0], "autorun.inf", kAutorunList),
                         kAutorunList);
}

void check_autorun(shell::DriveScan& scan) {
    const char drive = scan.root[0];
    shell::say(scan, text::kStep1Heading);
    const shell::Listing listing = shell::open_listing(scan, kAutorunList);
    if (!listing.opened) return;
    const std::string path = shell::root_path(drive, "autorun.inf");
    if (listing.not_empty &&
        shell::accept_entry(scan, "autorun.inf", path, shell::Kind::kFile, shell::Visibility::kHidden)) {
        // One that cannot be read is taken for a guard file planted by an anti-virus tool.
        if (platform::file_readable(path)) {
            shell::remove_entry(scan, "/ah /f", path);
        } else {
            shell::say(scan, text::kUnreadableAutorun);
        }
    }
    shell::delete_work_file(scan, kAutorunList);
}

}  // namespace scan
