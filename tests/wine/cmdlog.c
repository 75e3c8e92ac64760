/* Command logger for the Wine test prefix.
 *
 * Installed as C:\windows\system32\cmd.exe, with the real interpreter copied
 * to cmd-real.exe in the same folder. It appends everything after its own
 * program name, exactly as the caller sent it, as one UTF-8 line to the file
 * named by the NODREL_CMDLOG environment variable (a Windows path), then runs
 * cmd-real.exe with that same rest of the line, sharing our standard handles,
 * and exits with its exit code.
 *
 * For tests of a race: when NODREL_BECOMES_FOLDER names a file (a Windows
 * path) that the command line names in double quotes, the file turns into a
 * folder holding keep.txt before the real interpreter starts, that is after
 * the caller has looked at the file.
 *
 * For tests of a drive that goes away during its scan: when NODREL_PULLED_AT
 * (or NODREL_SWAPPED_AT) names a path (a Windows path) that the command line
 * names in double quotes, the drive's folder, NODREL_DRIVE_FOLDER (the Unix
 * folder behind the drive's dosdevices link, as a "\\?\unix\..." path), is
 * moved aside to "<folder>-pulled" before the real interpreter starts, as a
 * stick pulled out; for a swap an empty folder takes its place.
 *
 * For tests of a start that never ends: when NODREL_HANGS_AT names a path (a
 * Windows path) that the command line names in double quotes, only the
 * commands before the first one that names it are run (the line is cut before
 * the " & " that joins that command, outside double quotes), and then this
 * program never ends, holding its standard handles, until it is terminated.
 *
 * For tests that read what the interpreter complains of, which the caller
 * sends nowhere: when NODREL_CMDERR names a file (a Windows path), the real
 * interpreter's stderr is appended to it in place of the handle we got.
 *
 * For tests of a work file that cannot be deleted: NODREL_STUCK_AFTER is
 * "<n>:<name>"; when the real interpreter of the n-th start (the n-th line of
 * the log) has ended, the file of that name in the current folder is made
 * read-only, and made first where it is missing.
 *
 * When Wine fails to start cmd-real.exe, this logger tries again, and notes
 * each failure in the file of NODREL_CMDRETRIES (a Windows path), never on a
 * stream of the caller's.
 */
#include <windows.h>
#include <wchar.h>

/* The part of a command line after the program name and the one blank or tab
 * that ends it, using the rule Windows programs use for the program name:
 * quoted up to the next double quote, otherwise up to the first blank or tab.
 * Any further blank stays in the rest, so the log shows it. */
static const wchar_t *rest_of_line(const wchar_t *line)
{
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    }
    if (*line == L' ' || *line == L'\t') ++line;
    return line;
}

/* Appends the line and a newline to the log file, in UTF-8. */
static void log_line(const wchar_t *rest)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"NODREL_CMDLOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;

    int size = WideCharToMultiByte(CP_UTF8, 0, rest, -1, NULL, 0, NULL, NULL);
    if (size <= 0) return;
    char *text = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size + 1);
    if (text == NULL) return;
    WideCharToMultiByte(CP_UTF8, 0, rest, -1, text, size, NULL, NULL);
    text[size - 1] = '\n';  /* in place of the final zero */

    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text, (DWORD)size, &written, NULL);
        CloseHandle(file);
    }
    HeapFree(GetProcessHeap(), 0, text);
}

static void race_file_into_folder(const wchar_t *rest)
{
    wchar_t path[MAX_PATH], quoted[MAX_PATH + 2];
    DWORD length = GetEnvironmentVariableW(L"NODREL_BECOMES_FOLDER", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    wsprintfW(quoted, L"\"%s\"", path);
    if (wcsstr(rest, quoted) == NULL) return;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path) || !CreateDirectoryW(path, NULL)) return;
    wchar_t keep[MAX_PATH + 16];
    wsprintfW(keep, L"%s\\keep.txt", path);
    HANDLE file = CreateFileW(keep, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "keep", 4, &written, NULL);
        CloseHandle(file);
    }
}

static void pull_drive(const wchar_t *rest)
{
    static const wchar_t *const variables[] = {L"NODREL_PULLED_AT", L"NODREL_SWAPPED_AT"};
    for (int i = 0; i < 2; ++i) {
        wchar_t path[MAX_PATH], quoted[MAX_PATH + 2], folder[MAX_PATH], aside[MAX_PATH + 8];
        DWORD length = GetEnvironmentVariableW(variables[i], path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) continue;
        wsprintfW(quoted, L"\"%s\"", path);
        if (wcsstr(rest, quoted) == NULL) continue;
        length = GetEnvironmentVariableW(L"NODREL_DRIVE_FOLDER", folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) continue;
        wsprintfW(aside, L"%s-pulled", folder);
        if (!MoveFileW(folder, aside)) continue;
        if (i == 1) CreateDirectoryW(folder, NULL);
    }
}

/* Where the line is cut for a start that never ends: before the " & " (outside
 * double quotes) that joins the first command naming NODREL_HANGS_AT in double
 * quotes, or at the start of the line when that is the first command. Returns
 * NULL when the variable is unset or the line does not name the path. */
static const wchar_t *hang_point(const wchar_t *rest)
{
    wchar_t path[MAX_PATH], quoted[MAX_PATH + 2];
    DWORD length = GetEnvironmentVariableW(L"NODREL_HANGS_AT", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    wsprintfW(quoted, L"\"%s\"", path);
    const wchar_t *named = wcsstr(rest, quoted);
    if (named == NULL) return NULL;
    const wchar_t *cut = rest;
    int inside_quotes = 0;
    for (const wchar_t *at = rest; at < named; ++at) {
        if (*at == L'"') inside_quotes = !inside_quotes;
        else if (!inside_quotes && wcsncmp(at, L" & ", 3) == 0) cut = at;
    }
    return cut;
}

/* How many lines the log holds: the number of this start, once it is logged. */
static unsigned long logged_starts(void)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"NODREL_CMDLOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    unsigned long lines = 0;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) {
        for (DWORD i = 0; i < got; ++i) lines += buffer[i] == '\n';
    }
    CloseHandle(file);
    return lines;
}

static void stick_work_file(void)
{
    wchar_t value[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"NODREL_STUCK_AFTER", value, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    wchar_t *name = NULL;
    unsigned long after = wcstoul(value, &name, 10);
    if (name == value || *name != L':' || name[1] == L'\0' || after != logged_starts()) return;
    ++name;
    HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY);
}

/* Appends one line to the file of NODREL_CMDRETRIES, when it is set. */
static void note_retry(const char *message, int size)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"NODREL_CMDRETRIES", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, message, (DWORD)size, &written, NULL);
    CloseHandle(file);
}

/* Our standard handle, made inheritable so that the real interpreter gets it. */
static HANDLE shared_handle(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    if (handle != NULL && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

/* The file of NODREL_CMDERR, opened to append and inheritable; NULL when unset. */
static HANDLE complaints_file(void)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"NODREL_CMDERR", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    return file == INVALID_HANDLE_VALUE ? NULL : file;
}

int main(void)
{
    const wchar_t *rest = rest_of_line(GetCommandLineW());
    log_line(rest);
    race_file_into_folder(rest);
    pull_drive(rest);
    const wchar_t *hang = hang_point(rest);
    if (hang == rest) {
        for (;;) Sleep(INFINITE);  /* not even the first command runs */
    }

    /* cmd-real.exe beside this program. */
    wchar_t real[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, real, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 9009;
    wchar_t *name = wcsrchr(real, L'\\');
    name = name != NULL ? name + 1 : real;
    static const wchar_t real_name[] = L"cmd-real.exe";
    if ((size_t)(name - real) + wcslen(real_name) + 1 > MAX_PATH) return 9009;
    wcscpy(name, real_name);

    /* Its command line: its own name, one blank, then our rest unchanged. */
    size_t rest_length = wcslen(rest);
    wchar_t *line = HeapAlloc(GetProcessHeap(), 0, (rest_length + 32) * sizeof(wchar_t));
    if (line == NULL) return 9009;
    wcscpy(line, L"cmd.exe ");
    if (hang != NULL) {
        wcsncat(line, rest, (size_t)(hang - rest));  /* the switches and the commands before the hang */
    } else {
        wcscat(line, rest);
    }

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = shared_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = shared_handle(STD_OUTPUT_HANDLE);
    HANDLE complaints = complaints_file();
    startup.hStdError = complaints != NULL ? complaints : shared_handle(STD_ERROR_HANDLE);

    /* Wine's CreateProcessW fails now and then on a busy machine (about once in a thousand starts); that
     * is this logger's failure, not the caller's, so it tries again, and notes it in a file of its own. */
    PROCESS_INFORMATION process;
    int tries = 0;
    while (!CreateProcessW(real, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        DWORD error = GetLastError();
        char message[96];
        int length = wsprintfA(message, "cmdlog: starting cmd-real.exe failed (error %lu), try %d\r\n",
                               error, tries + 1);
        note_retry(message, length);
        if (++tries == 5) return 9009;
        Sleep(100);
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (hang != NULL) {
        CloseHandle(process.hProcess);
        for (;;) Sleep(INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    stick_work_file();
    return (int)code;
}
