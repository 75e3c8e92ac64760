// The command interpreter (cmd.exe on Windows), started as
// "cmd.exe /d /u /v:off /c <command>". Commands are UTF-8 text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// How commands are joined in one start: each runs to completion before the
// next, and a failed one never stops the ones after it (as "&&" would).
const char kChainJoin[] = " & ";

// The text after "/c" for commands that run in one start.
inline std::string join_chain(const std::vector<std::string>& commands) {
    std::string chain;
    for (const std::string& command : commands) {
        if (!chain.empty()) chain += kChainJoin;
        chain += command;
    }
    return chain;
}

// The most UTF-16 units the text after "/c" may hold. cmd.exe takes 8,191,
// and Wine's crashes past 8,192.
const size_t kMaxCommandUnits = 8000;

// A start of the interpreter that has not ended after this many seconds is
// stopped, so that a start that never ends cannot hold the run for ever: far
// beyond any sound start (the slowest of the Wine benchmark takes under half
// a second). PAUSE, which waits for the user, has no limit.
const unsigned kTimeLimitSeconds = 120;

// How a start of the interpreter ended.
struct Ending {
    enum How {
        kEnded,       // by itself
        kStopped,     // it ran past kTimeLimitSeconds, and we ended it
        kNotStopped,  // it ran past the limit and could not be ended: it may still act
        kNotStarted,  // it could not be started, and nothing ran
    };
    How how = kEnded;
    unsigned long error = 0;  // kNotStarted: the system's error code (GetLastError; errno in the stand-in)
};

// Takes, as they come, the bytes the interpreter writes to one of its streams
// (UTF-16LE for its own text, because of /u).
using StreamReader = std::function<void(const char* bytes, size_t size)>;

// The interpreter's stdout and stderr: where a stream has a reader, what the
// interpreter writes there goes to the reader; where it is dropped, nowhere
// (NUL); otherwise it writes to our own stream itself.
struct Streams {
    StreamReader out;
    StreamReader err;
    bool drop_out = false;
    bool drop_err = false;
};

// Runs the commands in one start of the interpreter, joined with kChainJoin,
// in order. Their standard input is at its end from the start, so a question
// (del meeting a folder) is answered "no" at once and the chain goes on. A
// start that runs past the time limit is ended (the interpreter we started,
// nothing else), and we go on without waiting when it cannot be.
Ending run_commands(const std::vector<std::string>& commands, const Streams& streams = Streams());

// run_commands with one command.
void run_system(const std::string& command);

// Runs one command line with our own standard input, without a time limit:
// PAUSE waits for the user's key. Says how the start ended.
Ending run_with_user_input(const std::string& command, const Streams& streams = Streams());

// Runs one command line and collects the bytes it writes to stdout; its input
// is at its end, its stderr goes to errors (or, without one, to ours).
// Returns false, with no output, when the command could not be started or
// did not end within the time limit; how the start ended goes to ending,
// when given.
bool read_command_output(const std::string& command, std::string& output, const StreamReader& errors = nullptr,
                         Ending* ending = nullptr);

}  // namespace platform
