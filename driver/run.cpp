#include "driver/run.h"

#include <cstdio>
#include <cstring>

#include "platform/drives.h"
#include "scan/logon.h"
#include "scan/steps.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/output.h"
#include "text/ascii.h"
#include "text/messages.h"

namespace driver {

char drive_letter_of(const std::string& text) {
    if (text.size() < 2 || text[1] != ':') return 0;
    char letter = text::ascii_upper(text[0]);
    return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

SystemDrives find_system_drives() {
    SystemDrives drives;
    // An unset variable echoes as typed, and names no drive.
    drives.variable = drive_letter_of(shell::command_output("echo %SYSTEMDRIVE%"));
    drives.windows = drive_letter_of(platform::get_windows_directory());
    drives.system = drive_letter_of(platform::get_system_directory());
    return drives;
}

bool is_subst_target(const std::string& dos_device) {
    return dos_device.compare(0, 4, "\\??\\") == 0;
}

bool should_scan(const char* root, unsigned drive_type, const SystemDrives& system) {
    if (drive_type != platform::kDriveRemovable && drive_type != platform::kDriveFixed) return false;
    char letter = text::ascii_upper(root[0]);
    // Without a known system drive, no drive is safe to scan.
    return letter != 'A' && system.known() && !system.holds(letter);
}

Request read_arguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return Request::kScan;
    const std::string& first = arguments[0];
    if (arguments.size() != 1) return Request::kUnknown;
    if (first == "/?" || first == "-h" || first == "--help") return Request::kUsage;
    if (text::equal_folded(first, "/repair")) return Request::kRepair;
    return Request::kUnknown;
}

namespace {

void write_usage(std::FILE* stream) {
    for (const char* line : {text::kUsage1, text::kUsage2, text::kUsage3, text::kUsageRepair, text::kUsage4}) {
        shell::write_line(stream, line);
    }
    std::fflush(stream);
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    // No box asking for a disk, from us or from any cmd.exe we start, for a
    // drive without its medium: a look at it simply fails.
    platform::fail_critical_errors_quietly();
    const Request request = read_arguments(arguments);
    if (request != Request::kScan && request != Request::kRepair) {
        write_usage(request == Request::kUsage ? stdout : stderr);
        return request == Request::kUsage ? 0 : 2;
    }
    shell::say(shell::format(text::kBanner, text::kVersion, text::kBuildDate));
    shell::say(text::kTagline);
    const SystemDrives system = find_system_drives();
    const char shown[2] = {system.shown(), 0};
    shell::say(shell::format(text::kSystemDrive, shown));
    shell::say(text::kSystemNotScanned);
    shell::say(text::kSearching);

    char drive_list[255] = {};
    int length = platform::get_logical_drive_strings(sizeof drive_list, drive_list);
    // A result beyond the buffer is the size it would have needed: nothing was written.
    if (length >= static_cast<int>(sizeof drive_list)) length = 0;
    bool scanned = false;
    bool repair_would_help = false;
    std::vector<shell::Fingerprint> worm_files;
    for (int position = 0; position + 3 <= length; position += 4) {
        scan::DriveRoot root;
        std::memcpy(root.text, drive_list + position, 4);
        if (!should_scan(root.text, platform::get_drive_type(root.text), system)) continue;
        // A SUBST drive is another name of a folder that is scanned, or not, under its own letter.
        if (is_subst_target(platform::query_dos_device(root.text[0]))) continue;
        // A drive without its medium counts as not scanned.
        const scan::DriveResult result = scan::scan_drive(root, request == Request::kRepair);
        scanned = scanned || result.scanned;
        repair_would_help = repair_would_help || result.repair_would_help;
        worm_files.insert(worm_files.end(), result.worm_files.begin(), result.worm_files.end());
    }
    // The computer that gave a stick the worm gives it again at the next
    // logon: its logon entries are weighed against what the sticks held.
    scan::check_logon_entries(worm_files);
    if (repair_would_help) shell::say(text::kRepairHint);
    shell::say(scanned ? text::kScanFinished : text::kNoDriveFound);
    shell::run_with_user_input("PAUSE");
    return 0;
}

}  // namespace driver
