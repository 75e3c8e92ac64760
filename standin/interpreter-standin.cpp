// The command interpreter of the stand-in: records each start's command line,
// then runs it through the emulated cmd.exe.
#include "platform/interpreter.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "standin/cmd.h"
#include "standin/transcript.h"
#include "standin/volume.h"

namespace platform {

namespace {

// The switches the Windows build starts cmd.exe with.
const char kLaunch[] = "cmd.exe /d /u /v:off /c ";

// For tests of a race: when NODREL_STANDIN_BECOMES_FOLDER names a file
// ("E:\H\x.exe") that a del of this start names, the file turns into a folder
// holding keep.txt before the start runs, after the program has checked it.
void race_file_into_folder(const std::string& chain) {
    const char* path = std::getenv("NODREL_STANDIN_BECOMES_FOLDER");
    if (path == nullptr || *path == '\0' || chain.find("\"" + std::string(path) + "\"") == std::string::npos) return;
    std::string linux_path;
    struct stat info;
    if (!standin::resolve_existing(path, linux_path) || lstat(linux_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    unlink(linux_path.c_str());
    mkdir(linux_path.c_str(), 0755);
    if (FILE* keep = std::fopen((linux_path + "/keep.txt").c_str(), "wb")) {
        std::fputs("keep", keep);
        std::fclose(keep);
    }
    standin::forget_lookups();
}

// For tests of a drive that goes away during its scan: when
// NODREL_STANDIN_PULLED_AT (or NODREL_STANDIN_SWAPPED_AT) names a path
// ("E:\boot.cmd") that this start names in double quotes, the drive's folder
// is moved aside to "<folder>-pulled" before the start runs, as a stick pulled
// out; for a swap an empty folder, another volume, takes its place.
void pull_drive(const std::string& chain) {
    for (const char* variable : {"NODREL_STANDIN_PULLED_AT", "NODREL_STANDIN_SWAPPED_AT"}) {
        const char* path = std::getenv(variable);
        if (path == nullptr || *path == '\0' || chain.find("\"" + std::string(path) + "\"") == std::string::npos) {
            continue;
        }
        standin::pull_drive(path[0], std::string(variable) == "NODREL_STANDIN_SWAPPED_AT");
    }
}

// For tests of a start that cannot be made: when NODREL_STANDIN_NOT_STARTED_AT
// names a path that this start names in double quotes, the start fails, as
// CreateProcessW would, and nothing of it runs.
bool cannot_start(const std::string& chain) {
    const char* path = std::getenv("NODREL_STANDIN_NOT_STARTED_AT");
    return path != nullptr && *path != '\0' && chain.find("\"" + std::string(path) + "\"") != std::string::npos;
}
const unsigned long kNotStartedError = 1450;  // ERROR_NO_SYSTEM_RESOURCES

// The same for a command run alone ("echo %SYSTEMDRIVE%", "PAUSE"): when
// NODREL_STANDIN_NOT_STARTED_COMMAND is exactly its text.
bool cannot_start_command(const std::string& command) {
    const char* text = std::getenv("NODREL_STANDIN_NOT_STARTED_COMMAND");
    return text != nullptr && command == text;
}

// For tests of a work file that cannot be deleted: NODREL_STANDIN_STUCK_AFTER
// is "<n>:<name>"; once the n-th start (counted from 1, every command line
// the interpreter got) has ended, the file of that name in the current
// folder is made read-only, as a scanner that holds it would keep it, and
// made first where it is missing.
void stick_work_file() {
    const char* value = std::getenv("NODREL_STANDIN_STUCK_AFTER");
    if (value == nullptr) return;
    char* name = nullptr;
    const unsigned long after = std::strtoul(value, &name, 10);
    if (name == value || *name != ':' || name[1] == '\0' || after != standin::transcript().size()) return;
    ++name;
    if (FILE* file = std::fopen(name, "ab")) std::fclose(file);
    chmod(name, 0444);
    standin::forget_lookups();
}

// For tests of a start that never ends: when NODREL_STANDIN_HANGS_AT names a
// path ("E:\H\x.exe") that a command of this start names in double quotes,
// the index of the first such command; else npos.
size_t hang_point(const std::vector<std::string>& commands) {
    const char* path = std::getenv("NODREL_STANDIN_HANGS_AT");
    if (path == nullptr || *path == '\0') return std::string::npos;
    const std::string quoted = "\"" + std::string(path) + "\"";
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].find(quoted) != std::string::npos) return i;
    }
    return std::string::npos;
}

// The time limit of a start in milliseconds: kTimeLimitSeconds, or for tests
// NODREL_STANDIN_TIME_LIMIT seconds, so that a test of a start that never
// ends need not wait two minutes.
long time_limit_ms() {
    const char* value = std::getenv("NODREL_STANDIN_TIME_LIMIT");
    char* end = nullptr;
    const unsigned long seconds = value != nullptr ? std::strtoul(value, &end, 10) : 0;
    if (value == nullptr || *value == '\0' || *end != '\0' || seconds == 0 || seconds > kTimeLimitSeconds) {
        return static_cast<long>(kTimeLimitSeconds) * 1000;
    }
    return static_cast<long>(seconds) * 1000;
}

long now_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

// The interpreter of a start that never ends, in a child process: runs the
// commands before the one it hangs at, writes what they wrote to its streams
// (the pipes, or ours), and then waits for ever, its streams still open. It
// dies with the program at the latest.
[[noreturn]] void hang_in_child(const std::string& before, pid_t parent, int out_fd, int err_fd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    if (!before.empty()) {
        std::string out, err;
        standin::run_interpreter(kLaunch + before, out_fd >= 0 ? &out : nullptr, nullptr, err_fd >= 0 ? &err : nullptr);
        if (out_fd >= 0) write_all(out_fd, out);
        if (err_fd >= 0) write_all(err_fd, err);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    for (;;) pause();
}

// Reads what comes through the pipes (-1: none) into out and err until the
// deadline, or until both are at their end. True when both ended.
bool read_until(int fds[2], std::string* texts[2], long deadline) {
    for (;;) {
        struct pollfd polled[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0) continue;
            polled[count] = {fds[i], POLLIN, 0};
            which[count++] = i;
        }
        if (count == 0) return true;
        const long left = deadline - now_ms();
        if (left <= 0) return false;
        if (poll(polled, count, static_cast<int>(left)) < 0) continue;
        for (nfds_t k = 0; k < count; ++k) {
            if (polled[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[which[k]], buffer, sizeof buffer);
            if (got > 0) {
                texts[which[k]]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[which[k]]);
                fds[which[k]] = -1;
            }
        }
    }
}

// A start that hangs: the commands before hang_at run in a child process that
// then never ends; it is ended at the time limit, unless
// NODREL_STANDIN_CANNOT_STOP is set, as for a process that TerminateProcess
// fails on: then it is left running, and we go on without it.
Ending run_hanging_start(const std::vector<std::string>& commands, size_t hang_at, const Streams& streams) {
    const std::vector<std::string> before(commands.begin(), commands.begin() + static_cast<long>(hang_at));
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    if ((streams.out && pipe(out_pipe) != 0) || (streams.err && pipe(err_pipe) != 0)) {
        const Ending not_started{Ending::kNotStarted, static_cast<unsigned long>(errno)};
        for (int fd : {out_pipe[0], out_pipe[1]}) {
            if (fd >= 0) close(fd);
        }
        return not_started;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        if (out_pipe[0] >= 0) close(out_pipe[0]);
        if (err_pipe[0] >= 0) close(err_pipe[0]);
        hang_in_child(join_chain(before), parent, out_pipe[1], err_pipe[1]);
    }
    if (out_pipe[1] >= 0) close(out_pipe[1]);
    if (err_pipe[1] >= 0) close(err_pipe[1]);
    int fds[2] = {out_pipe[0], err_pipe[0]};
    if (child < 0) {  // not started: nothing ran
        const Ending not_started{Ending::kNotStarted, static_cast<unsigned long>(errno)};
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
        return not_started;
    }
    std::string out, err;
    std::string* texts[2] = {&out, &err};
    Ending ending;
    if (read_until(fds, texts, now_ms() + time_limit_ms())) {
        waitpid(child, nullptr, 0);  // it ended of itself
    } else if (std::getenv("NODREL_STANDIN_CANNOT_STOP") != nullptr) {
        ending.how = Ending::kNotStopped;
    } else {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ending.how = Ending::kStopped;
        read_until(fds, texts, now_ms() + 1000);  // what is left in the pipes
    }
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
    standin::forget_lookups();  // the child changed the disk
    if (streams.out && !out.empty()) streams.out(out.data(), out.size());
    if (streams.err && !err.empty()) streams.err(err.data(), err.size());
    return ending;
}

// Runs a command line. A stream with a reader gets what the interpreter wrote
// there once it has run; the others go to ours.
void run_line(const std::string& command, FILE* input, const Streams& streams) {
    std::string out, err;
    standin::run_interpreter(kLaunch + command, streams.out ? &out : nullptr, input, streams.err ? &err : nullptr);
    if (streams.out && !out.empty()) streams.out(out.data(), out.size());
    if (streams.err && !err.empty()) streams.err(err.data(), err.size());
}

// For tests that read what the interpreter complains of: when
// NODREL_STANDIN_COMPLAINTS names a file, what it writes to a dropped stderr
// is appended there.
void keep_complaints(const char* bytes, size_t size) {
    const char* path = std::getenv("NODREL_STANDIN_COMPLAINTS");
    if (path == nullptr || *path == '\0') return;
    if (FILE* file = std::fopen(path, "ab")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
}

// A dropped stream is read like any other, and what comes is let go.
Streams with_drops_read(const Streams& streams) {
    Streams read = streams;
    if (streams.drop_out) read.out = [](const char*, size_t) {};
    if (streams.drop_err) read.err = keep_complaints;
    return read;
}

}  // namespace

Ending run_commands(const std::vector<std::string>& commands, const Streams& given) {
    const Streams streams = with_drops_read(given);
    const std::string chain = join_chain(commands);
    if (cannot_start(chain)) return Ending{Ending::kNotStarted, kNotStartedError};
    standin::record_command(chain);
    race_file_into_folder(chain);
    pull_drive(chain);
    const size_t hang_at = hang_point(commands);
    if (hang_at != std::string::npos) return run_hanging_start(commands, hang_at, streams);
    // No input: a question is answered at once, as from a pipe already closed.
    run_line(chain, nullptr, streams);
    stick_work_file();
    return Ending();
}

void run_system(const std::string& command) { run_commands({command}); }

Ending run_with_user_input(const std::string& command, const Streams& streams) {
    if (cannot_start_command(command)) return Ending{Ending::kNotStarted, kNotStartedError};
    standin::record_command(command);
    run_line(command, stdin, with_drops_read(streams));
    stick_work_file();
    return Ending();
}

bool read_command_output(const std::string& command, std::string& output, const StreamReader& errors,
                         Ending* ending) {
    output.clear();
    if (cannot_start_command(command)) {
        if (ending != nullptr) *ending = Ending{Ending::kNotStarted, kNotStartedError};
        return false;
    }
    if (ending != nullptr) *ending = Ending();
    standin::record_command(command);
    Streams streams;
    streams.out = [&output](const char* bytes, size_t size) { output.append(bytes, size); };
    streams.err = errors;
    run_line(command, nullptr, streams);
    stick_work_file();
    return true;
}

}  // namespace platform
