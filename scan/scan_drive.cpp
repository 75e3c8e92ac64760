#include <algorithm>
#include <iterator>
#include <string>

#include "platform/drives.h"
#include "platform/files.h"
#include "scan/repair.h"
#include "scan/steps.h"
#include "scan/worm_files.h"
#include "shell/drive_scan.h"
#include "shell/listing.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

const char* const kAutorunList = "file_inf.txt";
const char* const kRootProgramList = "file_exe.txt";
const char* const kFileList = "file.txt";
const char* const kCompareList = "file_cmp.txt";
const char* const kShortcutList = "file_lnk.txt";
const char* const kHiddenProgramList = "file_hid.txt";
const char* const kHiddenFileList = "file_rep.txt";

std::string folder_list(int number) { return shell::format("dir_%d.txt", number); }

namespace {

const char* const kFixedWorkFiles[] = {kAutorunList,  kRootProgramList,   kFileList,       kCompareList,
                                       kShortcutList, kHiddenProgramList, kHiddenFileList};

// True when text[at..] is one or more digits followed by end.
bool digits_then(const std::string& text, size_t at, const std::string& end) {
    size_t digits = 0;
    while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
    return digits > 0 && text.compare(at + digits, std::string::npos, end) == 0;
}

}  // namespace

bool is_work_file(const std::string& name) {
    for (const char* fixed : kFixedWorkFiles) {
        if (name == fixed) return true;
    }
    if (name.compare(0, 4, "dir_") != 0) return false;
    // dir_<n>.txt, and dir_1_<n>.txt or dir_2_<n>.txt of earlier versions.
    if (digits_then(name, 4, ".txt")) return true;
    return (name.compare(4, 2, "1_") == 0 || name.compare(4, 2, "2_") == 0) && digits_then(name, 6, ".txt");
}

std::vector<std::string> all_work_files() {
    std::vector<std::string> numbered;
    for (const std::string& name : platform::names_in_current_folder("dir_")) {
        if (is_work_file(name)) numbered.push_back(name);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> files(std::begin(kFixedWorkFiles), std::end(kFixedWorkFiles));
    files.insert(files.end(), numbered.begin(), numbered.end());
    return files;
}

namespace {

// Leftovers of an interrupted run must not contribute names. One that cannot
// be deleted (a read-only file.txt put where we work, say) would be read in
// place of a listing, so then the drive is not scanned at all.
bool clear_work_files(shell::DriveScan& scan) {
    bool cleared = true;
    for (const std::string& work_file : all_work_files()) {
        if (!scan.delete_work_file(work_file)) {
            scan.say(shell::format(text::kWorkFileStuck, work_file.c_str()));
            cleared = false;
        }
    }
    return cleared;
}

// The three waves of starts, each step in its place, then the repair or what
// it would do. When the scan stops (it has said so), the steps after it are
// skipped. Returns what the repair found. The files step 5 found started as
// code are read into prints before the repair may delete them.
WormWork run_steps(shell::DriveScan& scan, bool repair, std::vector<shell::Fingerprint>& prints) {
    // First start: the listings that no deletion can change (autorun.inf is no
    // program, and a deleted file is no folder).
    queue_autorun_listing(scan);
    queue_hidden_root_listing(scan);
    queue_hidden_folder_list(scan);
    const std::vector<Launcher> autorun = check_autorun(scan);
    if (scan.stopped()) return {};
    remove_hidden_root_executables(scan);
    if (scan.stopped()) return {};
    // Next start: steps 1 and 2 delete, then each hidden folder is listed, and
    // the root's programs, which must no longer hold what step 2 deleted.
    const HiddenFolders hidden = queue_hidden_folder_listings(scan);
    queue_root_program_listing(scan);
    clean_hidden_directories(scan, hidden);
    if (scan.stopped()) return {};
    const std::vector<std::string> lookalikes = remove_directory_lookalikes(scan, hidden);
    if (scan.stopped()) return {};
    // Last start: steps 3 and 4 delete, then step 5 lists what is left.
    const RemainingReport remaining = report_remaining_executables(scan, autorun, repair);
    if (scan.stopped()) return {};
    keep_started_code(scan, remaining, prints);
    // The evidence is weighed once the rules' deletions have run.
    const WormWork work = find_worm_work(scan, hidden, lookalikes, remaining, repair);
    if (repair) repair_drive(scan, work);
    return work;
}

// The drive's scan from its first look to its steps' end; the caller ends it.
DriveResult scan_steps(shell::DriveScan& scan, bool repair) {
    DriveResult result;
    // An empty card-reader slot, or a drive not ready: nothing to scan. The
    // serial number noted here tells another volume put in later.
    scan.note_volume(platform::look_at_volume(scan.letter(), true));
    if (!scan.volume().readable) {
        scan.say(shell::format(text::kNoMedium, scan.root().c_str()));
        return result;
    }
    result.scanned = true;
    // Every listing of a root that refuses to be listed comes out empty: the
    // drive would look clean.
    if (!scan.volume().listable) {
        scan.say(shell::format(text::kRootNotListed, scan.root().c_str()));
        return result;
    }
    scan.say(shell::format(text::kScanning, scan.root().c_str()));
    if (!clear_work_files(scan)) return result;
    std::vector<shell::Fingerprint> prints;
    const WormWork work = run_steps(scan, repair, prints);
    result.repair_would_help = !repair && (!work.shortcuts.empty() || !work.folders.empty());
    // Every deletion's look is made before the removed files are counted.
    scan.run_queue();
    result.worm_files = worm_files(scan, prints);
    return result;
}

}  // namespace

DriveResult scan_drive(const DriveRoot& root, bool repair) {
    DriveResult result;
    shell::DriveScan scan(std::string(root.text, 3));
    // What is still queued at the end runs at the scan's end, whichever way
    // its steps are left, as does the deletion of a stopped scan's work
    // files; those that a start which could not be ended still holds stay,
    // and the next drive's scan says so.
    scan.run([&] { result = scan_steps(scan, repair); });
    return result;
}

}  // namespace scan
