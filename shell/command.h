// Commands sent to the command interpreter. They wait in a queue until the
// program needs a result (a work file to read, a deleted file to look at, the
// user's key); then they run in as few starts of cmd.exe as fit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/interpreter.h"

namespace shell {

// One start of the interpreter still to run: its commands and the UTF-16
// units they take.
struct Start {
    std::vector<std::string> commands;
    size_t units = 0;
};

// Commands waiting for a result to be needed, packed into as few starts as
// fit: a start ends where the next command would pass the limit of its
// command line; a command is never cut, and one longer than a start runs
// alone.
class CommandQueue {
  public:
    void add(const std::string& command);
    // UTF-16 units left in the start the next command would join.
    size_t room_in_last_start() const;
    bool empty() const { return starts_.empty(); }
    // The starts queued so far, in order; the queue is empty after.
    std::vector<Start> take();

  private:
    std::vector<Start> starts_;
};

// The same in a start of its own.
size_t room_in_new_start();

// The UTF-16 units a command takes in a start, with its join.
size_t units_in_start(const std::string& command);

// Runs the commands of one start, what they write dropped, and says how the
// start ended. Our own lines are flushed first, so that they and the
// interpreter's output reach the console in the order they happen.
platform::Ending run_start(const std::vector<std::string>& commands);

// Runs one command with our own standard input (PAUSE, which waits for the
// user's key). A start that could not be made says so, with the system's
// error code, as the drives' starts do.
void run_with_user_input(const std::string& command);

// Runs one command line and returns what it printed, in UTF-8; empty if it
// could not run, and a start that could not be made says so.
std::string command_output(const std::string& command);

}  // namespace shell
