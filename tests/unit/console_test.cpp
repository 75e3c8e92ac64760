// What our text becomes on its way out: on a console (the stand-in's is a
// terminal, which shows UTF-8) every character exact except those that would
// disturb or mislead the display; in a file or a pipe Big5, as it always was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/console.h"
#include "tests/unit/iconv_big5.h"
#include "tests/unit/written.h"

namespace {

std::string big5(const std::string& utf8) { return unit_test::iconv_big5(utf8); }

// A pseudo-terminal in raw mode (no line end of its own), its far end read by the test.
class Terminal {
  public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        termios mode;
        EXPECT_EQ(tcgetattr(slave, &mode), 0);
        cfmakeraw(&mode);
        EXPECT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
        stream_ = fdopen(slave, "w");
    }
    ~Terminal() {
        std::fclose(stream_);
        close(master_);
    }
    std::FILE* stream() { return stream_; }

    // What the terminal got: waits up to 2 s for `expected` bytes, then a
    // little more for anything beyond them.
    std::string shown(size_t expected) {
        std::fflush(stream_);
        std::string got;
        pollfd ready = {master_, POLLIN, 0};
        char buffer[4096];
        while (poll(&ready, 1, got.size() < expected ? 2000 : 50) > 0) {
            const ssize_t size = read(master_, buffer, sizeof buffer);
            if (size <= 0) break;
            got.append(buffer, static_cast<size_t>(size));
        }
        return got;
    }

  private:
    int master_ = -1;
    std::FILE* stream_ = nullptr;
};

using unit_test::written;

struct Case {
    const char* what;
    std::string text;
    std::string on_console;  // UTF-8 of what the console shows
    std::string in_file;     // the bytes a file gets
};

const char kScanning[] = "正在掃描 ";

TEST(Console, ALineShowsExactOnAConsoleAndGoesToAFileInBig5) {
    const Case cases[] = {
        {"Big5 text", std::string(kScanning) + "E:\\功課", std::string(kScanning) + "E:\\功課",
         big5(std::string(kScanning) + "E:\\功課")},
        {"a letter Big5 lacks", "E:\\Phōtos", "E:\\Phōtos", "E:\\Ph?tos"},
        {"letters of several scripts", "E:\\café ä ё 简", "E:\\café ä ё 简", "E:\\caf? ? ? ?"},
        {"a character beyond 16 bits", "E:\\\xF0\x9D\x84\x9E.exe", "E:\\\xF0\x9D\x84\x9E.exe", "E:\\?.exe"},
        {"right-to-left override", "E:\\photo\u202Egpj.exe", "E:\\photo?gpj.exe", "E:\\photo?gpj.exe"},
        {"bidirectional marks, embeddings and isolates",
         "a\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg\u2066h\u2067i\u2068j\u2069k",
         "a?b?c?d?e?f?g?h?i?j?k", "a?b?c?d?e?f?g?h?i?j?k"},
        {"zero-width characters", "a\u200Bb\u200Cc\u200Dd\uFEFFe\u2060f", "a?b?c?d?e?f", "a?b?c?d?e?f"},
        {"a line end, a tab, a bell and DEL in a name", "E:\\a\nb\rc\td\x07" "e\x7F", "E:\\a?b?c?d?e?",
         "E:\\a?b?c?d?e?"},
        {"a lone surrogate and a byte that starts no character", "E:\\a\xED\xA0\x80" "b\xFF" "c", "E:\\a?b?c",
         "E:\\a?b?c"},
    };
    for (const Case& c : cases) {
        Terminal terminal;
        ASSERT_NE(terminal.stream(), nullptr);
        shell::write_line(terminal.stream(), c.text);
        EXPECT_EQ(terminal.shown(c.on_console.size() + 1), c.on_console + "\n") << c.what;

        std::FILE* file = std::tmpfile();
        shell::write_line(file, c.text);
        EXPECT_EQ(written(file), c.in_file + "\n") << c.what;
        std::fclose(file);
    }
}

TEST(Console, TheInterpretersTextKeepsItsTabsAndLineEnds) {
    const Case cases[] = {
        {"a prompt", "Press any key to continue... ", "Press any key to continue... ",
         "Press any key to continue... "},
        {"Chinese, a tab and a line end", "按下\t任意鍵\n", "按下\t任意鍵\n", big5("按下\t任意鍵\n")},
        {"a name it echoes", "Could Not Find E:\\Phōtos\u202E.exe\n", "Could Not Find E:\\Phōtos?.exe\n",
         "Could Not Find E:\\Ph?tos?.exe\n"},
        {"control characters", "a\x07" "b\xC2\x9B" "c\r", "a?b?c\r", "a?b?c\r"},
    };
    for (const Case& c : cases) {
        Terminal terminal;
        ASSERT_NE(terminal.stream(), nullptr);
        shell::write_passed_on(terminal.stream(), c.text);
        EXPECT_EQ(terminal.shown(c.on_console.size()), c.on_console) << c.what;

        std::FILE* file = std::tmpfile();
        shell::write_passed_on(file, c.text);
        EXPECT_EQ(written(file), c.in_file) << c.what;
        std::fclose(file);
    }
}

TEST(Console, LinesReachTheTerminalInTheOrderWritten) {
    Terminal terminal;
    ASSERT_NE(terminal.stream(), nullptr);
    std::fputs("held ", terminal.stream());  // something the C stream still holds goes first
    shell::write_line(terminal.stream(), "一");
    shell::write_passed_on(terminal.stream(), "二\n");
    shell::write_line(terminal.stream(), "三");
    const std::string want = "held 一\n二\n三\n";
    EXPECT_EQ(terminal.shown(want.size()), want);
}

}  // namespace
