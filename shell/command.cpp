#include "shell/command.h"

#include <cstdio>
#include <vector>

#include "platform/console_window.h"
#include "platform/files.h"
#include "platform/interpreter.h"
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

size_t CommandQueue::room_in_last_start() const {
    if (starts_.empty()) return room_in_new_start();
    const size_t used = starts_.back().units + kJoinUnits;
    return used >= platform::kMaxCommandUnits + kJoinUnits ? 0 : platform::kMaxCommandUnits + kJoinUnits - used;
}

void CommandQueue::add(const std::string& command) {
    // A command is never cut: one longer than a start runs alone.
    const size_t units = units_in_start(command);
    if (starts_.empty() || units > room_in_last_start()) starts_.emplace_back();
    Start& start = starts_.back();
    start.units += start.commands.empty() ? units - kJoinUnits : units;
    start.commands.push_back(command);
}

std::vector<Start> CommandQueue::take() {
    std::vector<Start> starts;
    starts.swap(starts_);
    return starts;
}

platform::Ending run_start(const std::vector<std::string>& commands) {
    std::fflush(stdout);
    const platform::Ending ending = platform::run_commands(commands, dropped_streams());
    end_streams();
    return ending;
}

namespace {

// A start that could not be made: nothing of it ran.
void say_if_not_started(const platform::Ending& ending) {
    if (ending.how == platform::Ending::kNotStarted) say(format(text::kInterpreterNotStarted, ending.error));
}

}  // namespace

void run_with_user_input(const std::string& command) {
    std::fflush(stdout);
    const platform::Ending ending = platform::run_with_user_input(command, interpreter_streams());
    end_streams();
    say_if_not_started(ending);
}

std::string command_output(const std::string& command) {
    std::fflush(stdout);
    std::string output;
    platform::Ending ending;
    if (!platform::read_command_output(command, output, let_go, &ending)) output.clear();
    end_streams();
    say_if_not_started(ending);
    // The interpreter writes its own commands' output in UTF-16LE (/u).
    return text::utf16le_to_utf8(output);
}

}  // namespace shell
