#include "scan/logon.h"

#include <map>

#include "platform/code_page.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/logon.h"
#include "readers/launch.h"
#include "readers/shortcut.h"
#include "shell/names.h"
#include "shell/output.h"
#include "text/ascii.h"
#include "text/messages.h"
#include "text/unicode.h"

namespace scan {

namespace {

// The most characters of a command line shown.
const size_t kShownCharacters = 300;

std::string decoded(const readers::LinkText& text) {
    return text.ansi ? platform::ansi_to_utf8(text.text) : text.text;
}

// What one look at a file on the computer found.
struct Look {
    bool found = false;       // a file, reached through folders that are no link
    bool removable = false;   // on a removable drive
    bool hidden = false;      // it, or a folder on its way, is hidden
    bool read = false;        // its fingerprint was read
    shell::Fingerprint print;
};

// Looks at a file of a logon entry without passing a link: opened once,
// folder by folder, each folder by itself and never through a link
// (platform::open_entry), and only on a drive of this computer (no network
// drive). Its attributes and its bytes come from that one handle. Hidden
// means the hidden bit, on it or on a folder on its way: the system bit alone
// hides nothing.
Look look_at(const std::string& path, size_t& reads) {
    Look look;
    const std::string root = path.substr(0, 3);
    const unsigned type = platform::get_drive_type(root.c_str());
    if (type != platform::kDriveRemovable && type != platform::kDriveFixed && type != platform::kDriveCdrom &&
        type != platform::kDriveRamdisk) {
        return look;
    }
    platform::OpenEntry entry;
    if (platform::open_entry(path, entry) != platform::OpenResult::kOpened || entry.is_folder()) return look;
    look.found = true;
    look.removable = type == platform::kDriveRemovable;
    look.hidden = ((entry.folders_attributes() | entry.attributes()) & platform::kAttrHidden) != 0;
    if (reads < kLogonFileReads) {
        ++reads;
        look.read = shell::take_fingerprint(entry, path, look.print);
    }
    return look;
}

const shell::Fingerprint* same_as(const shell::Fingerprint& print, const std::vector<shell::Fingerprint>& worms) {
    for (const shell::Fingerprint& worm : worms) {
        if (shell::same_content(print, worm)) return &worm;
    }
    return nullptr;
}

// What the run knows of the computer's files: each looked at once.
struct Judge {
    const std::vector<shell::Fingerprint>& worms;
    std::map<std::string, Look> looked;  // folded path: its look
    size_t reads = 0;

    const Look& look(const std::string& path) {
        auto found = looked.find(text::ascii_upper(path));
        if (found == looked.end()) found = looked.emplace(text::ascii_upper(path), look_at(path, reads)).first;
        return found->second;
    }

    // The findings of one entry, a file each, in the order its command line names them.
    std::vector<LogonFinding> weigh(const LogonEntry& entry) {
        std::vector<LogonFinding> findings;
        for (size_t i = 0; i < entry.operands.size() && i < kLogonOperandsPerEntry; ++i) {
            const readers::Operand& operand = entry.operands[i];
            if (operand.role == readers::Role::kPassed) continue;
            const std::string path = logon_path(operand.token);
            if (path.empty()) continue;
            const Look& seen = look(path);
            if (!seen.found) continue;
            const bool program = readers::has_program_extension(path) ||
                                 (seen.read && seen.print.head.compare(0, 2, "MZ") == 0);
            if (operand.role == readers::Role::kOpened && !program) continue;
            LogonFinding finding;
            finding.file = path;
            finding.worm = seen.read ? same_as(seen.print, worms) : nullptr;
            finding.removable = seen.removable;
            finding.hidden = operand.role == readers::Role::kCode && seen.hidden;
            if (finding.worm == nullptr && !finding.removable && !finding.hidden) continue;
            finding.unreadable = !seen.read;
            bool known = false;
            for (const LogonFinding& before : findings) known = known || text::equal_folded(before.file, path);
            if (!known) findings.push_back(finding);
        }
        return findings;
    }
};

// The entries of the Startup folders, at most kLogonEntriesPerSource each;
// a folder that holds more is added to cut.
std::vector<LogonEntry> startup_entries(std::vector<std::string>& cut) {
    std::vector<LogonEntry> entries;
    for (const std::string& folder : platform::startup_folders()) {
        std::vector<platform::FolderEntry> found;
        bool more = false;
        if (!platform::list_folder(folder, platform::kLogonEntriesPerSource, found, more)) continue;
        if (more) cut.push_back(folder);
        for (const platform::FolderEntry& entry : found) {
            if (!shell::is_plain_name(entry.name) || (entry.attributes & platform::kAttrDirectory)) continue;
            const std::string path = folder + "\\" + entry.name;
            if (!shell::has_extension(entry.name, ".lnk")) {
                entries.push_back(startup_file_entry(path));
                continue;
            }
            std::string bytes;
            if (platform::read_file(path, kLogonShortcutLimit, bytes) != platform::FileRead::kRead) continue;
            const readers::Shortcut shortcut = readers::read_shortcut(bytes);
            if (!shortcut.parsed) continue;
            std::vector<std::string> targets;
            for (const readers::LinkText& target : shortcut.targets) targets.push_back(decoded(target));
            entries.push_back(
                startup_shortcut_entry(path, decoded(shortcut.target), targets, decoded(shortcut.arguments)));
        }
    }
    return entries;
}

void say_findings(const LogonEntry& entry, const std::vector<LogonFinding>& findings) {
    const std::string shown = text::first_characters(entry.command_line, kShownCharacters);
    shell::say(shell::format(text::kLogonEntry, entry.source.c_str(), shown.c_str()));
    for (const LogonFinding& finding : findings) {
        const char* file = finding.file.c_str();
        if (finding.worm != nullptr) {
            shell::say(shell::format(text::kLogonStartsWorm, file, finding.worm->path.c_str(), finding.worm->path[0]));
        }
        if (finding.removable) shell::say(shell::format(text::kLogonStartsRemovable, file));
        if (finding.hidden) shell::say(shell::format(text::kLogonStartsHidden, file));
        if (finding.unreadable) shell::say(shell::format(text::kLogonFileUnreadable, file));
    }
}

}  // namespace

LogonEntry run_value_entry(const std::string& key, const std::string& name, const std::string& command_line) {
    return {key + "\\" + name, command_line, readers::command_line_operands(command_line)};
}

LogonEntry startup_shortcut_entry(const std::string& path, const std::string& target,
                                  const std::vector<std::string>& targets, const std::string& arguments) {
    LogonEntry entry;
    entry.source = path;
    entry.command_line = arguments.empty() ? target : target + " " + arguments;
    // Every field that may name the target is opened, as Windows takes the
    // one that leads to a file.
    entry.operands.push_back({target, readers::Role::kOpened});
    for (const std::string& field : targets) {
        if (field != target) entry.operands.push_back({field, readers::Role::kOpened});
    }
    for (const readers::Operand& operand : readers::program_operands(target, arguments)) {
        entry.operands.push_back(operand);
    }
    return entry;
}

LogonEntry startup_file_entry(const std::string& path) {
    return {path, path, {{path, readers::Role::kOpened}}};
}

std::string logon_path(const std::string& token) {
    if (token.size() < 3 || !text::is_ascii_letter(token[0]) || token[1] != ':' ||
        (token[2] != '\\' && token[2] != '/')) {
        return std::string();
    }
    const char drive = text::ascii_upper(token[0]);
    const std::string path = readers::resolve_on_drive(drive, std::string(1, drive) + ":\\", token);
    return shell::is_plain_path(path) ? path : std::string();
}

void check_logon_entries(const std::vector<shell::Fingerprint>& worm_files) {
    const platform::RunValues values = platform::read_run_values();
    std::vector<std::string> cut = values.cut;
    std::vector<LogonEntry> entries;
    for (const platform::RunValue& value : values.values) {
        entries.push_back(run_value_entry(value.key, value.name, value.command_line));
    }
    for (LogonEntry& entry : startup_entries(cut)) entries.push_back(entry);
    Judge judge{worm_files, {}, 0};
    bool named = false;
    for (const LogonEntry& entry : entries) {
        const std::vector<LogonFinding> findings = judge.weigh(entry);
        if (findings.empty()) continue;
        if (!named) shell::say(text::kLogonHeading);
        named = true;
        say_findings(entry, findings);
    }
    for (const std::string& source : cut) {
        shell::say(shell::format(text::kLogonTooMany, source.c_str(), platform::kLogonEntriesPerSource));
    }
    if (named) {
        shell::say(text::kLogonAdvice1);
        shell::say(text::kLogonAdvice2);
    }
}

}  // namespace scan
