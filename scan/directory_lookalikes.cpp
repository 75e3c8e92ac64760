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
    scan.queue_listing(shell::format("dir /b /a-d \"%c:\\*.exe\" > %s", scan.letter(), kCompareList),
                       kCompareList);
}

std::vector<std::string> remove_directory_lookalikes(shell::DriveScan& scan, const HiddenFolders& hidden) {
    const char drive = scan.letter();
    std::vector<std::string> condemned;
    scan.say(text::kStep4Heading);
    // The hidden folders the previous step listed; none if its list was unreadable.
    if (!hidden.folders.empty()) {
        const std::vector<std::string> listed = scan.read_listing(kCompareList).names;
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
                scan.remove_entry("/f", path);
                condemned.push_back(folder);
            }
        }
    }
    scan.delete_work_file(kCompareList);
    return condemned;
}

}  // namespace scan
