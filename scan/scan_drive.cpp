#include <algorithm>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/interpreter.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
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

std::string folder_list(int number) { return shell::format("dir_%d.txt", number); }

namespace {

const char* const kFixedWorkFiles[] = {kAutorunList,  kRootProgramList, kFileList,
                                       kCompareList, kShortcutList,    kHiddenProgramList};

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

// True when a start of the interpreter ran past its time limit on this drive.
// Then says so, naming the drive, and deletes the work files, as after any
// drive. Those the start still holds (it could not be ended) stay; the next
// drive's scan says so.
bool drive_stopped(const DriveRoot& root) {
    const platform::Ending ending = shell::start_past_limit();
    if (ending == platform::Ending::kEnded) return false;
    const char* line = ending == platform::Ending::kStopped ? text::kInterpreterStopped : text::kInterpreterNotStopped;
    shell::say(shell::format(line, platform::kTimeLimitSeconds, std::string(root.text, 3).c_str()));
    shell::forget_work_files();
    for (const std::string& work_file : all_work_files()) shell::delete_work_file(work_file);
    shell::forget_start_past_limit();
    return true;
}

}  // namespace

void scan_drive(const DriveRoot& root) {
    shell::forget_drive_roots();
    shell::forget_start_past_limit();
    shell::say(shell::format(text::kScanning, std::string(root.text, 3).c_str()));
    // Leftovers of an interrupted run must not contribute names. One that cannot
    // be deleted (a read-only file.txt put where we work, say) would be read in
    // place of a listing, so then the drive is not scanned at all.
    bool cleared = true;
    shell::forget_work_files();
    for (const std::string& work_file : all_work_files()) {
        if (!shell::delete_work_file(work_file)) {
            shell::say(shell::format(text::kWorkFileStuck, work_file.c_str()));
            cleared = false;
        }
    }
    if (!cleared) return;
    // First start: the listings that no deletion can change (autorun.inf is no
    // program, and a deleted file is no folder).
    queue_autorun_listing(root);
    queue_hidden_root_listing(root);
    queue_hidden_folder_list(root);
    // A start that runs past its time limit ends the drive's scan: the steps
    // after it are skipped.
    const std::vector<Launcher> autorun = check_autorun(root);
    if (drive_stopped(root)) return;
    remove_hidden_root_executables(root);
    if (drive_stopped(root)) return;
    // Next start: steps 1 and 2 delete, then each hidden folder is listed, and
    // the root's programs, which must no longer hold what step 2 deleted.
    const HiddenFolders hidden = queue_hidden_folder_listings(root);
    queue_root_program_listing(root);
    clean_hidden_directories(root, hidden);
    if (drive_stopped(root)) return;
    remove_directory_lookalikes(root, hidden);
    if (drive_stopped(root)) return;
    // Last start: steps 3 and 4 delete, then step 5 lists what is left.
    report_remaining_executables(root, autorun);
    drive_stopped(root);
}

}  // namespace scan
