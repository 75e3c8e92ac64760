/*
 * Lists the hidden files in the drive's root that match the executable patterns, then, as step 2,
 * deletes each listed name that really ends in an executable extension and passes the hidden-file
 * check. The listing must be queued before the removal reads it.
 */
#include <string>

#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/listing.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

void queue_hidden_root_listing(shell::DriveScan& scan) {
    scan.queue_listing("dir /ah-d /b " + shell::executable_patterns(scan.letter(), "") + " > " + kRootProgramList,
                       kRootProgramList);
}

void remove_hidden_root_executables(shell::DriveScan& scan) {
    const char drive = scan.letter();
    scan.say(text::kStep2Heading);
    scan.for_each_name(kRootProgramList, [&scan, drive](const std::string& name) {
        // Wildcards also match 8.3 short names: keep only real executables.
        if (!shell::has_executable_extension(name)) return;
        // The comparison is case-sensitive, so only this exact spelling is spared.
        if (name == "NTDETECT.COM") return;
        const std::string path = shell::root_path(drive, name);
        if (!shell::accept_entry(scan, name, path, shell::Kind::kFile, shell::Visibility::kHidden)) return;
        // /ah lets del select the hidden file, and /f removes it even when read-only.
        scan.remove_entry("/ah /f", path);
    });
}

}  // namespace scan
