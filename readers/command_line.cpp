#include "readers/command_line.h"

#include <cstddef>

#include "text/ascii.h"

namespace readers {

namespace {

// A word of a command line and whether it began with a double quote (start's
// title is the first quoted word).
struct Word {
    std::string text;
    bool quoted = false;
};
using Words = std::vector<Word>;

// How deep cmd's text may start cmd again ("cmd /c cmd /c ..."): deeper
// operands are not weighed, so they are never code.
const int kMostNesting = 8;

const char* const kProgramExtensions[] = {".bat", ".cmd", ".com", ".exe", ".scr", ".pif", ".vbs", ".vbe", ".js",
                                          ".jse", ".wsf", ".wsh", ".hta", ".ps1", ".cpl", ".msi", ".jar"};

// cmd's own commands that run no file named after them.
const char* const kBuiltins[] = {"echo",  "exit",     "cd",      "chdir", "set",   "title",  "cls",    "rem",
                                 "pause", "color",    "ver",     "vol",   "pushd", "popd",   "goto",   "setlocal",
                                 "endlocal", "shift", "prompt",  "if",    "for",   "verify", "break",  "path",
                                 "copy",  "move",     "ren",     "rename", "del",  "erase",  "md",     "mkdir",
                                 "rd",    "rmdir",    "dir",     "date",  "time",  "mklink", "assoc",  "ftype"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_one_of(const std::string& name, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (name == list[i]) return true;
    }
    return false;
}

const char* const kRunners[] = {"rundll32", "regsvr32", "wscript", "cscript", "mshta",  "java",
                                "javaw",    "powershell", "pwsh",   "cmd",     "explorer"};

bool is_runner(const std::string& name) { return is_one_of(name, kRunners, sizeof kRunners / sizeof kRunners[0]); }

bool is_switch(const std::string& word) { return !word.empty() && (word[0] == '/' || word[0] == '-'); }

// "%CD%" at the head of a word of cmd's text is the folder cmd runs in.
std::string working_folder_expanded(const std::string& word) {
    if (!text::starts_with_folded(word, "%CD%")) return word;
    if (word.size() > 4 && word[4] != '\\' && word[4] != '/') return word;
    return "." + word.substr(4);
}

// The words of a program's arguments as the C runtime splits them
// (CommandLineToArgvW): blanks outside double quotes part words; 2n
// backslashes before a quote are n and the quote counts, 2n+1 are n and a
// literal quote.
Words argv_words(const std::string& line) {
    Words words;
    size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        Word word;
        word.quoted = line[i] == '"';
        bool in_quotes = false;
        while (i < line.size() && (in_quotes || !is_blank(line[i]))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                word.text.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    word.text += '"';
                } else {
                    in_quotes = !in_quotes;
                }
                ++i;
            } else {
                word.text.append(backslashes, '\\');
                if (i < line.size() && (in_quotes || !is_blank(line[i]))) word.text += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

// One command of cmd's text: its words, the file it reads as its standard
// input ("< X"), and whether its output goes into the next command's input.
struct Command {
    Words words;
    std::string input;
    bool piped_out = false;
};

// Splits cmd's text into its commands: at "&", "&&", "||", "|" and
// parentheses outside double quotes; "^" takes the next character as it is;
// "< X" is the command's input and "> X" its output (passed over).
std::vector<Command> cmd_commands(const std::string& line) {
    std::vector<Command> commands(1);
    Word word;
    bool in_word = false;
    bool in_quotes = false;
    enum class Next { kWord, kInput, kOutput } next = Next::kWord;
    int parentheses = 0;
    auto end_word = [&]() {
        if (!in_word) return;
        word.text = working_folder_expanded(word.text);
        if (next == Next::kInput) {
            commands.back().input = word.text;
        } else if (next == Next::kWord) {
            commands.back().words.push_back(word);
        }
        next = Next::kWord;
        word = Word();
        in_word = false;
    };
    auto end_command = [&](bool piped) {
        end_word();
        commands.back().piped_out = piped;
        commands.emplace_back();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (!in_word) word.quoted = true;
            in_word = true;
            in_quotes = !in_quotes;
            continue;
        }
        if (in_quotes) {
            word.text += c;
            continue;
        }
        if (c == '^' && i + 1 < line.size()) {
            word.text += line[++i];
            in_word = true;
        } else if (is_blank(c)) {
            end_word();
        } else if (c == '&') {
            end_command(false);
            if (i + 1 < line.size() && line[i + 1] == '&') ++i;
        } else if (c == '|') {
            const bool or_else = i + 1 < line.size() && line[i + 1] == '|';
            end_command(!or_else);
            if (or_else) ++i;
        } else if (c == '<' || c == '>') {
            end_word();
            next = c == '<' ? Next::kInput : Next::kOutput;
            if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') ++i;
        } else if (c == '(' && !in_word && commands.back().words.empty()) {
            ++parentheses;
            end_command(false);
        } else if (c == ')' && parentheses > 0) {
            --parentheses;
            end_command(false);
        } else {
            word.text += c;
            in_word = true;
        }
    }
    end_word();
    return commands;
}

// The text cmd runs after "/c", "/k" or "/r" in its arguments (the switch may
// be joined to it: "/cstart"); empty when there is none. A text that begins
// with a double quote loses that quote and the last one, as cmd strips them.
bool cmd_text(const std::string& arguments, std::string& text) {
    size_t i = 0;
    while (true) {
        while (i < arguments.size() && is_blank(arguments[i])) ++i;
        if (i >= arguments.size() || arguments[i] != '/') return false;
        const size_t start = i;
        while (i < arguments.size() && !is_blank(arguments[i])) ++i;
        const char letter = start + 1 < arguments.size() ? text::ascii_lower(arguments[start + 1]) : '\0';
        if (letter == 'c' || letter == 'k' || letter == 'r') {
            text = arguments.substr(start + 2);
            break;
        }
    }
    const size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && text[first] == '"') {
        text.erase(first, 1);
        const size_t last = text.rfind('"');
        if (last != std::string::npos) text.erase(last, 1);
    }
    return true;
}

// The words back as a line, each quoted word in quotes again, for a cmd that
// cmd's text starts.
std::string joined(const Words& words, size_t from) {
    std::string line;
    for (size_t i = from; i < words.size(); ++i) {
        if (!line.empty()) line += ' ';
        line += words[i].quoted ? "\"" + words[i].text + "\"" : words[i].text;
    }
    return line;
}

// A switch names no file ("/update" is no path from the root).
void add(std::vector<Operand>& out, const std::string& token, Role role) {
    if (!token.empty() && !is_switch(token)) out.push_back({token, role});
}

void add_all(std::vector<Operand>& out, const Words& words, size_t from, Role role) {
    for (size_t i = from; i < words.size(); ++i) add(out, words[i].text, role);
}

void cmd_operands(const std::string& text, std::vector<Operand>& out, int depth);

// A program's arguments, by its rule; false when the program has none in the
// table.
bool runner_operands(const std::string& name, const Words& words, size_t from, std::vector<Operand>& out,
                     int depth) {
    if (name == "rundll32") {
        // The DLL before the comma is code; the entry point is no file; what
        // follows is the DLL's data.
        if (from >= words.size()) return true;
        const std::string& first = words[from].text;
        const size_t comma = first.find(',');
        add(out, first.substr(0, comma), Role::kCode);
        add_all(out, words, comma == std::string::npos ? from + 2 : from + 1, Role::kPassed);
    } else if (name == "regsvr32") {
        for (size_t i = from; i < words.size(); ++i) {
            if (!is_switch(words[i].text)) add(out, words[i].text, Role::kCode);
        }
    } else if (name == "wscript" || name == "cscript" || name == "mshta") {
        bool script_seen = false;
        for (size_t i = from; i < words.size(); ++i) {
            if (!script_seen && is_switch(words[i].text)) continue;
            add(out, words[i].text, script_seen ? Role::kPassed : Role::kCode);
            script_seen = true;
        }
    } else if (name == "java" || name == "javaw") {
        for (size_t i = from; i < words.size(); ++i) {
            const bool jar = i > from && words[i - 1].text == "-jar";
            if (words[i].text != "-jar") add(out, words[i].text, jar ? Role::kCode : Role::kPassed);
        }
    } else if (name == "powershell" || name == "pwsh") {
        for (size_t i = from; i < words.size(); ++i) {
            const bool file = i > from && (text::equal_folded(words[i - 1].text, "-file") ||
                                           text::equal_folded(words[i - 1].text, "-f"));
            if (!is_switch(words[i].text) || file) add(out, words[i].text, file ? Role::kCode : Role::kPassed);
        }
    } else if (name == "explorer") {
        // "explorer /e,/select,X": the pieces between commas that are no
        // switch are opened.
        for (size_t i = from; i < words.size(); ++i) {
            const std::string& word = words[i].text;
            size_t start = 0;
            for (size_t end = 0; end <= word.size(); ++end) {
                if (end < word.size() && word[end] != ',') continue;
                const std::string piece = word.substr(start, end - start);
                if (!is_switch(piece)) add(out, piece, Role::kOpened);
                start = end + 1;
            }
        }
    } else if (name == "cmd") {
        if (depth >= kMostNesting) return true;
        std::string text;
        if (cmd_text(joined(words, from), text)) cmd_operands(text, out, depth + 1);
    } else {
        return false;
    }
    return true;
}

// What running `program` with `words` from `from` does: a program of the
// table by its rule; any other program is opened itself (a program or a
// document: the caller looks) and gets its arguments as data.
void run_operands(const Word& program, const Words& words, size_t from, std::vector<Operand>& out, int depth) {
    if (runner_operands(program_name(program.text), words, from, out, depth)) return;
    add(out, program.text, Role::kOpened);
    add_all(out, words, from, Role::kPassed);
}

// An interpreter that runs what comes in on its standard input as commands:
// cmd without a text of its own, powershell without a command or file.
bool reads_commands_from_input(const Words& words) {
    if (words.empty()) return false;
    const std::string name = program_name(words[0].text);
    std::string text;
    if (name == "cmd") return !cmd_text(joined(words, 1), text);
    if (name != "powershell" && name != "pwsh") return false;
    for (size_t i = 1; i < words.size(); ++i) {
        for (const char* option : {"-c", "-command", "-f", "-file", "-e", "-ec", "-enc", "-encodedcommand"}) {
            if (text::equal_folded(words[i].text, option)) {
                return i + 1 < words.size() && words[i + 1].text == "-";
            }
        }
    }
    return true;
}

// The operands of one command of cmd's text; `into_interpreter` when its
// output is piped into one.
void command_operands(const Command& command, bool into_interpreter, std::vector<Operand>& out, int depth) {
    const Words& words = command.words;
    if (!command.input.empty()) {
        add(out, command.input, reads_commands_from_input(words) ? Role::kCode : Role::kPassed);
    }
    if (words.empty()) return;
    std::string head = words[0].text;
    if (!head.empty() && head[0] == '@') head.erase(0, 1);
    const std::string name = text::ascii_lower(head);
    if (name == "start") {
        // The first quoted word is the window's title; the switches may
        // stand before it, and "/d" takes a folder.
        size_t i = 1;
        bool titled = false;
        while (i < words.size()) {
            if (words[i].quoted && !titled) {
                titled = true;
            } else if (!words[i].quoted && is_switch(words[i].text)) {
                if (text::equal_folded(words[i].text, "/d")) ++i;
            } else {
                break;
            }
            ++i;
        }
        if (i < words.size()) run_operands(words[i], words, i + 1, out, depth);
    } else if (name == "call") {
        if (words.size() > 1) run_operands(words[1], words, 2, out, depth);
    } else if (name == "type" || name == "more") {
        add_all(out, words, 1, into_interpreter ? Role::kCode : Role::kPassed);
    } else if (is_one_of(name, kBuiltins, sizeof kBuiltins / sizeof kBuiltins[0])) {
        add_all(out, words, 1, Role::kPassed);
    } else {
        Word program = words[0];
        program.text = head;
        run_operands(program, words, 1, out, depth);
    }
}

void cmd_operands(const std::string& text, std::vector<Operand>& out, int depth) {
    const std::vector<Command> commands = cmd_commands(text);
    for (size_t i = 0; i < commands.size(); ++i) {
        const bool into_interpreter =
            commands[i].piped_out && i + 1 < commands.size() && reads_commands_from_input(commands[i + 1].words);
        command_operands(commands[i], into_interpreter, out, depth);
    }
}

}  // namespace

bool has_program_extension(const std::string& name) {
    for (const char* ext : kProgramExtensions) {
        const std::string e(ext);
        if (name.size() > e.size() && text::equal_folded(name.substr(name.size() - e.size()), e)) return true;
    }
    return false;
}

std::string program_name(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string name = text::ascii_lower(slash == std::string::npos ? path : path.substr(slash + 1));
    if (name == "%comspec%") return "cmd";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

std::vector<Operand> program_operands(const std::string& program, const std::string& arguments) {
    std::vector<Operand> out;
    if (program_name(program) == "cmd") {
        // cmd reads its own command line, not as the C runtime splits it.
        std::string text;
        if (cmd_text(arguments, text)) cmd_operands(text, out, 1);
        return out;
    }
    const Words words = argv_words(arguments);
    if (!runner_operands(program_name(program), words, 0, out, 0)) add_all(out, words, 0, Role::kPassed);
    return out;
}

std::vector<Operand> command_line_operands(const std::string& command_line) {
    // The program is the first word: quoted, or up to the first blank.
    size_t i = 0;
    while (i < command_line.size() && is_blank(command_line[i])) ++i;
    std::string program;
    if (i < command_line.size() && command_line[i] == '"') {
        const size_t close = command_line.find('"', i + 1);
        program = command_line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        i = close == std::string::npos ? command_line.size() : close + 1;
    } else {
        const size_t start = i;
        while (i < command_line.size() && !is_blank(command_line[i])) ++i;
        program = command_line.substr(start, i - start);
    }
    std::vector<Operand> out;
    if (program.empty()) return out;
    // A program of the table is the system's own; any other is opened.
    if (!is_runner(program_name(program))) add(out, program, Role::kOpened);
    for (Operand& operand : program_operands(program, command_line.substr(i))) out.push_back(operand);
    return out;
}

}  // namespace readers
