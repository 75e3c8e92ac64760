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
    const char drive = scan.letter();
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
            scan.remove_entry(del_switches, program.path);
        } else {
            shell::say_left_for_user(scan, program.path, verdict);
        }
    }
}

// A folder's lines: its scanning line, then the removals of files that were
// not hidden, then of hidden ones.
void clean_folder(shell::DriveScan& scan, const HiddenFolder& folder) {
    const char drive = scan.letter();
    const std::string path = shell::root_path(drive, folder.name);
    if (folder.verdict != shell::Verdict::kAccepted) {
        shell::say_left_for_user(scan, path, folder.verdict);
        return;
    }
    scan.say(shell::format(text::kScanning, path.c_str()));
    const shell::Listing listing = scan.read_listing(folder.work_file);
    if (!listing.read()) return;
    // dir writes nothing for a folder it cannot read: an empty listing is
    // taken at its word only when the folder opens to us too.
    if (listing.names.empty() && !platform::folder_can_be_listed(path)) {
        scan.say(shell::format(text::kFolderNotListed, path.c_str()));
    }
    const Condemned condemned = sort_programs(scan, folder.name, listing.names);
    remove_programs(scan, condemned.plain, "/f");
    remove_programs(scan, condemned.hidden, "/ah /f");
    scan.delete_work_file(folder.work_file);
}

}  // namespace

void queue_hidden_folder_list(shell::DriveScan& scan) {
    scan.queue_listing(shell::format("dir \"%c:\\\" /ahd /b > %s", scan.letter(), kFileList), kFileList);
}

HiddenFolders queue_hidden_folder_listings(shell::DriveScan& scan) {
    const char drive = scan.letter();
    HiddenFolders hidden;
    const shell::Listing list = scan.read_listing(kFileList, true);
    scan.delete_work_file(kFileList);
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
            scan.queue_listing(shell::format("dir /b /a-d \"%c:\\%s\\*\" > %s", drive, name.c_str(),
                                             folder.work_file.c_str()),
                               folder.work_file);
        }
        hidden.folders.push_back(folder);
    }
    return hidden;
}

void clean_hidden_directories(shell::DriveScan& scan, const HiddenFolders& hidden) {
    scan.say(text::kStep3Heading);
    if (!hidden.listed) {
        scan.say(scan.unread_listing_line(kFileList));
        return;
    }
    for (const HiddenFolder& folder : hidden.folders) {
        // A scan that has stopped says nothing more.
        if (scan.stopped()) return;
        clean_folder(scan, folder);
    }
}

}  // namespace scan
