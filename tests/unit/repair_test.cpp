// What the repair takes for a program that runs code from a file named in its
// arguments: by the target's file name alone, whatever its folder or case.
#include <gtest/gtest.h>

#include "scan/repair.h"

namespace {

TEST(Repair, ProgramsThatRunCodeFromAFile) {
    struct Case {
        const char* target;
        bool runs_code;
    } cases[] = {
        {"%windir%\\system32\\rundll32.exe", true},
        {"C:\\Windows\\System32\\RUNDLL32.EXE", true},
        {"rundll32", true},
        {"C:\\Windows\\System32\\regsvr32.exe", true},
        {"C:\\Windows\\System32\\wscript.exe", true},
        {"C:\\Windows\\System32\\cscript.exe", true},
        {"C:\\Windows\\System32\\mshta.exe", true},
        {"C:\\Windows\\System32\\cmd.exe", true},
        {"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe", true},
        {"C:\\Program Files\\Java\\bin\\javaw.exe", true},
        {"C:/Program Files/Java/bin/java.exe", true},
        {"C:\\Windows\\explorer.exe", false},
        {"C:\\Program Files\\Microsoft Office\\WINWORD.EXE", false},
        {"C:\\Windows\\notepad.exe", false},
        {"E:\\cmd.exe.lnk", false},
        {"E:\\rundll32x.exe", false},
        {"E:\\Docs\\plan.docx", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(scan::runs_code_from_a_file(c.target), c.runs_code) << c.target;
}

}  // namespace
