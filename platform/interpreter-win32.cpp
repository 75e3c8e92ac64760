// The command interpreter: cmd.exe from the system folder, started directly.
//
// The path comes from GetSystemDirectoryW, never from COMSPEC or PATH, which
// anything on the machine may have changed. The switches matter too:
//   /d      skips the "Command Processor\AutoRun" registry commands, which
//           malware plants to run before every command line;
//   /u      makes dir write its redirected listings in UTF-16, every name
//           exact; in a code page, names Windows cannot show there come out
//           as look-alikes of other names;
//   /v:off  keeps a '!' in a file name from being expanded as a variable.
// The command line goes through CreateProcessW, so names reach cmd.exe in
// UTF-16 too, unchanged by any code page.
#include "platform/interpreter.h"

#include <vector>
#include <windows.h>

#include "text/unicode.h"

namespace platform {
namespace {

// Full path of cmd.exe in the system folder; empty if that folder is unknown,
// with the system's error code set.
std::wstring interpreter_path() {
    wchar_t folder[MAX_PATH + 1];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (length > MAX_PATH) SetLastError(ERROR_BUFFER_OVERFLOW);
    if (length == 0 || length > MAX_PATH) return std::wstring();
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    path += L"cmd.exe";
    return path;
}

// An inheritable copy of one of our own handles, made for one child and closed
// once it has started, so that our handles themselves are never inherited.
class ChildHandle {
public:
    explicit ChildHandle(HANDLE handle) : handle_(handle) {
        // Null or invalid (no such stream): hand the value on as it is.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
        HANDLE self = GetCurrentProcess();
        HANDLE copy = nullptr;
        if (DuplicateHandle(self, handle, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
            handle_ = copy;
            owned_ = true;
        }
    }
    ~ChildHandle() {
        if (owned_) CloseHandle(handle_);
    }
    ChildHandle(const ChildHandle&) = delete;
    ChildHandle& operator=(const ChildHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
    bool owned_ = false;
};

// The read end of a pipe whose write end is already closed: an input that is
// at its end from the start. A question from del reads "no" from it at once.
class EndedInput {
public:
    EndedInput() {
        HANDLE write_end = nullptr;
        if (CreatePipe(&read_end_, &write_end, nullptr, 0)) {
            CloseHandle(write_end);
        } else {
            read_end_ = nullptr;
        }
    }
    ~EndedInput() {
        if (read_end_ != nullptr) CloseHandle(read_end_);
    }
    EndedInput(const EndedInput&) = delete;
    EndedInput& operator=(const EndedInput&) = delete;
    HANDLE get() const { return read_end_; }

private:
    HANDLE read_end_ = nullptr;
};

enum class Input { kEnded, kUser };

// A start of the interpreter: its process, or null and the system's error
// code when it could not be started.
struct Launch {
    HANDLE process = nullptr;
    DWORD error = 0;
};

// Starts "cmd.exe /d /u /v:off /c <command>" with our stdin or one at its
// end; as stdout and stderr our own (null) or the given inheritable handles.
Launch start_interpreter(const std::string& command, Input input, HANDLE child_stdout, HANDLE child_stderr) {
    const std::wstring application = interpreter_path();
    if (application.empty()) return {nullptr, GetLastError()};

    const std::u16string line = u"cmd.exe /d /u /v:off /c " + text::utf8_to_utf16(command);
    std::vector<wchar_t> writable(line.begin(), line.end());  // CreateProcessW may write to it
    writable.push_back(L'\0');

    EndedInput ended;
    if (input == Input::kEnded && ended.get() == nullptr) return {nullptr, GetLastError()};
    ChildHandle in(input == Input::kUser ? GetStdHandle(STD_INPUT_HANDLE) : ended.get());
    ChildHandle out(child_stdout != nullptr ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE));
    ChildHandle err(child_stderr != nullptr ? nullptr : GetStdHandle(STD_ERROR_HANDLE));

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = child_stdout != nullptr ? child_stdout : out.get();
    startup.hStdError = child_stderr != nullptr ? child_stderr : err.get();

    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    // A start that fails ran nothing, so one more try is safe; a busy machine
    // sometimes refuses a start once.
    bool started = false;
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        started = CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &process) != 0;
    }
    if (!started) return {nullptr, GetLastError()};
    CloseHandle(process.hThread);
    return {process.hProcess, 0};
}

// Ends a start that ran past the time limit: the interpreter we started, and
// nothing else. Termination completes asynchronously; an interpreter that is
// still there after a short while is left, and may still act.
Ending stop_start(HANDLE process) {
    const DWORD kStopWaitMs = 5000;
    TerminateProcess(process, ERROR_TIMEOUT);
    return {WaitForSingleObject(process, kStopWaitMs) == WAIT_OBJECT_0 ? Ending::kStopped : Ending::kNotStopped};
}

const DWORD kTimeLimitMs = kTimeLimitSeconds * 1000;

// One stream of the interpreter, coming to us through a pipe of its own: a
// named pipe, whose end of ours is read with overlapped reads, so that one
// thread waits at once for both streams, the interpreter's end and the time
// limit, and a read can be given up (an interpreter that cannot be ended
// keeps its end of the pipe open).
struct PipeStream {
    HANDLE ours = nullptr;    // read, overlapped; never inherited
    HANDLE child = nullptr;   // write, inheritable; closed once the child has started
    OVERLAPPED overlapped{};  // its event is signaled when a read completes
    char buffer[4096];
    const StreamReader* reader = nullptr;
    bool pending = false;  // a read is under way
    bool ended = true;     // no more reads: the writers are gone, or we gave up
};

void close_handle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// A number in decimal digits. (wsprintfW would bring in USER32.dll, and with
// it the window system, for one name.)
std::wstring decimal(unsigned long number) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + number % 10));
        number /= 10;
    } while (number != 0);
    return digits;
}

// Makes the pipe; its name holds our process id and a counter, and one that
// another process has taken already is passed over.
bool open_stream(PipeStream& stream, const StreamReader& reader) {
    static unsigned counter = 0;
    stream.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stream.overlapped.hEvent == nullptr) return false;
    for (int attempt = 0; attempt < 16 && stream.child == nullptr; ++attempt) {
        const std::wstring name =
            std::wstring(L"\\\\.\\pipe\\nodrel-") + decimal(GetCurrentProcessId()) + L"-" + decimal(++counter);
        stream.ours = CreateNamedPipeW(name.c_str(),
                                       PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, sizeof stream.buffer,
                                       0, nullptr);
        if (stream.ours == INVALID_HANDLE_VALUE) {
            stream.ours = nullptr;
            continue;
        }
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        stream.child = CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inherited, OPEN_EXISTING, 0,
                                   nullptr);
        if (stream.child == INVALID_HANDLE_VALUE) {
            stream.child = nullptr;
            close_handle(stream.ours);
        }
    }
    if (stream.child == nullptr) return false;
    stream.reader = &reader;
    stream.ended = false;
    return true;
}

void close_stream(PipeStream& stream) {
    close_handle(stream.ours);
    close_handle(stream.child);
    close_handle(stream.overlapped.hEvent);
}

// Asks for the next bytes; the event is signaled when they come, at once or
// later, or when the writers are gone.
void read_next(PipeStream& stream) {
    if (ReadFile(stream.ours, stream.buffer, sizeof stream.buffer, nullptr, &stream.overlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
        stream.pending = true;
    } else {
        stream.ended = true;  // the pipe is broken: every writer has closed its end
    }
}

// A read has completed: hands its bytes on and asks for more.
void take_read(PipeStream& stream) {
    stream.pending = false;
    DWORD got = 0;
    if (!GetOverlappedResult(stream.ours, &stream.overlapped, &got, FALSE)) {
        stream.ended = true;
        return;
    }
    if (got > 0) (*stream.reader)(stream.buffer, got);
    read_next(stream);
}

// Gives up a read under way, and waits until the system no longer uses its
// buffer.
void give_up(PipeStream& stream) {
    if (stream.pending) {
        CancelIo(stream.ours);
        DWORD got = 0;
        if (GetOverlappedResult(stream.ours, &stream.overlapped, &got, TRUE) && got > 0) {
            (*stream.reader)(stream.buffer, got);
        }
        stream.pending = false;
    }
    stream.ended = true;
}

// Hands on what comes through the streams until both are at their end and
// the interpreter has ended, or until the limit (INFINITE: none) has passed
// since `since`. Returns false at the limit.
bool pump_until(HANDLE process, PipeStream* streams[2], DWORD since, DWORD limit) {
    bool process_ended = false;
    for (;;) {
        HANDLE waits[3];
        PipeStream* waiting[3] = {};
        DWORD count = 0;
        if (!process_ended) waits[count++] = process;
        for (int i = 0; i < 2; ++i) {
            if (!streams[i]->pending) continue;
            waiting[count] = streams[i];
            waits[count++] = streams[i]->overlapped.hEvent;
        }
        if (count == 0) return true;
        DWORD wait = INFINITE;
        if (limit != INFINITE) {
            const DWORD passed = GetTickCount() - since;
            wait = passed >= limit ? 0 : limit - passed;
        }
        const DWORD result = WaitForMultipleObjects(count, waits, FALSE, wait);
        if (result == WAIT_TIMEOUT) return false;
        if (result >= WAIT_OBJECT_0 + count) return false;  // the wait failed: take it for the limit
        const DWORD index = result - WAIT_OBJECT_0;
        if (waiting[index] != nullptr) {
            take_read(*waiting[index]);
        } else {
            process_ended = true;
        }
    }
}

// NUL, inheritable: where a dropped stream goes. Null when it cannot be opened.
HANDLE open_nowhere() {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                 OPEN_EXISTING, 0, nullptr);
    return nowhere == INVALID_HANDLE_VALUE ? nullptr : nowhere;
}

// A dropped stream's child end is NUL; a stream with a reader gets a pipe.
bool open_child_end(PipeStream& stream, const StreamReader& reader, bool dropped) {
    if (dropped) return (stream.child = open_nowhere()) != nullptr;
    return !reader || open_stream(stream, reader);
}

// Runs one command line with a stream of its own for each reader, read while
// the interpreter runs so that it never blocks on a full pipe, and handed on
// as it comes. With a limit, a start that runs past it is ended, and the
// pipes are read for a short while more: a process we did not start may hold
// their other ends.
Ending run_through_pipes(const std::string& command, Input input, const Streams& streams, bool limited) {
    PipeStream out, err;
    PipeStream* both[2] = {&out, &err};
    if (!open_child_end(out, streams.out, streams.drop_out) || !open_child_end(err, streams.err, streams.drop_err)) {
        const Ending not_started{Ending::kNotStarted, GetLastError()};
        close_stream(out);
        close_stream(err);
        return not_started;
    }
    const Launch launch = start_interpreter(command, input, out.child, err.child);
    HANDLE process = launch.process;
    // Our copies of the write ends must go, or the end of the output never comes.
    close_handle(out.child);
    close_handle(err.child);
    Ending ending{Ending::kNotStarted, launch.error};
    if (process != nullptr) {
        ending = Ending{};
        for (PipeStream* stream : both) {
            if (!stream->ended) read_next(*stream);
        }
        const DWORD since = GetTickCount();
        if (!pump_until(process, both, since, limited ? kTimeLimitMs : INFINITE)) {
            ending = stop_start(process);
            const DWORD kDrainMs = 2000;
            pump_until(process, both, GetTickCount(), kDrainMs);
        }
        CloseHandle(process);
    }
    for (PipeStream* stream : both) {
        give_up(*stream);
        close_stream(*stream);
    }
    return ending;
}

}  // namespace

Ending run_commands(const std::vector<std::string>& commands, const Streams& streams) {
    return run_through_pipes(join_chain(commands), Input::kEnded, streams, true);
}

void run_system(const std::string& command) { run_commands({command}); }

Ending run_with_user_input(const std::string& command, const Streams& streams) {
    return run_through_pipes(command, Input::kUser, streams, false);
}

bool read_command_output(const std::string& command, std::string& output, const StreamReader& errors,
                         Ending* ending) {
    output.clear();
    Streams streams;
    streams.out = [&output](const char* bytes, size_t size) { output.append(bytes, size); };
    streams.err = errors;
    const Ending how = run_through_pipes(command, Input::kEnded, streams, true);
    if (ending != nullptr) *ending = how;
    if (how.how == Ending::kEnded) return true;
    output.clear();
    return false;
}

}  // namespace platform
