// The stand-in's command line handling: %VAR% expansion, quotes, "^", separators,
// redirection, echo, pause, unknown commands, and the transcript of command lines.
#include <chrono>
#include <cstdio>

#include "platform/interpreter.h"
#include "standin/cmd.h"
#include "standin/transcript.h"
#include "standin_fixture.h"

namespace standin_test {
namespace {

// One echo-style command and the exact UTF-8 text expected once its UTF-16LE output is converted.
struct OutputCase {
    const char* command;
    const char* output;  // what read_command_output collects
};

// Makes gtest name a failing parameter by its command instead of by raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.command; }

class StandinOutput : public StandinTree, public ::testing::WithParamInterface<OutputCase> {
  protected:
    void SetUp() override {
        StandinTree::SetUp();
        // The variable holding "&" shows that expansion happens before the line is split at
        // separators.
        env_.set("NODREL_T_VAR", "value");
        env_.set("NODREL_T_AMP", "one&echo two");
        // The unset variable checks that an unknown %NAME% is left in the text as written.
        env_.unset("NODREL_T_UNSET");
    }
};

TEST_P(StandinOutput, CollectsWhatCmdWrites) {
    // The string starts non-empty, and the exact match below shows that read_command_output
    // replaces what was there instead of appending.
    std::string output = "left from before";
    ASSERT_TRUE(platform::read_command_output(GetParam().command, output));
    // The collected output is UTF-16LE, so it is converted before it is compared with the UTF-8
    // expectations.
    EXPECT_EQ(text::utf16le_to_utf8(output), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    StandinEcho, StandinOutput,
    ::testing::Values(
        OutputCase{"echo hello", "hello\r\n"},
        OutputCase{"echo  two  blanks ", " two  blanks \r\n"},
        OutputCase{"ECHO \"quoted & kept\"", "\"quoted & kept\"\r\n"},
        OutputCase{"echo.", "\r\n"},
        OutputCase{"echo", "ECHO is on.\r\n"},
        OutputCase{"echo x!y!", "x!y!\r\n"}));

// Names match case-insensitively, a "%" with no closing name is kept, and an unset name stays
// literal even when a set one follows it.
INSTANTIATE_TEST_SUITE_P(
    StandinVariables, StandinOutput,
    ::testing::Values(
        OutputCase{"echo %NODREL_T_VAR%", "value\r\n"},
        OutputCase{"echo \"%NODREL_T_VAR%\"", "\"value\"\r\n"},
        OutputCase{"echo %nodrel_t_var%", "value\r\n"},
        OutputCase{"echo %NODREL_T_UNSET%", "%NODREL_T_UNSET%\r\n"},
        OutputCase{"echo %NODREL_T_UNSET%%NODREL_T_VAR%", "%NODREL_T_UNSET%value\r\n"},
        OutputCase{"echo %%NODREL_T_VAR%%", "%value%\r\n"},
        OutputCase{"echo 100%", "100%\r\n"},
        // Expansion comes first, so an "&" in a value splits the line.
        OutputCase{"echo %NODREL_T_AMP%", "one\r\ntwo\r\n"}));

// The blank before "&&", "||" or ">" stays part of echo's text, so "echo a && echo b" prints "a "
// first. A failing command runs the "||" branch and skips the "&&" one.
INSTANTIATE_TEST_SUITE_P(
    StandinSeparators, StandinOutput,
    ::testing::Values(
        OutputCase{"echo a&echo b", "a\r\nb\r\n"},
        OutputCase{"echo a^&echo b", "a&echo b\r\n"},
        OutputCase{"echo a && echo b", "a \r\nb\r\n"},
        OutputCase{"nosuch 2>nul && echo b", ""},
        OutputCase{"nosuch 2>nul || echo b", "b\r\n"},
        OutputCase{"echo a || echo b", "a \r\n"},
        OutputCase{"echo a > nul", ""},
        OutputCase{"echo a^>b", "a>b\r\n"},
        OutputCase{"nosuch 2>&1", "'nosuch' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n"}));

using StandinInterpreter = StandinTree;

// Each redirected echo keeps its blank before ">" but not before ">>". "1>>F.TXT" appends to the
// same file, since the name matches without regard to case.
TEST_F(StandinInterpreter, RedirectionWritesAndAppendsCrlfLines) {
    platform::run_system("echo one > f.txt");
    platform::run_system("echo two>>f.txt");
    platform::run_system("echo three 1>>F.TXT");
    EXPECT_EQ(work_file("f.txt"), "one \r\ntwo\r\nthree \r\n");
}

TEST_F(StandinInterpreter, ComplaintsGoToStderrOnly) {
    std::string output;
    // Only stderr is redirected, so stdout stays empty and the complaint goes to err.txt.
    ASSERT_TRUE(platform::read_command_output("b.exe 2> err.txt", output));
    EXPECT_EQ(output, "");
    EXPECT_NE(work_file("err.txt").find("'b.exe' is not recognized"), std::string::npos);
    std::set<std::string> work_names;
    // The work folder must hold err.txt alone, so the redirection leaves no other file behind.
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
        work_names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(work_names, std::set<std::string>{"err.txt"});
}

TEST_F(StandinInterpreter, RunSystemWritesInOrderWithTheProgramsOwnOutput) {
    ::testing::internal::CaptureStdout();
    // printf and run_system share the captured stdout. The middle text must land between the two
    // printf calls, not before or after them.
    std::printf("before|");
    platform::run_system("echo middle");
    std::printf("|after");
    // With /u, the interpreter's own output to a pipe or file is UTF-16LE.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("before|m\0i\0d\0d\0l\0e\0\r\0\n\0|after", 29));
}

TEST_F(StandinInterpreter, PauseReadsOneLineOfInput) {
    FILE* keys = std::tmpfile();
    ASSERT_NE(keys, nullptr);
    // Two lines are written and the file is rewound, so pause reads from the start.
    std::fputs("first key line\nnext line\n", keys);
    std::rewind(keys);
    std::string output;
    standin::run_command_line("pause", &output, keys);
    EXPECT_EQ(output, "Press any key to continue... ");
    char rest[64] = {};
    // Pause must consume exactly the first line: the next fgets still gets "next line".
    ASSERT_NE(std::fgets(rest, sizeof rest, keys), nullptr);
    EXPECT_STREQ(rest, "next line\n");
    std::fclose(keys);
}

TEST_F(StandinInterpreter, PauseReturnsAtEndOfInput) {
    // The input has no newline, so pause ends at end of file and echo's output follows on the same
    // line.
    std::ofstream(work_ + "/keys.txt") << "no newline";
    std::string output;
    ASSERT_TRUE(platform::read_command_output("PAUSE < keys.txt & echo done", output));
    EXPECT_EQ(text::utf16le_to_utf8(output), "Press any key to continue... done\r\n");
}

TEST_F(StandinInterpreter, TranscriptKeepsEachLineAsReceived) {
    std::string log = root_ + "/transcript.log";
    // NODREL_TRANSCRIPT names the log file that each received line is also written to.
    env_.set("NODREL_TRANSCRIPT", log);
    env_.set("NODREL_T_VAR", "value");
    standin::clear_transcript();
    // The lines are recorded as sent, before %VAR% expansion or redirection, whether run through
    // run_system or read_command_output.
    const std::vector<std::string> sent = {"echo %NODREL_T_VAR% > out.txt", "dir /b \"E:\\*.txt\"", "nosuch 2>nul"};
    platform::run_system(sent[0]);
    std::string output;
    platform::read_command_output(sent[1], output);
    platform::run_system(sent[2]);
    EXPECT_EQ(standin::transcript(), sent);
    EXPECT_EQ(read_file(log), sent[0] + "\n" + sent[1] + "\n" + sent[2] + "\n");
    EXPECT_EQ(work_file("out.txt"), "value \r\n");

    // Clearing empties the in-memory transcript, but the log file keeps the three lines.
    standin::clear_transcript();
    EXPECT_TRUE(standin::transcript().empty());
    EXPECT_EQ(read_file(log), sent[0] + "\n" + sent[1] + "\n" + sent[2] + "\n");
}

}  // namespace
}  // namespace standin_test

namespace standin_test {
namespace {

// A start asked to hang (NODREL_STANDIN_HANGS_AT) runs the commands before the
// first one that names the path, then never ends: it is ended at the time
// limit, or, when it cannot be (NODREL_STANDIN_CANNOT_STOP), left running.
TEST_F(StandinInterpreter, AStartThatHangsEndsAtTheTimeLimit) {
    // Each case gives the path to hang at, whether stopping is refused, how run_commands should
    // end, the stdout text, and the files left in the stick.
    struct Case {
        const char* what;
        const char* hangs_at;  // nullptr: unset
        bool cannot_stop;
        platform::Ending::How ending;
        const char* output;  // what came to the stdout reader (an echo before " & " keeps its blank)
        std::set<std::string> left;
    } cases[] = {
        {"no hang asked", nullptr, false, platform::Ending::kEnded, "one \r\ntwo \r\n", {}},
        {"a path no command names", "E:\\none.txt", false, platform::Ending::kEnded, "one \r\ntwo \r\n", {}},
        {"hangs at the second del", "E:\\b.txt", false, platform::Ending::kStopped, "one \r\ntwo\r\n", {"b.txt"}},
        {"hangs at the first del", "E:\\a.txt", false, platform::Ending::kStopped, "one\r\n", {"a.txt", "b.txt"}},
        {"cannot be stopped", "E:\\b.txt", true, platform::Ending::kNotStopped, "one \r\ntwo\r\n", {"b.txt"}},
    };
    // A limit of "1" makes a hanging run end after at least 1000 ms, as the timing checks below
    // require.
    env_.set("NODREL_STANDIN_TIME_LIMIT", "1");
    for (const Case& c : cases) {
        // Both files are recreated each round so that each del has something to remove.
        make_file("a.txt");
        make_file("b.txt");
        if (c.hangs_at != nullptr) {
            env_.set("NODREL_STANDIN_HANGS_AT", c.hangs_at);
        } else {
            env_.unset("NODREL_STANDIN_HANGS_AT");
        }
        if (c.cannot_stop) {
            env_.set("NODREL_STANDIN_CANNOT_STOP", "1");
        } else {
            env_.unset("NODREL_STANDIN_CANNOT_STOP");
        }
        std::string output;
        platform::Streams streams;
        // Stdout is collected through the callback as raw bytes, which are converted from UTF-16LE
        // below.
        streams.out = [&output](const char* bytes, size_t size) { output.append(bytes, size); };
        const auto started = std::chrono::steady_clock::now();
        const platform::Ending ending =
            platform::run_commands({"echo one", "del \"E:\\a.txt\"", "echo two", "del \"E:\\b.txt\""}, streams);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(ending.how, c.ending) << c.what;
        EXPECT_EQ(text::utf16le_to_utf8(output), c.output) << c.what;
        EXPECT_EQ(stick_contents(), c.left) << c.what;
        // A run without a hang must finish well inside the limit. A stopped or unstoppable run
        // takes the whole limit, and no more than 2500 ms.
        if (c.ending == platform::Ending::kEnded) {
            EXPECT_LT(took, std::chrono::milliseconds(500)) << c.what;
        } else {
            // The whole limit, and then no wait for the end of a start that cannot be ended.
            EXPECT_GE(took, std::chrono::milliseconds(1000)) << c.what;
            EXPECT_LT(took, std::chrono::milliseconds(2500)) << c.what;
        }
        // The stick is emptied and remade so the next case starts with no files in it.
        std::filesystem::remove_all(stick_);
        std::filesystem::create_directories(stick_);
    }
}

}  // namespace
}  // namespace standin_test
