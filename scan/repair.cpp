#include "scan/repair.h"

#include <set>

#include "platform/drives.h"
#include "platform/files.h"
#include "readers/launch.h"
#include "shell/command.h"
#include "shell/entry.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/ascii.h"
#include "text/messages.h"

namespace scan {

namespace {

const char* const kCodeRunners[] = {"rundll32", "regsvr32", "wscript", "cscript", "mshta",
                                    "cmd",      "powershell", "java",  "javaw"};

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

bool begins_with_mz(const std::string& path) {
    std::string start;
    return platform::read_file_start(path, 2, start) && start == "MZ";
}

// The name below the root of a path of the drive's root ("E:\X" gives "X");
// empty for a deeper path.
std::string root_name(const std::string& path) {
    if (path.size() <= 3 || path.find('\\', 3) != std::string::npos) return std::string();
    return path.substr(3);
}

// The name of a root shortcut without ".lnk".
std::string shortcut_stem(const std::string& path) {
    const std::string name = root_name(path);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

bool lies_in(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && text::starts_with_folded(path, folder + "\\");
}

class Evidence {
  public:
    Evidence(shell::DriveScan& scan, const RemainingReport& remaining) : scan_(scan), remaining_(remaining) {}

    void find_payloads(WormWork& work) {
        std::vector<bool> worm(remaining_.shortcuts.size(), false);
        for (const Started& file : remaining_.started) {
            const Launcher& shortcut = remaining_.shortcuts[file.launcher];
            // The file a shortcut is named after (X.ext for X.ext.lnk) is what
            // it poses as: the user's, whatever the shortcut does with it.
            if (text::equal_folded(root_name(file.path), shortcut_stem(shortcut.source))) continue;
            const bool code = file.by_target ? begins_with_mz(file.path) : runs_code_from_a_file(shortcut.target);
            if (!code) continue;
            worm[file.launcher] = true;
            add(work.payloads, file.path);
        }
        for (size_t i = 0; i < worm.size(); ++i) {
            if (worm[i]) add(work.shortcuts, remaining_.shortcuts[i].source);
        }
    }

    // A hidden root folder that may be shown again: plain name, no system
    // folder, no link, on the drive, and no payload in it.
    void consider_folder(WormWork& work, const std::string& name) {
        if (name.empty() || !shell::is_plain_name(name) || is_system_folder(name)) return;
        const std::string path = shell::root_path(scan_.root[0], name);
        for (const std::string& payload : work.payloads) {
            if (lies_in(payload, path)) return;
        }
        if (shell::examine_entry(scan_, path, shell::Kind::kFolder, shell::Visibility::kHidden) !=
            shell::Verdict::kAccepted) {
            return;
        }
        add(work.folders, path);
    }

    // The root folders a worm shortcut's name and command line name.
    void consider_named_folders(WormWork& work, const Launcher& shortcut) {
        consider_folder(work, shortcut_stem(shortcut.source));
        std::vector<std::string> tokens = shortcut.targets;
        for (const std::string& token : readers::path_tokens(shortcut.arguments)) tokens.push_back(token);
        for (const std::string& token : tokens) {
            consider_folder(work, root_name(readers::resolve_on_drive(scan_.root[0], shortcut.base, token)));
        }
    }

    void consider_file(WormWork& work, const std::string& name) {
        if (!shell::is_plain_name(name)) return;
        const std::string path = shell::root_path(scan_.root[0], name);
        if (remaining_.named.count(text::ascii_upper(path)) != 0 || known(work.payloads, path)) return;
        if (shell::examine_entry(scan_, path, shell::Kind::kFile, shell::Visibility::kHidden) !=
            shell::Verdict::kAccepted) {
            return;
        }
        add(work.files, path);
    }

    const Launcher* shortcut_at(const std::string& path) const {
        for (const Launcher& shortcut : remaining_.shortcuts) {
            if (text::equal_folded(shortcut.source, path)) return &shortcut;
        }
        return nullptr;
    }

  private:
    static bool known(const std::vector<std::string>& paths, const std::string& path) {
        for (const std::string& known : paths) {
            if (text::equal_folded(known, path)) return true;
        }
        return false;
    }
    static void add(std::vector<std::string>& paths, const std::string& path) {
        if (!known(paths, path)) paths.push_back(path);
    }

    shell::DriveScan& scan_;
    const RemainingReport& remaining_;
};

// The file beside a worm shortcut that it mimics: "X.ext" beside "X.lnk" or
// "X.ext.lnk".
bool mimics(const std::string& file, const std::string& stem) {
    if (text::equal_folded(file, stem)) return true;
    const size_t dot = file.rfind('.');
    return dot != std::string::npos && dot > 0 && text::equal_folded(file.substr(0, dot), stem);
}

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
    if (scan.stop == shell::Stop::kDriveGone) return shell::format(text::kShownAgainUnknown, path.c_str());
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
    const bool queued = shell::queue_command(scan, shell::format("%s -h -s \"%s\"", attrib.c_str(), path.c_str())) &&
                        shell::queue_command(scan, shell::format("%s -s -h \"%s\"", attrib.c_str(), path.c_str()));
    if (queued) shell::say_later(scan, [&scan, path] { return shown_again_line(scan, path); });
}

}  // namespace

bool runs_code_from_a_file(const std::string& target) {
    const size_t slash = target.find_last_of("\\/");
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > 4 && text::equal_folded(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
    for (const char* runner : kCodeRunners) {
        if (text::equal_folded(name, runner)) return true;
    }
    return false;
}

WormWork find_worm_work(shell::DriveScan& scan, const HiddenFolders& hidden,
                        const std::vector<std::string>& lookalikes, const RemainingReport& remaining, bool repair) {
    WormWork work;
    Evidence evidence(scan, remaining);
    evidence.find_payloads(work);
    // Without the repair, one piece of evidence is enough for its hint.
    if (!repair && !work.shortcuts.empty()) return work;
    // A look-alike that step 4 really removed: its removal line saw it gone.
    for (const std::string& folder : lookalikes) {
        if (!repair && !work.folders.empty()) return work;
        if (scan.removed.count(shell::root_path(scan.root[0], folder + ".exe")) != 0) {
            evidence.consider_folder(work, folder);
        }
    }
    for (const std::string& path : work.shortcuts) evidence.consider_named_folders(work, *evidence.shortcut_at(path));
    if (!repair || work.shortcuts.empty()) return work;
    // Where the worm's shortcut goes, so do the hidden and system folders it
    // moved the user's files into.
    for (const HiddenFolder& folder : hidden.folders) {
        if (folder.verdict != shell::Verdict::kAccepted) continue;
        const platform::EntryInfo info = platform::entry_info(shell::root_path(scan.root[0], folder.name));
        if (info.exists && (info.attributes & platform::kAttrSystem)) evidence.consider_folder(work, folder.name);
    }
    for (const std::string& file : remaining.hidden_files) {
        for (const std::string& path : work.shortcuts) {
            if (mimics(file, shortcut_stem(path))) evidence.consider_file(work, file);
        }
    }
    return work;
}

void repair_drive(shell::DriveScan& scan, const WormWork& work) {
    shell::say(scan, text::kRepairHeading);
    // The evidence was gathered on this volume: no command goes to another
    // one put in its place since.
    if (!shell::same_drive(scan)) {
        shell::stop_scan(scan, shell::Stop::kDriveGone);
        return;
    }
    for (const std::string& path : work.shortcuts) shell::remove_entry(scan, "/a /f", path);
    for (const std::string& path : work.payloads) {
        // Its long names, from the file system, have not been through a
        // listing's checks: none that is no plain name reaches the command.
        if (shell::is_plain_path(path)) {
            shell::remove_entry(scan, "/a /f", path);
        } else {
            shell::say_left_for_user(scan, path, shell::Verdict::kUnsafeName);
        }
    }
    if (!work.folders.empty() || !work.files.empty()) {
        const std::string attrib = system_attrib();
        if (attrib.empty()) {
            shell::say(scan, shell::format(text::kAttribUnavailable, platform::get_system_directory().c_str()));
        } else {
            for (const std::string& path : work.folders) queue_show_again(scan, attrib, path);
            for (const std::string& path : work.files) queue_show_again(scan, attrib, path);
        }
    }
    shell::run_queued_commands(scan);
}

}  // namespace scan
