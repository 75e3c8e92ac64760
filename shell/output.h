// The program's output: one function for every line it prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/drive_scan.h"

namespace shell {

// printf-style formatting into a string of any length.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Writes one line (UTF-8) to stdout. A name in it is shown as
// shell/console.h says: a control character (a line end) as "?", so that a
// name can never break a line.
void say(const std::string& line);

// A line of a drive's scan: written at once, or held back behind the lines
// that scan holds.
void say(DriveScan& scan, const std::string& line);

// Holds back a line that can only be made once the commands queued so far
// have run (a removal report); line is called then. Every line said after it
// waits behind it, so that the order of lines stays the order of events.
void say_later(DriveScan& scan, std::function<std::string()> line);

// Makes the held-back lines, in order, and leaves them held. Called once
// the queued commands have run; a line that looks at the drive looks now.
std::vector<std::string> make_held_lines(const DriveScan& scan);

}  // namespace shell
