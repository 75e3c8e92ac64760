#include <set>
#include <string>
#include <vector>

#include "scan/launchers.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/listing.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

namespace {

// Kinds of program that Windows runs or loads, besides the executables of the
// earlier steps: what a worm hides in the root beside its shortcut.
const char* const kOtherProgramExtensions[] = {".scr", ".pif", ".vbs", ".vbe", ".js",  ".jse", ".wsf",
                                               ".wsh", ".hta", ".ps1", ".cpl", ".msi", ".jar", ".dll"};

bool has_other_program_extension(const std::string& name) {
    for (const char* ext : kOtherProgramExtensions) {
        if (shell::has_extension(name, ext)) return true;
    }
    return false;
}

std::string other_program_patterns(char drive) {
    std::string patterns;
    for (const char* ext : kOtherProgramExtensions) patterns += shell::format(" \"%c:\\*%s\"", drive, ext);
    return patterns;
}

// A listing of step 5 and the names of it worth a "found" line: those that
// really end as wanted (a wildcard also matches 8.3 short names).
struct Suspects {
    const char* work_file;
    bool (*wanted)(const std::string& name);
    bool shortcuts;       // each found is read, and its target said
    const char* listed;   // what the listing holds, for its line when it has too many: "%c:\*.exe"
};

bool is_exe_file(const std::string& name) { return shell::has_extension(name, ".exe"); }
bool is_shortcut(const std::string& name) { return shell::has_extension(name, ".lnk"); }

}  // namespace

RemainingReport report_remaining_executables(shell::DriveScan& scan, const std::vector<Launcher>& autorun,
                                             bool repair) {
    const char drive = scan.letter();
    RemainingReport report;
    scan.say(text::kStep5Heading);
    // All the listings go in one start: nothing is deleted between them.
    scan.queue_listing(shell::format("dir /b /a-d \"%c:\\*.exe\" > %s", drive, kFileList), kFileList);
    scan.queue_listing(shell::format("dir /b /a-d \"%c:\\*.lnk\" > %s", drive, kShortcutList), kShortcutList);
    scan.queue_listing("dir /ah-d /b" + other_program_patterns(drive) + " > " + kHiddenProgramList,
                       kHiddenProgramList);
    if (repair) {
        scan.queue_listing(shell::format("dir /ah-d /b \"%c:\\*\" > %s", drive, kHiddenFileList),
                           kHiddenFileList);
    }
    const Suspects suspects[] = {
        {kFileList, is_exe_file, false, "%c:\\*.exe"},
        {kShortcutList, is_shortcut, true, "%c:\\*.lnk"},
        {kHiddenProgramList, has_other_program_extension, false, "%c:\\ 的隱藏程式"}};
    std::set<std::string>& named = report.named;
    std::vector<Launcher> launchers = autorun;
    for (const Suspects& list : suspects) {
        // Each list stands on its own: one that cannot be read has its one
        // line, and the others are read all the same.
        const shell::Listing listing = scan.read_listing(list.work_file);
        for (const std::string& name : listing.names) {
            if (!list.wanted(name)) continue;
            const std::string path = shell::root_path(drive, name);
            if (!scan.may_say_for(shell::format(list.listed, drive), text::kListTooLong)) continue;
            scan.say(shell::format(text::kFound, path.c_str()));
            named.insert(folded(path));
            if (list.shortcuts) describe_shortcut(scan, name, launchers);
        }
        scan.delete_work_file(list.work_file);
    }
    if (repair) {
        // Read quietly: without it the repair shows no file again.
        report.hidden_files = scan.read_listing(kHiddenFileList, true).names;
        scan.delete_work_file(kHiddenFileList);
    }
    // A drive that went away or changed is not looked at again.
    if (scan.stopped()) return report;
    // Looked at once every deletion has run: a file deleted is not named.
    for (Started& file : report_started_files(scan, launchers, named)) {
        if (file.launcher < autorun.size()) continue;
        file.launcher -= autorun.size();
        report.started.push_back(file);
    }
    report.shortcuts.assign(launchers.begin() + static_cast<std::ptrdiff_t>(autorun.size()), launchers.end());
    if (!named.empty()) {
        scan.say(text::kWarning1);
        scan.say(text::kWarning2);
        scan.say(text::kWarning3);
    }
    return report;
}

}  // namespace scan
