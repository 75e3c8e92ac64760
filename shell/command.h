// Commands sent to the command interpreter. They wait in a queue until the
// program needs a result (a work file to read, a deleted file to look at, the
// user's key); then they run in as few starts of cmd.exe as fit.
#pragma once

#include <cstddef>
#include <string>

#include "shell/drive_scan.h"

namespace shell {

// Queues one command line of the drive's scan; it runs, in order, before the
// next result is read. A command begins with its command word, never with a
// quote. Once the scan has stopped, nothing is queued: returns false.
bool queue_command(DriveScan& scan, const std::string& command);

// UTF-16 units left in the start the next queued command would join: a
// command longer than that, with its join, begins a start of its own.
size_t room_in_last_start(const DriveScan& scan);

// The same in a start of its own.
size_t room_in_new_start();

// The UTF-16 units a command takes in a start, with its join.
size_t units_in_start(const std::string& command);

// Runs every queued command, then deletes the work files waiting for them and
// writes the lines held back behind them (write_held_lines). After each start
// the drive is looked at: one that went away or was changed stops the scan.
// So does a start that runs past its time limit (drive_scan.h). The starts
// queued after it do not run, and from then on nothing more is queued and no
// listing is read, not even one that the start was to make, as it may be
// cut short or made of another volume. A start that could not be made says
// so, with the system's error code, and the next one runs.
void run_queued_commands(DriveScan& scan);

// Makes the lines held back behind the commands that ran, looks at the
// drive, and writes them. Each removal line looks at its file first, and
// only then is the drive checked: when it went away or was changed, the
// scan stops and no line tells of a look that its going could have made.
void write_held_lines(DriveScan& scan);

// Runs one command with our own standard input (PAUSE, which waits for the
// user's key).
void run_with_user_input(const std::string& command);

// Runs one command line and returns what it printed, in UTF-8; empty if it
// could not run.
std::string command_output(const std::string& command);

// Queues "del <switches> "<path>"" and its report: whether the file is gone,
// looked at once the del has run. path must be a checked name (see names.h).
void remove_entry(DriveScan& scan, const char* switches, const std::string& path);

// The report of a deletion once it has run: "已移除" only when a look finds
// the file absent on a drive that is still the same (the scan notes the path
// as removed); "無法移除" when it is there; "not known" when the drive went
// away or changed, or the look failed for another reason (access denied, a
// device error).
std::string removal_line(DriveScan& scan, const std::string& path);

}  // namespace shell
