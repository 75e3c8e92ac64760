#include "shell/command.h"

#include <cstdio>
#include <vector>

#include "platform/console_window.h"
#include "platform/files.h"
#include "platform/interpreter.h"
#include "shell/listing.h"
#include "shell/output.h"
#include "shell/relay.h"
#include "text/messages.h"
#include "text/unicode.h"

namespace shell {

namespace {

const size_t kJoinUnits = sizeof platform::kChainJoin - 1;

Relay& relay_of_stdout() {
    static Relay relay{stdout, {}, {}};
    return relay;
}
Relay& relay_of_stderr() {
    static Relay relay{stderr, {}, {}};
    return relay;
}

// What the interpreter writes of its own is no part of the account: the
// starts that list and delete write nowhere ("File Not Found", del's
// question), and the stderr of a start whose output we read is let go.
platform::Streams dropped_streams() {
    platform::Streams streams;
    streams.drop_out = true;
    streams.drop_err = true;
    return streams;
}
void let_go(const char*, size_t) {}

// PAUSE's prompt alone reaches the user: off the console it comes to us and
// goes on in Big5; on a console the interpreter writes it there itself.
platform::Streams interpreter_streams() {
    platform::Streams streams;
    if (!platform::is_console(stdout)) {
        streams.out = [](const char* bytes, size_t size) { relay_bytes(relay_of_stdout(), bytes, size); };
    }
    if (!platform::is_console(stderr)) {
        streams.err = [](const char* bytes, size_t size) { relay_bytes(relay_of_stderr(), bytes, size); };
    }
    return streams;
}

// One start of the interpreter has ended, and its streams with it.
void end_streams() {
    end_relay(relay_of_stdout());
    end_relay(relay_of_stderr());
}

}  // namespace

size_t units_in_start(const std::string& command) {
    return text::utf8_to_utf16(command).size() + kJoinUnits;
}

size_t room_in_new_start() { return platform::kMaxCommandUnits + kJoinUnits; }

size_t room_in_last_start(const DriveScan& scan) {
    if (scan.queued.empty()) return room_in_new_start();
    const size_t used = scan.queued.back().units + kJoinUnits;
    return used >= platform::kMaxCommandUnits + kJoinUnits ? 0 : platform::kMaxCommandUnits + kJoinUnits - used;
}

bool queue_command(DriveScan& scan, const std::string& command) {
    if (stopped(scan)) return false;
    // A command is never cut: one longer than a start runs alone.
    const size_t units = units_in_start(command);
    if (scan.queued.empty() || units > room_in_last_start(scan)) scan.queued.emplace_back();
    Start& start = scan.queued.back();
    start.units += start.commands.empty() ? units - kJoinUnits : units;
    start.commands.push_back(command);
    return true;
}

void run_queued_commands(DriveScan& scan) {
    // Our own lines first, so that they and the commands' output reach the
    // console in the order they happen.
    std::fflush(stdout);
    std::vector<Start> starts;
    starts.swap(scan.queued);
    for (const Start& start : starts) {
        const platform::Ending ending = platform::run_commands(start.commands, dropped_streams());
        end_streams();
        // A drive that went away or was changed says nothing of what the
        // start did: that comes first, whatever its ending.
        const Stop why = same_drive(scan) ? stop_after(ending) : Stop::kDriveGone;
        if (why != Stop::kNone) {
            stop_scan(scan, why);
            break;
        }
        // Nothing of it ran; the reports after it say what is there.
        if (ending.how == platform::Ending::kNotStarted) say(scan, format(text::kInterpreterNotStarted, ending.error));
    }
    commands_ran(scan);
    write_held_lines(scan);
}

void write_held_lines(DriveScan& scan) {
    std::vector<std::string> lines = make_held_lines(scan);
    // Every look is made before the drive is checked: a drive that went away
    // during the looks answers each one "absent". Then each line is made
    // again, knowing so, and the stop's line follows them.
    if (!lines.empty() && !stopped(scan) && !same_drive(scan)) {
        stop_scan(scan, Stop::kDriveGone);
        lines = make_held_lines(scan);
    }
    scan.held.clear();
    for (const std::string& line : lines) say(line);
}

void run_with_user_input(const std::string& command) {
    std::fflush(stdout);
    platform::run_with_user_input(command, interpreter_streams());
    end_streams();
}

std::string command_output(const std::string& command) {
    std::fflush(stdout);
    std::string output;
    if (!platform::read_command_output(command, output, let_go)) output.clear();
    end_streams();
    // The interpreter writes its own commands' output in UTF-16LE (/u).
    return text::utf16le_to_utf8(output);
}

void remove_entry(DriveScan& scan, const char* switches, const std::string& path) {
    // What the file was is kept before it goes: the worm's own program, to be
    // known again on the computer after the scans.
    if (!stopped(scan)) keep_fingerprint(scan.condemned, path);
    if (!queue_command(scan, format("del %s \"%s\"", switches, path.c_str()))) return;
    // del reports nothing we can rely on; once it has run, look whether the
    // file is really gone.
    say_later(scan, [&scan, path] { return removal_line(scan, path); });
}

std::string removal_line(DriveScan& scan, const std::string& path) {
    // On a drive that went away every look says "not found": nothing is known.
    if (scan.stop == Stop::kDriveGone) return format(text::kRemovalUnknown, path.c_str());
    switch (platform::look_for_entry(path)) {
        case platform::Presence::kAbsent:
            scan.removed.insert(path);
            return format(text::kRemoved, path.c_str());
        case platform::Presence::kPresent: return format(text::kNotRemoved, path.c_str());
        case platform::Presence::kUnknown: break;
    }
    return format(text::kRemovalUnknown, path.c_str());
}

}  // namespace shell
