#include "platform/files.h"
#include "scan/launchers.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/listing.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

namespace {

// Says the commands read of the autorun.inf at path, a line each, after the
// line said of the file; or that it could not be read.
void say_commands(shell::DriveScan& scan, const std::string& path, bool read, const std::vector<Launcher>& commands) {
    if (!read) {
        scan.say(shell::format(text::kContentUnreadable, path.c_str()));
        return;
    }
    say_autorun_commands(scan, commands);
}

// True for a visible autorun.inf that is a file on the drive: the listing
// holds hidden ones only.
bool is_visible_autorun(shell::DriveScan& scan, const std::string& path) {
    const platform::EntryInfo info = platform::entry_info(path);
    if (!info.exists || (info.attributes & platform::kAttrHidden)) return false;
    return shell::examine_entry(scan, path, info, shell::Kind::kFile, shell::Visibility::kAny) ==
           shell::Verdict::kAccepted;
}

}  // namespace

void queue_autorun_listing(shell::DriveScan& scan) {
    scan.queue_listing(shell::format("dir /ah-d /b \"%c:\\%s\"  > %s", scan.letter(), "autorun.inf", kAutorunList),
                       kAutorunList);
}

std::vector<Launcher> check_autorun(shell::DriveScan& scan) {
    const char drive = scan.letter();
    scan.say(text::kStep1Heading);
    const shell::Listing listing = scan.read_listing(kAutorunList);
    if (!listing.read()) return {};
    const std::string path = shell::root_path(drive, "autorun.inf");
    std::vector<Launcher> commands;
    if (!listing.not_empty) {
        if (is_visible_autorun(scan, path)) {
            const bool read = read_autorun_commands(open_autorun(scan, path), path, drive, commands);
            scan.say(shell::format(text::kAutorunKept, path.c_str()));
            say_commands(scan, path, read, commands);
        }
    } else if (shell::accept_entry(scan, "autorun.inf", path, shell::Kind::kFile, shell::Visibility::kHidden)) {
        // One that cannot be read is taken for a guard file planted by an anti-virus tool.
        const AutorunFile file = open_autorun(scan, path);
        if (file.readable) {
            // Read before its del runs; its commands follow the removal line.
            const bool read = read_autorun_commands(file, path, drive, commands);
            scan.remove_entry("/ah /f", path);
            say_commands(scan, path, read, commands);
        } else {
            scan.say(text::kUnreadableAutorun);
        }
    }
    scan.delete_work_file(kAutorunList);
    return commands;
}

}  // namespace scan
