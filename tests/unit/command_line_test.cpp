// Which file a command line runs as code, which it opens and which it hands
// on as data, by position for each program of the table.
#include <gtest/gtest.h>

#include <sstream>

#include "operands_text.h"
#include "readers/command_line.h"

namespace {

using readers::Role;

using unit_test::shown;

TEST(CommandLine, OperandsByPosition) {
    struct Case {
        const char* program;
        const char* arguments;
        const char* operands;
    } cases[] = {
        // rundll32: the DLL before the comma; the entry point (name or
        // ordinal) is no file; the rest is the DLL's data.
        {"%windir%\\system32\\rundll32.exe", "~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB",
         "[~$WQCL.FAT32] code; [desktop.ini] data; [RET] data; [TLB] data; "},
        {"C:\\Windows\\System32\\RUNDLL32.EXE", "\"E:\\my files\\x.dll\",#1 a.txt",
         "[E:\\my files\\x.dll] code; [a.txt] data; "},
        {"rundll32", "x.dll Entry a.txt", "[x.dll] code; [a.txt] data; "},
        {"regsvr32.exe", "/s /i:arg.txt x.ocx y.dll", "[x.ocx] code; [y.dll] code; "},
        // Script hosts: the first operand that is no switch, the rest data.
        {"C:\\Windows\\System32\\wscript.exe", "//B //E:VBScript.Encode \"~$sys.dat\" Budget.xlsx",
         "[~$sys.dat] code; [Budget.xlsx] data; "},
        {"cscript", "/nologo x.js /y", "[x.js] code; "},
        {"mshta.exe", "help.hta page.html", "[help.hta] code; [page.html] data; "},
        {"javaw", "-cp lib.jar -jar worm.jar doc.txt", "[lib.jar] data; [worm.jar] code; [doc.txt] data; "},
        {"powershell.exe", "-ExecutionPolicy Bypass -File x.ps1 data.txt",
         "[Bypass] data; [x.ps1] code; [data.txt] data; "},
        {"pwsh", "-f x.ps1", "[x.ps1] code; "},
        // explorer opens what it is given.
        {"C:\\Windows\\explorer.exe", "/e,/select,Docs\\a.txt \"My Photos\"",
         "[Docs\\a.txt] opened; [My Photos] opened; "},
        // Any other program gets its arguments as data.
        {"C:\\Windows\\notepad.exe", "notes.txt", "[notes.txt] data; "},
        {"E:\\~$x.exe", "Budget.xlsx", "[Budget.xlsx] data; "},
        // cmd: what it starts is opened (code only when a program); what
        // is piped or redirected into an interpreter, and what a program of
        // the table runs as code, is code; what type or copy reads is data.
        {"C:\\Windows\\System32\\cmd.exe", "/c start \"\" \"~$x.vbs\" & start \"\" \"Budget.xlsx\" & exit",
         "[~$x.vbs] opened; [Budget.xlsx] opened; "},
        {"cmd.exe", "/c start explorer \"My Photos\" & start wscript //B x.dat y",
         "[My Photos] opened; [x.dat] code; [y] data; "},
        {"cmd", "/C type QnAhV.CHK|cmd", "[QnAhV.CHK] code; "},
        {"cmd", "/c type QnAhV.CHK | cmd.exe /c echo", "[QnAhV.CHK] data; "},
        {"cmd", "/c type notes.txt > out.txt", "[notes.txt] data; "},
        {"cmd", "/k cmd < script.txt", "[script.txt] code; "},
        {"cmd", "/c sort < list.txt", "[list.txt] data; [sort] opened; "},
        {"cmd", "/c \" start rundll32 x.dll,Go & Docs \"", "[x.dll] code; [Docs] opened; "},
        {"cmd", "/d /q /r \"%CD%\\_\\x.exe\" & explorer %cd%\\_", "[.\\_\\x.exe] opened; [.\\_] opened; "},
        {"%COMSPEC%", "/c start /min /d E:\\ \"\" x.bat & call y.cmd z", "[x.bat] opened; [y.cmd] opened; [z] data; "},
        {"cmd", "/cstart a^&b.exe && (copy x.exe y.exe) || echo c.exe", "[a&b.exe] opened; [x.exe] data; "
                                                                        "[y.exe] data; [c.exe] data; "},
        {"cmd", "/c cmd /c type p.txt ^| cmd", "[p.txt] code; "},
        {"cmd", "start x.exe", ""},  // no /c: cmd runs nothing of it
        {"cmd", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(readers::program_operands(c.program, c.arguments)), c.operands)
            << c.program << " " << c.arguments;
    }
}

TEST(CommandLine, WholeCommandLines) {
    struct Case {
        const char* line;
        const char* operands;
    } cases[] = {
        {"RUNDLL32.EXE .\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx,ahaezedrn", "[.\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx] code; "},
        {"\"C:\\Program Files\\App\\app.exe\" /update now", "[C:\\Program Files\\App\\app.exe] opened; [now] data; "},
        {"wscript.exe //B \"C:\\Users\\u\\AppData\\x.vbs\"", "[C:\\Users\\u\\AppData\\x.vbs] code; "},
        {"setup.exe", "[setup.exe] opened; "},
        {"\"unclosed", "[unclosed] opened; "},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(readers::command_line_operands(c.line)), c.operands) << c.line;
}

TEST(CommandLine, ProgramNamesAndExtensions) {
    EXPECT_EQ(readers::program_name("C:\\Windows\\System32\\RUNDLL32.EXE"), "rundll32");
    EXPECT_EQ(readers::program_name("%ComSpec%"), "cmd");
    EXPECT_EQ(readers::program_name("C:/x/Cmd.Exe"), "cmd");
    EXPECT_EQ(readers::program_name("E:\\cmd.exe.lnk"), "cmd.exe.lnk");
    for (const char* name : {"a.BAT", "a.cmd", "a.com", "a.exe", "a.scr", "a.pif", "a.vbs", "a.VBE", "a.js",
                             "a.jse", "a.wsf", "a.wsh", "a.hta", "a.ps1", "a.cpl", "a.msi", "a.jar"}) {
        EXPECT_TRUE(readers::has_program_extension(name)) << name;
    }
    for (const char* name : {"a.xlsx", "a.dll", "a.exe.txt", ".exe", "exe", "a.lnk", ""}) {
        EXPECT_FALSE(readers::has_program_extension(name)) << name;
    }
}

}  // namespace
