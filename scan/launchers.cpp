#include "scan/launchers.h"

#include <map>
#include <optional>

#include "platform/code_page.h"
#include "platform/files.h"
#include "readers/autorun_inf.h"
#include "readers/launch.h"
#include "readers/shortcut.h"
#include "shell/entry.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/ascii.h"
#include "text/messages.h"
#include "text/unicode.h"

namespace scan {

namespace {

// The most characters of a shortcut's target line and of a command line of
// autorun.inf; the most commands of an autorun.inf shown; the most paths of
// one launcher looked at, and of all the launchers of a drive. A file on the
// drive decides how much is there: these bound what it makes the program do.
const size_t kShownCharacters = 300;
const size_t kShownCommands = 20;
const size_t kLooksPerLauncher = 64;
const size_t kLooksPerDrive = 1000;

std::string decoded(const readers::LinkText& text) {
    return text.ansi ? platform::ansi_to_utf8(text.text) : text.text;
}

std::string root_of(char drive) { return shell::format("%c:\\", drive); }

// The folder a shortcut's relative names start from: its working directory
// where that lies on the drive, else the root.
std::string base_folder(char drive, const std::string& working_directory) {
    const std::string root = root_of(drive);
    if (working_directory.empty()) return root;
    const std::string folder = readers::resolve_on_drive(drive, root, working_directory);
    return folder.empty() ? root : folder;
}

// The hidden file on the drive at path, as its final path gives it; empty
// when there is none. The file counts when it, or a folder it lies in, is
// hidden or system: as a worm keeps what it runs.
std::string started_file(shell::DriveScan& scan, const std::string& path) {
    const Look look = look_at(scan, path);
    return look.file && look.hidden_or_system ? look.path : std::string();
}

// True for a token that refers to an environment variable ("%windir%\x",
// "%CD%"): a place the program cannot tell, most often the system's.
bool refers_to_variable(const std::string& token) {
    const size_t open = token.find('%');
    const size_t close = open == std::string::npos ? std::string::npos : token.find('%', open + 1);
    if (close == std::string::npos || close == open + 1) return false;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = token[i];
        if (!text::is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '(' && c != ')') return false;
    }
    return true;
}

// True for a name that would lie on the drive: not empty, not a URL, an
// environment variable, a path of another drive or a share.
bool lies_on_drive(char drive, const std::string& token) {
    if (token.empty() || token.find("//") != std::string::npos || refers_to_variable(token)) return false;
    const bool other_drive =
        token.size() >= 2 && token[1] == ':' && text::ascii_upper(token[0]) != text::ascii_upper(drive);
    return !other_drive && token.compare(0, 2, "\\\\") != 0;
}

// Why a name that a launcher gives, which would lie on the drive, is not
// looked at; nullptr when it is looked at, or names nothing on the drive.
const char* not_looked_reason(char drive, const std::string& base, const std::string& token) {
    if (!lies_on_drive(drive, token)) return nullptr;
    const std::string path = readers::resolve_on_drive(drive, base, token);
    if (!path.empty()) return shell::is_plain_path(path) ? nullptr : text::kReasonUnsafeName;
    // A ":" after a file's name, past any drive: one of its streams.
    const size_t colon = token.find(':', token.size() >= 2 && token[1] == ':' ? 2 : 0);
    if (colon != std::string::npos && token.find('.') < colon) return text::kReasonStream;
    if (token.find_first_of("%*?") != std::string::npos) return text::kReasonUnsafeName;
    for (char c : token) {
        if (static_cast<unsigned char>(c) < 0x20) return text::kReasonUnsafeName;
    }
    return nullptr;
}

// Says each name a launcher gives that would lie on the drive but is not
// looked at, with why: a line each, within the source's lines.
void say_not_looked_at(shell::DriveScan& scan, const Launcher& launcher) {
    const std::string root = root_of(scan.letter());
    std::set<std::string> said;
    auto say = [&](const std::string& token, const std::string& base) {
        const char* reason = not_looked_reason(scan.letter(), base, token);
        if (reason == nullptr || !said.insert(token).second) return;
        if (!scan.may_say_for(launcher.source, text::kNamedTooMany)) return;
        const std::string shown = text::first_characters(token, kShownCharacters);
        scan.say(shell::format(text::kNotLookedAt, shown.c_str(), reason));
    };
    for (const std::string& target : launcher.targets) say(target, root);
    for (const std::string& token : readers::path_tokens(launcher.arguments)) say(token, launcher.base);
}

// A path on the drive that a launcher names, and whether a field of its
// target names it.
struct Named {
    std::string path;
    bool by_target;
};

// The paths on the drive a launcher names, each once (case aside), in order:
// each field of its target, then each token of its arguments. Resolving is
// text alone; the looks come later.
std::vector<Named> paths_named(char drive, const Launcher& launcher) {
    std::vector<Named> paths;
    std::set<std::string> seen;
    auto add = [&](const std::string& token, bool by_target) {
        const std::string path = readers::resolve_on_drive(drive, by_target ? root_of(drive) : launcher.base, token);
        if (!path.empty() && seen.insert(text::ascii_upper(path)).second) paths.push_back({path, by_target});
    };
    for (const std::string& target : launcher.targets) add(target, true);
    for (const std::string& token : readers::path_tokens(launcher.arguments)) add(token, false);
    return paths;
}

// A target on another drive letter, on a shortcut whose volume serial number
// is the scanned drive's, is the same path on the scanned drive: the stick
// had another letter when the shortcut was saved.
std::string on_scanned_drive(const shell::DriveScan& scan, const readers::Shortcut& shortcut,
                             const std::string& target) {
    const bool other_letter = target.size() >= 3 && target[1] == ':' && target[2] == '\\' &&
                              text::is_ascii_letter(target[0]) &&
                              text::ascii_upper(target[0]) != text::ascii_upper(scan.letter());
    if (!other_letter || !shortcut.has_volume_serial || !scan.volume().has_serial ||
        shortcut.volume_serial != static_cast<uint32_t>(scan.volume().serial)) {
        return target;
    }
    return scan.root().substr(0, 1) + target.substr(1);
}

}  // namespace

std::string folded(const std::string& path) { return text::ascii_upper(path); }

Look look_at(shell::DriveScan& scan, const std::string& path) {
    Look look;
    const std::optional<shell::StickPath> checked = scan.door().check(path);
    if (!checked) return look;
    const shell::Opened opened = scan.door().open(*checked);
    if (!opened.on_drive) return look;
    const unsigned hidden = platform::kAttrHidden;
    const unsigned hidden_or_system = platform::kAttrHidden | platform::kAttrSystem;
    const unsigned folders = opened.entry.folders_attributes();
    const unsigned own = opened.entry.attributes();
    look.file = !opened.entry.is_folder();
    look.folder = opened.entry.is_folder();
    look.hidden = ((folders | own) & hidden) != 0;
    look.hidden_or_system = ((folders | own) & hidden_or_system) != 0;
    look.path = opened.long_path;
    std::string start;
    unsigned long long size = 0;
    look.begins_with_mz = look.file && opened.entry.read_head(2, start, size) && start == "MZ";
    return look;
}

AutorunFile open_autorun(shell::DriveScan& scan, const std::string& path) {
    AutorunFile file;
    const std::optional<shell::StickPath> checked = scan.door().check(path);
    if (!checked) return file;
    const shell::Opened opened = scan.door().open(*checked);
    if (!opened.on_drive || opened.entry.is_folder()) return file;
    file.readable = opened.entry.readable();
    file.read = file.readable && opened.entry.read(kAutorunLimit, file.bytes) == platform::FileRead::kRead;
    return file;
}

bool read_autorun_commands(const AutorunFile& file, const std::string& path, char drive,
                           std::vector<Launcher>& commands) {
    if (!file.read) return false;
    const readers::AutorunInf inf = readers::read_autorun_inf(file.bytes, platform::ansi_to_utf8);
    for (const readers::AutorunCommand& command : inf.commands) {
        Launcher launcher;
        launcher.source = path;
        launcher.key = command.key;
        launcher.arguments = command.value;
        launcher.base = root_of(drive);
        commands.push_back(launcher);
    }
    return true;
}

void say_autorun_commands(shell::DriveScan& scan, const std::vector<Launcher>& commands) {
    for (size_t i = 0; i < commands.size() && i < kShownCommands; ++i) {
        const std::string line = commands[i].key + "=" + commands[i].arguments;
        scan.say(shell::format(text::kAutorunCommand, text::first_characters(line, kShownCharacters).c_str()));
        say_not_looked_at(scan, commands[i]);
    }
    if (commands.size() > kShownCommands) {
        scan.say(shell::format(text::kAutorunMoreCommands, commands.size() - kShownCommands));
    }
}

void describe_shortcut(shell::DriveScan& scan, const std::string& name, std::vector<Launcher>& launchers) {
    const char drive = scan.letter();
    const std::string path = shell::root_path(drive, name);
    if (!shell::accept_entry(scan, name, path, shell::Kind::kFile, shell::Visibility::kAny)) return;
    std::string bytes;
    readers::Shortcut shortcut;
    const std::optional<shell::StickPath> checked = scan.door().check(path);
    if (checked) {
        const shell::Opened opened = scan.door().open(*checked);
        if (opened.on_drive && opened.entry.read(kShortcutLimit, bytes) == platform::FileRead::kRead) {
            shortcut = readers::read_shortcut(bytes);
        }
    }
    if (!shortcut.parsed) {
        scan.say(shell::format(text::kContentUnreadable, path.c_str()));
        return;
    }
    Launcher launcher;
    launcher.source = path;
    launcher.target = decoded(shortcut.target);
    for (const readers::LinkText& target : shortcut.targets) {
        launcher.targets.push_back(on_scanned_drive(scan, shortcut, decoded(target)));
    }
    launcher.arguments = decoded(shortcut.arguments);
    launcher.base = base_folder(drive, decoded(shortcut.working_directory));
    std::string shown = launcher.target;
    if (!launcher.arguments.empty()) shown += " " + launcher.arguments;
    scan.say(shell::format(text::kShortcutTarget, text::first_characters(shown, kShownCharacters).c_str()));
    say_not_looked_at(scan, launcher);
    if (shortcut.id_list_without_path && shortcut.targets.empty()) scan.say(text::kIdListNoPath);
    // An icon from the system is the system's; one on the drive is loaded
    // from the drive when the shortcut is only shown.
    const std::string icon = decoded(shortcut.icon_location);
    if (lies_on_drive(drive, icon)) {
        scan.say(shell::format(text::kIconNotLooked, text::first_characters(icon, kShownCharacters).c_str()));
    }
    launchers.push_back(launcher);
}

std::vector<Started> report_started_files(shell::DriveScan& scan, const std::vector<Launcher>& launchers,
                                          std::set<std::string>& named) {
    const char drive = scan.letter();
    std::vector<Started> started;
    std::map<std::string, std::string> looked;  // folded path: what its one look found
    bool spent_said = false;
    for (size_t index = 0; index < launchers.size(); ++index) {
        const std::vector<Named> paths = paths_named(drive, launchers[index]);
        for (size_t i = 0; i < paths.size() && i < kLooksPerLauncher; ++i) {
            auto seen = looked.find(text::ascii_upper(paths[i].path));
            if (seen == looked.end()) {
                if (looked.size() == kLooksPerDrive) {
                    scan.say(shell::format(text::kStartedFilesNotLooked, kLooksPerDrive, scan.root().c_str()));
                    return started;
                }
                seen = looked.emplace(text::ascii_upper(paths[i].path), started_file(scan, paths[i].path)).first;
            }
            if (scan.door().spent() && !spent_said) {
                scan.say(shell::format(text::kLooksSpent, scan.root().c_str(), scan.door().opens()));
                spent_said = true;
            }
            const std::string& path = seen->second;
            if (path.empty()) continue;
            started.push_back({index, path, paths[i].by_target});
            if (named.count(folded(path)) != 0) continue;
            if (!scan.may_say_for(launchers[index].source, text::kNamedTooMany)) continue;
            named.insert(folded(path));
            scan.say(shell::format(text::kStartedFile, path.c_str(), launchers[index].source.c_str()));
        }
    }
    return started;
}

}  // namespace scan
