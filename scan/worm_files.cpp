/*
 * Fingerprints the files that root shortcuts start as code, before the repair may delete them,
 * then adds the scan's condemned files that were seen removed. keep_started_code runs after step
 * 5's report and before find_worm_work; worm_files runs once the queue has run, so every deletion
 * has been looked at.
 */
#include "scan/worm_files.h"

#include <optional>

#include "readers/command_line.h"
#include "readers/launch.h"
#include "text/ascii.h"

namespace scan {

bool started_as_code(const Launcher& shortcut, const Started& file, const std::string& head) {
    // A file is a program by its extension or by a head starting "MZ".
    const bool program = readers::has_program_extension(file.path) || head.compare(0, 2, "MZ") == 0;
    // The target itself is opened, as a double-click opens it.
    if (file.by_target) return program;
    const char drive = file.path.empty() ? '\0' : file.path[0];
    // An argument counts only if it resolves to this very file, case aside: as kCode always, as
    // kOpened only when it is a program.
    for (const readers::Operand& operand : readers::program_operands(shortcut.target, shortcut.arguments)) {
        const std::string path = readers::resolve_on_drive(drive, shortcut.base, operand.token);
        if (path.empty() || !text::equal_folded(path, file.path)) continue;
        if (operand.role == readers::Role::kCode) return true;
        if (operand.role == readers::Role::kOpened && program) return true;
    }
    return false;
}

void keep_started_code(shell::DriveScan& scan, const RemainingReport& remaining,
                       std::vector<shell::Fingerprint>& prints) {
    for (const Started& file : remaining.started) {
        if (file.launcher >= remaining.shortcuts.size() || shell::cannot_keep(prints, file.path)) continue;
        const std::optional<shell::StickPath> checked = scan.door().check(file.path);
        if (!checked) continue;
        const shell::Opened opened = scan.door().open(*checked);
        shell::Fingerprint print;
        // Only a file opened on the drive and fingerprinted is weighed.
        if (!opened.on_drive || !shell::take_fingerprint(opened.entry, file.path, print)) continue;
        if (started_as_code(remaining.shortcuts[file.launcher], file, print.head)) prints.push_back(print);
    }
}

std::vector<shell::Fingerprint> worm_files(const shell::DriveScan& scan, std::vector<shell::Fingerprint> prints) {
    for (const shell::Fingerprint& condemned : scan.condemned()) {
        // Prints already kept count toward the per-drive limit.
        if (prints.size() >= shell::kFingerprintsPerDrive) break;
        if (scan.removed().count(condemned.path) == 0) continue;
        bool known = false;
        // A condemned file already kept, case aside, is not added twice.
        for (const shell::Fingerprint& kept : prints) known = known || text::equal_folded(kept.path, condemned.path);
        if (!known) prints.push_back(condemned);
    }
    return prints;
}

}  // namespace scan
