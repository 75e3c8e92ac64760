#include "scan/launchers.h"

#include "platform/code_page.h"
#include "platform/files.h"
#include "readers/autorun_inf.h"
#include "readers/launch.h"
#include "readers/shortcut.h"
#include "shell/entry.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/messages.h"
#include "text/unicode.h"

namespace scan {

namespace {

// The most characters of a shortcut's target line.
const size_t kShownCharacters = 300;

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

// The first characters of text, with "…" when it was longer.
std::string cut(const std::string& text, size_t characters) {
    size_t at = 0;
    for (size_t count = 0; at < text.size(); ++count) {
        if (count == characters) return text.substr(0, at) + "…";
        size_t length = 1;
        text::decode_utf8(text, at, length);
        at += length;
    }
    return text;
}

// True when every component of path below its root is a plain name: no
// device, wildcard or other name that could mean something else.
bool plain_components(const std::string& path) {
    size_t start = 3;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (!shell::is_plain_name(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// True when the file at path, or a folder it lies in below the root, is
// hidden or system: as a worm keeps what it runs.
bool hidden_or_in_hidden(const std::string& path, unsigned attributes) {
    const unsigned wanted = platform::kAttrHidden | platform::kAttrSystem;
    if (attributes & wanted) return true;
    for (size_t end = path.find('\\', 3); end != std::string::npos; end = path.find('\\', end + 1)) {
        const platform::EntryInfo folder = platform::entry_info(path.substr(0, end));
        if (folder.exists && (folder.attributes & wanted)) return true;
    }
    return false;
}

// The path of the hidden file on the drive that a token names, as its final
// path gives it; empty when it names none.
std::string started_file(shell::DriveScan& scan, const std::string& base, const std::string& token) {
    const char drive = scan.root[0];
    const std::string path = readers::resolve_on_drive(drive, base, token);
    if (path.empty() || !plain_components(path)) return std::string();
    const platform::EntryInfo info = platform::entry_info(path);
    const shell::Verdict verdict = shell::examine_entry(scan, path, info, shell::Kind::kFile, shell::Visibility::kAny);
    if (verdict != shell::Verdict::kAccepted) return std::string();
    if (!hidden_or_in_hidden(path, info.attributes)) return std::string();
    return shell::long_path(scan, path);
}

// The paths a launcher names: its target, then each token of its arguments.
std::vector<std::string> started_by(shell::DriveScan& scan, const Launcher& launcher) {
    std::vector<std::string> paths;
    std::vector<std::string> tokens;
    if (!launcher.target.empty()) tokens.push_back(launcher.target);
    for (const std::string& token : readers::path_tokens(launcher.arguments)) tokens.push_back(token);
    for (const std::string& token : tokens) {
        const std::string path = started_file(scan, launcher.base, token);
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

}  // namespace

std::string folded(const std::string& path) {
    std::string upper = path;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool read_autorun_commands(const std::string& path, char drive, std::vector<Launcher>& commands) {
    std::string bytes;
    if (platform::read_file(path, kAutorunLimit, bytes) != platform::FileRead::kRead) return false;
    const readers::AutorunInf inf = readers::read_autorun_inf(bytes);
    for (const readers::AutorunCommand& command : inf.commands) {
        Launcher launcher;
        launcher.source = path;
        launcher.key = inf.ansi ? platform::ansi_to_utf8(command.key) : command.key;
        launcher.arguments = inf.ansi ? platform::ansi_to_utf8(command.value) : command.value;
        launcher.base = root_of(drive);
        commands.push_back(launcher);
    }
    return true;
}

void say_autorun_commands(shell::DriveScan& scan, const std::vector<Launcher>& commands) {
    for (const Launcher& command : commands) {
        shell::say(scan, shell::format(text::kAutorunCommand, command.key.c_str(), command.arguments.c_str()));
    }
}

void describe_shortcut(shell::DriveScan& scan, const std::string& name, std::vector<Launcher>& launchers) {
    const char drive = scan.root[0];
    const std::string path = shell::root_path(drive, name);
    if (!shell::accept_entry(scan, name, path, shell::Kind::kFile, shell::Visibility::kAny)) return;
    std::string bytes;
    readers::Shortcut shortcut;
    if (platform::read_file(path, kShortcutLimit, bytes) == platform::FileRead::kRead) {
        shortcut = readers::read_shortcut(bytes);
    }
    if (!shortcut.parsed) {
        shell::say(scan, shell::format(text::kContentUnreadable, path.c_str()));
        return;
    }
    Launcher launcher;
    launcher.source = path;
    launcher.target = decoded(shortcut.target);
    launcher.arguments = decoded(shortcut.arguments);
    launcher.base = base_folder(drive, decoded(shortcut.working_directory));
    std::string shown = launcher.target;
    if (!launcher.arguments.empty()) shown += " " + launcher.arguments;
    shell::say(scan, shell::format(text::kShortcutTarget, cut(shown, kShownCharacters).c_str()));
    launchers.push_back(launcher);
}

void report_started_files(shell::DriveScan& scan, const std::vector<Launcher>& launchers,
                          std::set<std::string>& named) {
    for (const Launcher& launcher : launchers) {
        for (const std::string& path : started_by(scan, launcher)) {
            if (!named.insert(folded(path)).second) continue;
            shell::say(scan, shell::format(text::kStartedFile, path.c_str(), launcher.source.c_str()));
        }
    }
}

}  // namespace scan
