#include <string>
#include <unordered_set>
#include <vector>

#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/listing.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

void queue_root_program_listing(shell::DriveScan& scan) {
    shell::queue_listing(scan, shell::format("dir /b /a-d \"%c:\\*.exe\" > %s", scan.root[0], kCompareList),
                         kCompareList);
}

std::vector<std::string> remove_directory_lookalikes(shell::DriveScan& scan, const HiddenFolders& hidden) {
    const char drive = scan.root[0];
    std::vector<std::string> condemned;
    shell::say(scan, text::kStep4Heading);
    // The hidden folders the previous step listed; none if its list was unreadable.
    if (!hidden.folders.empty()) {
        const std::vector<std::string> listed = shell::read_all_names(scan, kCompareList);
        const std::unordered_set<std::string> executables(listed.begin(), listed.end());
        for (const HiddenFolder& hidden_folder : hidden.folders) {
            const std::string& folder = hidden_folder.name;
            // Folders with unusable names were already reported by the previous step.
            if (!shell::is_plain_name(folder)) continue;
            const std::string lookalike = folder + ".exe";
            if (executables.count(lookalike) == 0) continue;
            const std::string path = shell::root_path(drive, lookalike);
            // Only a real hidden folder condemns its namesake. When the folder
            // fails its check, the line names the folder: it is what was left
            // unexamined, and step 5 lists the namesake.
            const std::string folder_path = shell::root_path(drive, folder);
            const shell::Verdict verdict =
                shell::examine_entry(scan, folder_path, shell::Kind::kFolder, shell::Visibility::kHidden);
            if (verdict != shell::Verdict::kAccepted) {
                shell::say_left_for_user(scan, folder_path, verdict);
                continue;
            }
            if (shell::accept_entry(scan, lookalike, path, shell::Kind::kFile, shell::Visibility::kAny)) {
                shell::remove_entry(scan, "/f", path);
                condemned.push_back(folder);
            }
        }
    }
    shell::delete_work_file(scan, kCompareList);
    return condemned;
}

}  // namespace scan
