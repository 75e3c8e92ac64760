#include <string>
#include <vector>

#include "platform/files.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/listing.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"

namespace scan {

namespace {

// A program of a hidden folder, with what the look at it found.
struct Program {
    std::string path;
    platform::EntryInfo info;
};

// The programs of one hidden folder that its rules condemn, in the order of
// its listing: those neither hidden nor system, and the hidden ones.
struct Condemned {
    std::vector<Program> plain;
    std::vector<Program> hidden;
};

// Sorts the listed programs of a folder by their own attributes, from one
// look at each. A name that is not plain is never looked up, and one that
// cannot be looked at is left; both are said at once. A system file that is
// not hidden is left alone.
Condemned sort_programs(shell::DriveScan& scan, const std::string& folder, const std::vector<std::string>& names) {
    const char drive = scan.root[0];
    Condemned condemned;
    for (const std::string& name : names) {
        // Files only, and only names that really end so (no 8.3 short name).
        if (!shell::has_executable_extension(name)) continue;
        const std::string path = shell::folder_path(drive, folder, name);
        if (!shell::is_plain_name(name)) {
            shell::say_left_for_user(scan, path, shell::Verdict::kUnsafeName);
            continue;
        }
        const Program program{path, platform::entry_info(path)};
        if (!program.info.exists) {
            shell::say_left_for_user(scan, path, shell::Verdict::kUnexamined);
        } else if (program.info.attributes & platform::kAttrHidden) {
            condemned.hidden.push_back(program);
        } else if ((program.info.attributes & platform::kAttrSystem) == 0) {
            condemned.plain.push_back(program);
        }
    }
    return condemned;
}

// Deletes each program that passes the rest of its check (a file that is no
// link and lies on the drive; its attributes chose the del), or says why it
// is left.
void remove_programs(shell::DriveScan& scan, const std::vector<Program>& programs, const char* del_switches) {
    for (const Program& program : programs) {
        const shell::Verdict verdict =
            shell::examine_entry(scan, program.path, program.info, shell::Kind::kFile, shell::Visibility::kAny);
        if (verdict == shell::Verdict::kAccepted) {
            shell::remove_entry(scan, del_switches, program.path);
        } else {
            shell::say_left_for_user(scan, program.path, verdict);
        }
    }
}

// A folder's lines: its scanning line, then the removals of files that were
// not hidden, then of hidden ones.
void clean_folder(shell::DriveScan& scan, const HiddenFolder& folder) {
    const char drive = scan.root[0];
    const std::string path = shell::root_path(drive, folder.name);
    if (folder.verdict != shell::Verdict::kAccepted) {
        shell::say_left_for_user(scan, path, folder.verdict);
        return;
    }
    shell::say(scan, shell::format(text::kScanning, path.c_str()));
    const shell::Listing listing = shell::open_listing(scan, folder.work_file);
    if (!listing.read()) return;
    // dir writes nothing for a folder it cannot read: an empty listing is
    // taken at its word only when the folder opens to us too.
    if (listing.names.empty() && !platform::folder_can_be_listed(path)) {
        shell::say(scan, shell::format(text::kFolderNotListed, path.c_str()));
    }
    const Condemned condemned = sort_programs(scan, folder.name, listing.names);
    remove_programs(scan, condemned.plain, "/f");
    remove_programs(scan, condemned.hidden, "/ah /f");
    shell::delete_work_file(scan, folder.work_file);
}

}  // namespace

void queue_hidden_folder_list(shell::DriveScan& scan) {
    shell::queue_listing(scan, shell::format("dir \"%c:\\\" /ahd /b > %s", scan.root[0], kFileList), kFileList);
}

HiddenFolders queue_hidden_folder_listings(shell::DriveScan& scan) {
    const char drive = scan.root[0];
    HiddenFolders hidden;
    const shell::Listing list = shell::open_listing(scan, kFileList, true);
    shell::delete_work_file(scan, kFileList);
    hidden.listed = list.read();
    int number = 0;
    for (const std::string& name : list.names) {
        HiddenFolder folder;
        folder.name = name;
        folder.verdict = shell::check_entry(scan, name, shell::root_path(drive, name), shell::Kind::kFolder,
                                            shell::Visibility::kHidden);
        if (folder.verdict == shell::Verdict::kAccepted) {
            // All files directly inside it; the program picks the programs.
            folder.work_file = folder_list(++number);
            shell::queue_listing(scan,
                                 shell::format("dir /b /a-d \"%c:\\%s\\*\" > %s", drive, name.c_str(),
                                               folder.work_file.c_str()),
                                 folder.work_file);
        }
        hidden.folders.push_back(folder);
    }
    return hidden;
}

void clean_hidden_directories(shell::DriveScan& scan, const HiddenFolders& hidden) {
    shell::say(scan, text::kStep3Heading);
    if (!hidden.listed) {
        shell::say(scan, shell::unread_listing_line(scan, kFileList));
        return;
    }
    for (const HiddenFolder& folder : hidden.folders) {
        // A scan that has stopped says nothing more.
        if (shell::stopped(scan)) return;
        clean_folder(scan, folder);
    }
}

}  // namespace scan
