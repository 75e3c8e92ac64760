// What a started program does with each file its command line names: runs it
// as code, opens it as the user would, or hands it on as data. Decided by the
// operand's position for each program, never by the file's kind. One table
// serves every command line read off a drive. Pure text functions: the
// caller looks at what the operands name.
#pragma once

#include <string>
#include <vector>

namespace readers {

enum class Role {
    // Run as code by its position: rundll32's DLL, regsvr32's file, a script
    // host's script, java's -jar file, powershell's -File, a file piped or
    // redirected into cmd.
    kCode,
    // Opened as a double-click opens it: a shortcut's target, "start "" X",
    // "explorer X", a bare name in cmd's text. Code only when the file is a
    // program or script (it begins with "MZ", or has_program_extension);
    // otherwise it is what the command line poses as: the user's.
    kOpened,
    // Handed to a program as data (rundll32's tokens after the DLL, a
    // script's arguments, what "type" or "copy" reads): never code.
    kPassed,
};

// A file a command line names, as written: quotes removed, "%CD%\" in cmd's
// text taken as the working folder (".\"). Relative to the folder the
// program starts in.
struct Operand {
    std::string token;
    Role role;
};

// True for a name that Windows runs as a program or script by its ending:
// .bat .cmd .com .exe .scr .pif .vbs .vbe .js .jse .wsf .wsh .hta .ps1 .cpl
// .msi .jar, case aside.
bool has_program_extension(const std::string& name);

// The program a path names, for the table: its file name without ".exe",
// in lower case ("C:\Windows\System32\RUNDLL32.EXE" gives "rundll32");
// "%COMSPEC%" gives "cmd".
std::string program_name(const std::string& path);

// The operands of `arguments` when `program` (a path, or a bare name) runs
// them, by the table: rundll32, regsvr32, wscript, cscript, mshta, java,
// javaw, powershell, pwsh, cmd and explorer each by their own rule; any
// other program gets its arguments as data. The program itself is no
// operand: a shortcut's target is kOpened by the caller.
std::vector<Operand> program_operands(const std::string& program, const std::string& arguments);

// The operands of a whole command line whose first word is the program (an
// autorun.inf command, a Run value): that word kOpened, then the rest by
// program_operands.
std::vector<Operand> command_line_operands(const std::string& command_line);

}  // namespace readers
