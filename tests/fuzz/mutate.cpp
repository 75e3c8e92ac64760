// Mutation runs: each reader over many mutated inputs, built with
// AddressSanitizer and UndefinedBehaviorSanitizer (scripts/mutation-runs.sh).
// Seeded and reproducible: the same seed gives the same inputs. Each input is
// passed in a heap buffer of exactly its size, so that a read one byte past
// its end is caught.
//
//   mutate [--seed N] [--count N] [--seeds-to DIR]
//
// --seeds-to writes the well-formed seeds (DIR/shortcut/*, DIR/autorun/*) for
// the libFuzzer runs and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "tests/fuzz/checks.h"
#include "tests/unit/shortcut_builder.h"

namespace {

using unit_test::LinkLayout;

// A string literal with its NUL bytes.
template <size_t N>
std::string bytes_of(const char (&literal)[N]) {
    // N counts the literal's closing NUL, so N - 1 keeps every byte, embedded NULs included, where
    // constructing from a plain const char* would stop at the first one.
    return std::string(literal, N - 1);
}

// Seven layouts, each filling a different mix of the link's string and location fields; main
// requires each to parse through check_shortcut before any mutation, so a layout that stops
// parsing fails the run at once.
std::vector<std::string> shortcut_seeds() {
    std::vector<std::string> seeds;
    LinkLayout env;
    env.environment = "%windir%\\system32\\rundll32.exe";
    env.arguments = "~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB";
    seeds.push_back(unit_test::build_link(env).bytes);

    LinkLayout ansi;
    ansi.local_base = "C:\\caf\xE9";
    ansi.suffix = "x.exe";
    ansi.arguments = "/r start explorer \"KINGSTON\" & type QnAhV.CHK|cmd";
    ansi.working_dir = "E:\\";
    ansi.unicode = false;
    seeds.push_back(unit_test::build_link(ansi).bytes);

    LinkLayout unicode;
    unicode.local_base_unicode = "E:\\\xE8\xB3\x87\xE6\x96\x99";
    unicode.suffix = "x.exe";
    unicode.name = "a description";
    unicode.arguments = "//B //E:VBScript.Encode \"~$sys.dat\"";
    seeds.push_back(unit_test::build_link(unicode).bytes);

    LinkLayout id_list;
    id_list.id_path = std::vector<std::string>{"C:", "Program Files", "\xE7\x9B\xB8", "y.exe"};
    id_list.relative_path = ".\\y.exe";
    seeds.push_back(unit_test::build_link(id_list).bytes);

    LinkLayout short_names;
    short_names.id_path = std::vector<std::string>{"E:", "RECYCLER", "x.exe"};
    short_names.id_long_names = false;
    short_names.extra_before = std::string("\x10\0\0\0\x02\0\0\xA0", 8) + std::string(8, 'z');
    seeds.push_back(unit_test::build_link(short_names).bytes);

    LinkLayout everything;
    everything.environment = "%windir%\\env.exe";
    everything.local_base = "C:\\local.exe";
    everything.local_base_unicode = "C:\\local.exe";
    everything.id_path = std::vector<std::string>{"C:", "idlist.exe"};
    everything.relative_path = ".\\relative.exe";
    everything.working_dir = "E:\\sub";
    everything.arguments = "x";
    seeds.push_back(unit_test::build_link(everything).bytes);

    LinkLayout shell_saved;  // counts with their NUL; the stick under another letter
    shell_saved.local_base = "F:\\payload.tmp";
    shell_saved.volume_serial = 0x45000000;
    shell_saved.id_path = std::vector<std::string>{"E:", "~$x.tmp"};
    shell_saved.arguments = "x.dll,Start \"C:\\windows\\notepad.exe\" ~bk.tmp";
    shell_saved.working_dir = "E:\\";
    shell_saved.strings_with_nul = true;
    seeds.push_back(unit_test::build_link(shell_saved).bytes);
    return seeds;
}

// main requires each of these to give at least one command; together they cover CR LF lines, junk
// and NUL bytes around a mixed-case section, UTF-16 with its mark, and repeated keys and sections.
std::vector<std::string> autorun_seeds() {
    std::vector<std::string> seeds;
    seeds.push_back("[autorun]\r\nopen=a.exe\r\nshellexecute=\"b c.exe\"\r\nshell\\open\\command=d.exe x\r\n");
    // bytes_of is needed here because the literal holds NUL bytes that must reach the reader.
    seeds.push_back(bytes_of("\x01\x02junk\x00\xFF\r\n [ AuToRuN ] \r\n\x8F\x00\r\n"
                                "OPEN = RUNDLL32.EXE .\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx,ahaezedrn\r\n"
                             "\xFE\xFE\xFE\r\nshell\\Explore\\Command=x.exe\r\n[other]\nopen=no\n"));
    // The mark is built with an explicit length of 2 and put before the UTF-16LE encoding of the
    // text.
    seeds.push_back(std::string("\xFF\xFE", 2) +
                    unit_test::utf16le("[AutoRun]\r\nopen=\xE8\xB3\x87\xE6\x96\x99.exe\r\nicon=x.ico\r\n"));
    seeds.push_back("[autorun]\nopen=first\nOPEN=second\n[x]\n[AUTORUN]\nshell\\a\\command='q'\n");
    return seeds;
}

// Unlike the other seeds, these are never checked unmutated: each is mutated as text and the same
// line goes to both check_launch and check_operands.
std::vector<std::string> launch_seeds() {
    return {
        "~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB",
        "/r start explorer \"KINGSTON\" & type QnAhV.CHK|cmd",
        "//B //E:VBScript.Encode \"~$sys.dat\"",
        "RUNDLL32.EXE .\\RECYCLER\\S-5-3-42\\jwgkvsq.vmx,ahaezedrn",
        "..\\..\\Windows\\x.dll C:\\Windows\\notepad.exe \\\\server\\s\\x E:x %windir%\\x \"E:\\my files\\x.dll\",E",
        "x.exe. . \\a\\.\\b\\..\\c//d E:/e \\\\?\\E:\\f x:y *.exe",
        "/c start \"\" \"~$x.vbs\" & start \"\" \"Budget.xlsx\" & exit",
        "/d /c \" start /d E:\\ wscript //B %CD%\\x.dat ^& (type p.txt | cmd) || cmd < q.txt\"",
        "-jar w.jar -File x.ps1 /e,/select,a\\b \"a\\\\\\\" b\\\\\"",
    };
}

// Written into 2- or 4-byte fields by cases 2 and 3 half of the time; with width 2 only the low 16
// bits land, so 0x10000 writes two zero bytes.
const uint32_t kInteresting[] = {0,      1,      2,      3,      4,          7,          8,         0x14,
                                 0x1C,   0x24,   0x4C,   0x7F,   0x80,       0xFF,       0x100,     0x314,
                                 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

// Inserted only in text mode, by the default case. The NUL entry is built with an explicit length
// because a "\0" literal would give an empty string.
const std::string kTokens[] = {"[autorun]", "[",  "]",  "open=", "shellexecute=", "shell\\", "\\command",
                                "=",         "\"", "'",  "\r",    "\n",            "\r\n",    std::string(1, '\0'),
                                " ",         "\t", "..\\", "\\",   "/",             "%",      ",",
                                "&",         "|",  ":",  "\\\\",  "E:\\",          "-",      ".",
                                "^",         "(",  ")",  "<",     "/c ",           "start ", "cmd "};

// std::mt19937_64 is fully specified by the standard and every draw goes through below or a raw
// call, so a seed fixes the whole sequence of mutations on any platform.
class Mutator {
public:
    explicit Mutator(uint64_t seed) : rng_(seed) {}

    // Returns 0 for n = 0 instead of dividing by zero, so callers may pass the size of an empty
    // string.
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }

    // 1 to 4 mutations of the seed.
    std::string mutate(const std::string& seed, bool text) {
        std::string s = seed;
        // Gives 1 to 4 rounds; each round sees the result of the one before.
        const size_t rounds = 1 + below(4);
        for (size_t r = 0; r < rounds; ++r) mutate_once(s, text);
        return s;
    }

private:
    // Little-endian, cut at the string's end: value 0x12345678, width 4, at two bytes before the
    // end writes only 78 56.
    void put(std::string& s, size_t pos, uint32_t value, size_t width) {
        for (size_t i = 0; i < width && pos + i < s.size(); ++i) s[pos + i] = static_cast<char>(value >> (8 * i));
    }

    // Lengths relative to the string and the field's place, to hit off-by-one size checks: size
    // 100 and pos 40 give 100, 60, 61 or 59. pos is always below s.size(), so case 3 cannot wrap.
    uint32_t size_value(const std::string& s, size_t pos) {
        switch (below(5)) {
            case 0: return static_cast<uint32_t>(s.size());
            case 1: return static_cast<uint32_t>(s.size() - pos);
            case 2: return static_cast<uint32_t>(s.size() - pos + 1);
            case 3: return static_cast<uint32_t>(s.size() - pos - 1);
            default: return static_cast<uint32_t>(rng_());
        }
    }

    void mutate_once(std::string& s, bool text) {
        // pos may equal s.size(), so insertions can also append at the end.
        const size_t pos = below(s.size() + 1);
        // Without text mode the draw stops at 8, so syntax tokens go only into autorun and
        // command-line inputs.
        switch (below(text ? 10 : 9)) {
            case 0:  // a bit flipped
                if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
                break;
            case 1:  // a byte set to an interesting value
                if (!s.empty()) {
                    const unsigned char values[] = {0, 0xFF, 0x7F, 0x80, 0x01, 0x4C, 0x14, 0x1C, 0x24, 0x0D, 0x0A};
                    s[below(s.size())] = static_cast<char>(values[below(sizeof values)]);
                }
                break;
            case 2:  // a 16-bit field set to an interesting value or a size
            case 3:  // a 32-bit field
                if (!s.empty()) {
                    const size_t at = below(s.size());
                    const uint32_t value = below(2) ? kInteresting[below(sizeof kInteresting / sizeof kInteresting[0])]
                                                    : size_value(s, at);
                    // Cases 2 and 3 share this code, so the width does not follow the case drawn:
                    // it is 2 with chance 2/3 and 4 with chance 1/3.
                    put(s, at, value, below(3) == 0 ? 2 : (below(2) ? 4 : 2));
                }
                break;
            case 4:  // cut
                // The new length is 0 to size, so a cut can empty the input.
                s.resize(below(s.size() + 1));
                break;
            case 5: {  // random bytes inserted
                std::string bytes(1 + below(16), '\0');
                for (char& c : bytes) c = static_cast<char>(rng_());
                s.insert(pos, bytes);
                break;
            }
            case 6: {  // a chunk duplicated elsewhere
                if (s.empty()) break;
                const size_t from = below(s.size());
                // from is below size, so at least one byte remains; length is 1 to min(remaining,
                // 64), and the copy goes in at pos, which was drawn before.
                const size_t length = 1 + below(std::min<size_t>(s.size() - from, 64));
                s.insert(pos, s.substr(from, length));
                break;
            }
            case 7: {  // a chunk removed
                if (s.empty()) break;
                const size_t from = below(s.size());
                // Same bounds as the duplicated chunk: 1 to 64 bytes, never past the end.
                s.erase(from, 1 + below(std::min<size_t>(s.size() - from, 64)));
                break;
            }
            case 8: {  // a run of one byte
                // A run of 1 to 300 bytes, half of the time NUL, otherwise one random byte
                // repeated.
                s.insert(pos, std::string(1 + below(300), static_cast<char>(below(2) ? 0 : rng_())));
                break;
            }
            default: {  // a token of the text's syntax
                s.insert(pos, kTokens[below(sizeof kTokens / sizeof kTokens[0])]);
                break;
            }
        }
    }

    std::mt19937_64 rng_;
};

// The input in a heap buffer of exactly its size: no terminator, no spare
// capacity after it.
template <typename Check>
auto with_exact_buffer(const std::string& input, Check check) {
    // For an empty input new char[0] still gives a distinct pointer, so the view is non-null with
    // size 0.
    std::unique_ptr<char[]> buffer(new char[input.size()]);
    if (!input.empty()) std::memcpy(buffer.get(), input.data(), input.size());
    // The buffer is freed when this returns, so check must not keep the view.
    return check(std::string_view(buffer.get(), input.size()));
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state covers both a failed open and a failed write.
    return static_cast<bool>(out);
}

int write_seeds(const std::string& folder) {
    // mkdir results are not checked: an existing folder is fine, and a folder that could not be
    // made shows up as a failed write_file.
    mkdir(folder.c_str(), 0755);
    const std::string shortcut = folder + "/shortcut";
    const std::string autorun = folder + "/autorun";
    mkdir(shortcut.c_str(), 0755);
    mkdir(autorun.c_str(), 0755);
    bool ok = true;
    const std::vector<std::string> links = shortcut_seeds();
    // The write comes before && ok so every seed is still attempted after a failure.
    for (size_t i = 0; i < links.size(); ++i) ok = write_file(shortcut + "/seed" + std::to_string(i), links[i]) && ok;
    const std::vector<std::string> infs = autorun_seeds();
    for (size_t i = 0; i < infs.size(); ++i) ok = write_file(autorun + "/seed" + std::to_string(i), infs[i]) && ok;
    if (!ok) std::fprintf(stderr, "cannot write the seeds in %s\n", folder.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 20091104;
    size_t count = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            // strtoull gives 0 for text that is no number, and that 0 is used as the seed.
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--count" && i + 1 < argc) {
            count = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--seeds-to" && i + 1 < argc) {
            // Returns at once: flags after it are never read, and --seed or --count before it have
            // no effect on the seeds.
            return write_seeds(argv[++i]);
        } else {
            // Reached for an unknown flag or a flag missing its value.
            std::fprintf(stderr, "usage: mutate [--seed N] [--count N] [--seeds-to DIR]\n");
            return 2;
        }
    }
    std::printf("mutation runs: seed %llu, %zu inputs per reader (mutate --seed N --count N repeats a run)\n",
                static_cast<unsigned long long>(seed), count);
    std::fflush(stdout);

    // The seeds themselves must read as they were written.
    for (const std::string& s : shortcut_seeds()) fuzz_checks::require(fuzz_checks::check_shortcut(s), "a seed shortcut did not parse");
    for (const std::string& s : autorun_seeds()) fuzz_checks::require(fuzz_checks::check_autorun(s) > 0, "a seed autorun.inf has no command");

    // One Mutator serves all three readers in turn, so a later reader's inputs depend on how many
    // draws the earlier ones used; a run repeats only with the same seed and the same count.
    Mutator mutator(seed);
    {
        const std::vector<std::string> seeds = shortcut_seeds();
        size_t parsed = 0;
        for (size_t i = 0; i < count; ++i) {
            // Seeds are taken in turn: with seven seeds, i = 9 mutates seed 2.
            const std::string input = mutator.mutate(seeds[i % seeds.size()], false);
            // Any broken check aborts inside check_shortcut, so reaching the summary below means
            // every input held.
            parsed += with_exact_buffer(input, fuzz_checks::check_shortcut) ? 1 : 0;
        }
        std::printf("shortcut reader: %zu mutated inputs (%zu of them parsed), no finding\n", count, parsed);
        std::fflush(stdout);
    }
    {
        const std::vector<std::string> seeds = autorun_seeds();
        size_t commands = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::string input = mutator.mutate(seeds[i % seeds.size()], true);
            commands += with_exact_buffer(input, fuzz_checks::check_autorun);
        }
        std::printf("autorun.inf reader: %zu mutated inputs (%zu commands found), no finding\n", count, commands);
        std::fflush(stdout);
    }
    {
        const std::vector<std::string> seeds = launch_seeds();
        // The empty base and the one with a ".." step make resolve_on_drive face bases that are
        // not plain paths on the drive.
        const std::string bases[] = {"E:\\", "E:\\sub\\dir", "C:\\Windows", "E:\\..\\x", ""};
        size_t resolved = 0;
        size_t operands = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::string line = mutator.mutate(seeds[i % seeds.size()], true);
            // Every seventh input also gets a mutated base; i picks the base by i % 5, so i = 14
            // mutates the empty base, where only insertions change anything.
            const std::string base = i % 7 == 0 ? mutator.mutate(bases[i % 5], true) : bases[i % 5];
            // Launch lines are passed as std::string, not through with_exact_buffer, so reads past
            // their end are not caught the same way.
            resolved += fuzz_checks::check_launch(line, base);
            operands += fuzz_checks::check_operands(line);
        }
        std::printf("command-line tokens, operands and paths: %zu mutated inputs (%zu paths resolved, %zu operands),"
                    " no finding\n", count, resolved, operands);
    }
    return 0;
}
