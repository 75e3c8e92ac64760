#include "scan/repair.h"

#include <map>
#include <set>
#include <utility>

#include "platform/drives.h"
#include "platform/files.h"
#include "readers/command_line.h"
#include "readers/launch.h"
#include "scan/launchers.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/ascii.h"
#include "text/messages.h"

namespace scan {

namespace {

// The most operands of one shortcut weighed, and the most looks at what the
// shortcuts of a drive name: a file on the drive decides how many there are.
// What is not weighed is never code, so it is kept.
const size_t kOperandsPerShortcut = 64;
const size_t kLooksPerDrive = 1000;

// The folders the system keeps in a drive's root, never a worm's mimicry.
bool is_system_folder(const std::string& name) {
    for (const char* system : {"System Volume Information", "$RECYCLE.BIN", "RECYCLER", "RECYCLED"}) {
        if (text::equal_folded(name, system)) return true;
    }
    // FOUND.000, FOUND.001, ...: what chkdsk recovered.
    if (name.size() != 9 || !text::starts_with_folded(name, "FOUND.")) return false;
    for (size_t i = 6; i < 9; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

// The name below the root of a path of the drive's root ("E:\X" gives "X");
// empty for a deeper path.
std::string root_name(const std::string& path) {
    if (path.size() <= 3 || path.find('\\', 3) != std::string::npos) return std::string();
    return path.substr(3);
}

// The first name below the root ("E:\X\y\z" gives "X").
std::string top_name(const std::string& path) {
    if (path.size() <= 3) return std::string();
    const size_t end = path.find('\\', 3);
    return path.substr(3, end == std::string::npos ? std::string::npos : end - 3);
}

// The last name of a path.
std::string last_name(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of a root shortcut without ".lnk".
std::string shortcut_stem(const std::string& path) {
    const std::string name = root_name(path);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

bool lies_in(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && text::starts_with_folded(path, folder + "\\");
}

// The file beside a worm shortcut that it mimics: "X.ext" beside "X.lnk" or
// "X.ext.lnk".
bool mimics(const std::string& file, const std::string& stem) {
    if (text::equal_folded(file, stem)) return true;
    const size_t dot = file.rfind('.');
    return dot != std::string::npos && dot > 0 && text::equal_folded(file.substr(0, dot), stem);
}

bool known(const std::vector<std::string>& paths, const std::string& path) {
    for (const std::string& known : paths) {
        if (text::equal_folded(known, path)) return true;
    }
    return false;
}

void add(std::vector<std::string>& paths, const std::string& path) {
    if (!known(paths, path)) paths.push_back(path);
}

// True when this run's removal of path was seen: the file is gone.
bool removed_by_this_run(const shell::DriveScan& scan, const std::string& path) {
    for (const std::string& removed : scan.removed()) {
        if (text::equal_folded(removed, path)) return true;
    }
    return false;
}

// What one root shortcut was seen to do.
struct Weighed {
    bool worm = false;
    std::vector<std::string> payloads;        // hidden files it runs as code
    std::vector<std::string> opened_files;    // files it opens as data, with long names
    std::vector<std::string> opened_folders;  // folders it opens, with long names
};

class Evidence {
  public:
    Evidence(shell::DriveScan& scan, const RemainingReport& remaining) : scan_(scan), remaining_(remaining) {}

    // What the shortcut runs as code and what it opens: its target fields,
    // taken from its own folder, then its arguments by the program's table,
    // taken from its working folder.
    Weighed weigh(const Launcher& shortcut) {
        std::vector<std::pair<readers::Operand, std::string>> operands;  // with the folder each starts from
        const std::string root = scan_.root().substr(0, 3);
        for (const std::string& target : shortcut.targets) operands.push_back({{target, readers::Role::kOpened}, root});
        for (const readers::Operand& operand : readers::program_operands(shortcut.target, shortcut.arguments)) {
            operands.push_back({operand, shortcut.base});
        }
        Weighed weighed;
        const std::string stem = shortcut_stem(shortcut.source);
        for (size_t i = 0; i < operands.size() && i < kOperandsPerShortcut; ++i) {
            const readers::Role role = operands[i].first.role;
            if (role == readers::Role::kPassed) continue;  // data for a program: left as it is
            const std::string path =
                readers::resolve_on_drive(scan_.letter(), operands[i].second, operands[i].first.token);
            if (path.empty()) continue;
            if (removed_by_this_run(scan_, path)) {
                // A program the rules removed: the shortcut started the worm.
                const bool code = role == readers::Role::kCode || readers::has_program_extension(path);
                if (code && !text::equal_folded(last_name(path), stem)) weighed.worm = true;
                continue;
            }
            const Look* look = look_at_once(path);
            if (look == nullptr) continue;
            weigh_entry(*look, role, stem, weighed);
        }
        return weighed;
    }

    // A hidden root folder to show again: plain name, on the drive, no link,
    // not the system's own by its long name. One a payload lies in goes to
    // held_back, when given, else is kept hidden.
    void consider_folder(std::vector<std::string>& into, const std::string& name,
                         const std::vector<std::string>& payloads, std::vector<std::string>* held_back) {
        if (name.empty() || !shell::is_plain_name(name) || is_system_folder(name)) return;
        const std::string path = shell::root_path(scan_.letter(), name);
        if (shell::examine_entry(scan_, path, shell::Kind::kFolder, shell::Visibility::kHidden) !=
            shell::Verdict::kAccepted) {
            return;
        }
        // A short name or another case is the same entry: the never list is
        // weighed by the name the file system gives.
        const std::string long_path = shell::long_path(scan_, path);
        if (is_system_folder(last_name(long_path))) return;
        for (const std::string& payload : payloads) {
            if (lies_in(payload, path) || lies_in(payload, long_path)) {
                if (held_back != nullptr) add(*held_back, path);
                return;
            }
        }
        add(into, path);
    }

    // A hidden root file to show again: plain name, on the drive, no link,
    // no payload. One only mimicked by its name must not be one that step 5
    // named; one a worm shortcut opens was weighed as data already.
    void consider_file(WormWork& work, const std::string& name, bool opened) {
        if (name.empty() || !shell::is_plain_name(name)) return;
        const std::string path = shell::root_path(scan_.letter(), name);
        if (known(work.payloads, path)) return;
        if (!opened && remaining_.named.count(text::ascii_upper(path)) != 0) return;
        if (shell::examine_entry(scan_, path, shell::Kind::kFile, shell::Visibility::kHidden) !=
            shell::Verdict::kAccepted) {
            return;
        }
        add(work.files, path);
    }

  private:
    // A path is looked at once per drive, and at most kLooksPerDrive paths.
    const Look* look_at_once(const std::string& path) {
        const std::string key = text::ascii_upper(path);
        auto seen = looked_.find(key);
        if (seen == looked_.end()) {
            if (looked_.size() == kLooksPerDrive) return nullptr;
            seen = looked_.emplace(key, look_at(scan_, path)).first;
        }
        return &seen->second;
    }

    void weigh_entry(const Look& look, readers::Role role, const std::string& stem, Weighed& weighed) {
        if (look.folder) {
            if (role == readers::Role::kOpened) add(weighed.opened_folders, look.path);
            return;
        }
        if (!look.file) return;
        const std::string name = root_name(look.path);
        // What the shortcut is named after is what it poses as: the user's,
        // whatever it does with it; what it only opens under its own name,
        // too.
        const bool poses_as = text::equal_folded(name, stem) ||
                              (role == readers::Role::kOpened && !name.empty() && mimics(name, stem));
        const bool code = !poses_as && (role == readers::Role::kCode || readers::has_program_extension(look.path) ||
                                        look.begins_with_mz);
        if (!code) {
            if (role == readers::Role::kOpened) add(weighed.opened_files, look.path);
            return;
        }
        if (!look.hidden) return;  // a visible program: the user's
        weighed.worm = true;
        add(weighed.payloads, look.path);
    }

    shell::DriveScan& scan_;
    const RemainingReport& remaining_;
    std::map<std::string, Look> looked_;  // folded path: what its one look found
};

// The system's own attrib.exe by its full path, never found through PATH or
// the current folder; empty when the system folder's path is no plain one
// (it goes unquoted at the head of a command).
std::string system_attrib() {
    const std::string folder = platform::get_system_directory();
    if (folder.size() < 3 || !text::is_ascii_letter(folder[0]) || folder[1] != ':' || folder[2] != '\\') return "";
    for (char c : folder) {
        const bool plain = text::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == ':' || c == '\\' || c == '_' ||
                           c == '-' || c == '.';
        if (!plain) return "";
    }
    return folder + "\\attrib.exe";
}

// The line for an entry that attrib was to show again, from a look once it
// has run: shown again only where hidden and system are both clear.
std::string shown_again_line(const shell::DriveScan& scan, const std::string& path) {
    if (scan.stop_reason() == shell::Stop::kDriveGone) return shell::format(text::kShownAgainUnknown, path.c_str());
    const platform::EntryInfo info = platform::entry_info(path);
    if (!info.exists) return shell::format(text::kShownAgainUnknown, path.c_str());
    const unsigned hidden = platform::kAttrHidden | platform::kAttrSystem;
    return shell::format((info.attributes & hidden) ? text::kNotShownAgain : text::kShownAgain, path.c_str());
}

// Clears hidden and system on one entry. Windows' attrib.exe clears both at
// once and refuses to clear one alone on an entry that has both; Wine's
// applies only the last switch it is given. Both orders, one after the
// other, leave neither bit on either; each changes nothing else.
void queue_show_again(shell::DriveScan& scan, const std::string& attrib, const std::string& path) {
    const bool queued = scan.queue_command(shell::format("%s -h -s \"%s\"", attrib.c_str(), path.c_str())) &&
                        scan.queue_command(shell::format("%s -s -h \"%s\"", attrib.c_str(), path.c_str()));
    if (queued) scan.say_later([&scan, path] { return shown_again_line(scan, path); });
}

}  // namespace

WormWork find_worm_work(shell::DriveScan& scan, const HiddenFolders& hidden,
                        const std::vector<std::string>& lookalikes, const RemainingReport& remaining, bool repair) {
    WormWork work;
    Evidence evidence(scan, remaining);
    std::vector<Weighed> worms;  // what each worm shortcut was seen to do
    std::vector<std::string> stems;
    for (const Launcher& shortcut : remaining.shortcuts) {
        Weighed weighed = evidence.weigh(shortcut);
        if (!weighed.worm) continue;
        add(work.shortcuts, shortcut.source);
        for (const std::string& payload : weighed.payloads) add(work.payloads, payload);
        stems.push_back(shortcut_stem(shortcut.source));
        worms.push_back(std::move(weighed));
        // Without the repair, one piece of evidence is enough for its hint.
        if (!repair) return work;
    }
    // A look-alike that step 4 really removed: its removal line saw it gone.
    for (const std::string& folder : lookalikes) {
        if (!repair && !work.folders.empty()) return work;
        if (scan.removed().count(shell::root_path(scan.letter(), folder + ".exe")) != 0) {
            evidence.consider_folder(work.folders, folder, work.payloads, nullptr);
        }
    }
    for (size_t i = 0; i < worms.size(); ++i) {
        evidence.consider_folder(work.folders, stems[i], work.payloads, nullptr);
        // What it opens is the user's: a root file itself, else the root
        // folder that holds it.
        for (const std::string& file : worms[i].opened_files) {
            if (!root_name(file).empty()) {
                if (repair) evidence.consider_file(work, root_name(file), true);
            } else {
                evidence.consider_folder(work.folders, top_name(file), work.payloads, &work.payload_folders);
            }
        }
        for (const std::string& folder : worms[i].opened_folders) {
            evidence.consider_folder(work.folders, top_name(folder), work.payloads, &work.payload_folders);
        }
    }
    if (!repair || work.shortcuts.empty()) return work;
    // Where the worm's shortcut goes, so do the hidden and system folders it
    // moved the user's files into.
    for (const HiddenFolder& folder : hidden.folders) {
        if (folder.verdict != shell::Verdict::kAccepted) continue;
        const platform::EntryInfo info = platform::entry_info(shell::root_path(scan.letter(), folder.name));
        if (info.exists && (info.attributes & platform::kAttrSystem)) {
            evidence.consider_folder(work.system_folders, folder.name, work.payloads, nullptr);
        }
    }
    for (const std::string& file : remaining.hidden_files) {
        for (const std::string& stem : stems) {
            if (mimics(file, stem)) evidence.consider_file(work, file, false);
        }
    }
    return work;
}

void repair_drive(shell::DriveScan& scan, const WormWork& work) {
    scan.say(text::kRepairHeading);
    // The evidence was gathered on this volume: no command goes to another
    // one put in its place since.
    if (!scan.same_drive()) {
        scan.stop(shell::Stop::kDriveGone);
        return;
    }
    for (const std::string& path : work.shortcuts) scan.remove_entry("/a /f", path);
    for (const std::string& path : work.payloads) {
        // Its long names, from the file system, have not been through a
        // listing's checks: none that is no plain name reaches the command.
        if (shell::is_plain_path(path)) {
            scan.remove_entry("/a /f", path);
        } else {
            shell::say_left_for_user(scan, path, shell::Verdict::kUnsafeName);
        }
    }
    // What is shown again depends on what was seen removed.
    scan.run_queue();
    if (scan.stopped()) return;
    std::vector<std::string> shown = work.folders;
    for (const std::string& folder : work.payload_folders) {
        bool emptied = true;
        for (const std::string& payload : work.payloads) {
            if (lies_in(payload, folder) && !removed_by_this_run(scan, payload)) emptied = false;
        }
        if (emptied) add(shown, folder);
    }
    bool a_shortcut_gone = false;
    for (const std::string& path : work.shortcuts) a_shortcut_gone = a_shortcut_gone || removed_by_this_run(scan, path);
    if (a_shortcut_gone) {
        for (const std::string& folder : work.system_folders) add(shown, folder);
    }
    for (const std::string& file : work.files) add(shown, file);
    if (shown.empty()) return;
    const std::string attrib = system_attrib();
    if (attrib.empty()) {
        scan.say(shell::format(text::kAttribUnavailable, platform::get_system_directory().c_str()));
        return;
    }
    for (const std::string& path : shown) queue_show_again(scan, attrib, path);
    scan.run_queue();
}

}  // namespace scan
