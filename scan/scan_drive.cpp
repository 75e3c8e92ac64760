#include <string>

#include "platform/interpreter.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/listing.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

const char* const kFileList = "file.txt";
const char* const kCompareList = "file_cmp.txt";
const char* const kVisibleList = "dir_1.txt";
const char* const kHiddenList = "dir_2.txt";

std::string visible_list(int slot) { return shell::format("dir_1_%d.txt", slot); }
std::string hidden_list(int slot) { return shell::format("dir_2_%d.txt", slot); }

std::vector<std::string> all_work_files() {
    std::vector<std::string> files = {kFileList, kCompareList, kVisibleList, kHiddenList};
    for (int slot = 1; slot <= kFolderSlots; ++slot) {
        files.push_back(visible_list(slot));
        files.push_back(hidden_list(slot));
    }
    return files;
}

namespace {

// A start of the interpreter ran past its time limit: says so, naming the
// drive, and deletes the work files, as after any drive. Those the start still
// holds (it could not be ended) stay; the next drive's scan says so.
void end_stopped_drive(const DriveRoot& root, platform::Ending ending) {
    const char* line = ending == platform::Ending::kStopped ? text::kInterpreterStopped : text::kInterpreterNotStopped;
    shell::say(shell::format(line, platform::kTimeLimitSeconds, std::string(root.text, 3).c_str()));
    shell::forget_work_files();
    for (const std::string& work_file : all_work_files()) shell::delete_work_file(work_file);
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
    // A start that runs past its time limit ends the drive's scan: the steps
    // after it are skipped.
    for (void (*step)(const DriveRoot&) : {check_autorun, remove_hidden_root_executables, clean_hidden_directories,
                                           remove_directory_lookalikes, report_remaining_executables}) {
        step(root);
        const platform::Ending ending = shell::start_past_limit();
        if (ending != platform::Ending::kEnded) {
            end_stopped_drive(root, ending);
            shell::forget_start_past_limit();
            return;
        }
    }
}

}  // namespace scan
