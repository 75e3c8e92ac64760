// The program of a shortcut is known by its file name, whatever its folder
// or case: those of the table run code from the file named first.
#include <gtest/gtest.h>

#include "readers/command_line.h"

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
        {"C:\\Windows\\explorer.exe", false},
        {"C:\\Program Files\\Microsoft Office\\WINWORD.EXE", false},
        {"C:\\Windows\\notepad.exe", false},
        {"E:\\cmd.exe.lnk", false},
        {"E:\\rundll32x.exe", false},
        {"E:\\Docs\\plan.docx", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::vector<readers::Operand> operands = readers::program_operands(c.target, "x.dat");
        const bool code = !operands.empty() && operands[0].role == readers::Role::kCode;
        EXPECT_EQ(code, c.runs_code) << c.target;
    }
    // cmd, powershell and java run code from a file only at their own place.
    for (const char* target : {"C:\\Windows\\System32\\cmd.exe", "%COMSPEC%"}) {
        EXPECT_EQ(readers::program_operands(target, "/c type x.dat|cmd")[0].role, readers::Role::kCode);
    }
    EXPECT_EQ(readers::program_operands("C:\\x\\WindowsPowerShell\\v1.0\\powershell.exe", "-File x.dat")[0].role,
              readers::Role::kCode);
    EXPECT_EQ(readers::program_operands("C:/Program Files/Java/bin/java.exe", "-jar x.dat")[0].role,
              readers::Role::kCode);
}

}  // namespace
