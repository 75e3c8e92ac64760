// What must hold of each reader's answer whatever the input: shared by the
// mutation runs and the libFuzzer entry points. A failed check prints what
// broke and aborts, so that it counts as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "readers/autorun_inf.h"
#include "readers/command_line.h"
#include "readers/launch.h"
#include "readers/shortcut.h"
#include "text/ascii.h"
#include "text/unicode.h"

namespace fuzz_checks {

inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

inline bool folded_equal(std::string_view a, std::string_view b) { return text::equal_folded(a, b); }

// The ANSI code page of the runs: each byte its own code point, as Latin-1,
// so that every byte value reaches the parser as a character of its own.
inline std::string latin1_to_utf8(const std::string& bytes) {
    std::u16string units(bytes.begin(), bytes.end());
    for (size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<unsigned char>(bytes[i]);
    return text::utf16_to_utf8(units);
}

// Returns whether the input parsed.
inline bool check_shortcut(std::string_view bytes) {
    const readers::Shortcut link = readers::read_shortcut(bytes);
    if (!link.parsed) {
        require(link.target.text.empty() && link.arguments.text.empty() && link.working_directory.text.empty(),
                "a shortcut that did not parse has text");
    }
    // A string comes from the input: UTF-16 text is at most 3/2 of its bytes
    // in UTF-8, the ID list's path adds a separator per item of 3 bytes or more.
    require(link.arguments.text.size() <= bytes.size() * 3 / 2, "arguments longer than the input allows");
    require(link.target.text.size() <= bytes.size() * 3 / 2 + 4, "target longer than the input allows");
    // Strings end at their first NUL; every target field is one of the input's.
    for (const readers::LinkText* text : {&link.target, &link.arguments, &link.working_directory}) {
        require(text->text.find('\0') == std::string::npos, "a string holds a NUL");
    }
    require(link.targets.size() <= 7, "more target fields than a shortcut has");
    for (const readers::LinkText& target : link.targets) {
        require(!target.text.empty() && target.text.find('\0') == std::string::npos, "an empty target field, or a NUL");
        require(target.text.size() <= bytes.size() * 3 / 2 + 4, "a target field longer than the input allows");
    }
    require(link.target.text.empty() || !link.targets.empty(), "a shown target that is no target field");
    return link.parsed;
}

// Returns the number of commands.
inline size_t check_autorun(std::string_view bytes) {
    const readers::AutorunInf inf = readers::read_autorun_inf(bytes, latin1_to_utf8);
    for (size_t i = 0; i < inf.commands.size(); ++i) {
        const std::string& key = inf.commands[i].key;
        require(key.find('\0') == std::string::npos && inf.commands[i].value.find('\0') == std::string::npos,
                "a key or value holds a NUL");
        const bool known = folded_equal(key, "open") || folded_equal(key, "shellexecute") ||
                           (key.size() > 14 && folded_equal(std::string_view(key).substr(0, 6), "shell\\") &&
                            folded_equal(std::string_view(key).substr(key.size() - 8), "\\command"));
        require(known, "a key that is no command key");
        require(key.find('\n') == std::string::npos && key.find('\r') == std::string::npos, "a key holds a line end");
        require(inf.commands[i].value.find('\n') == std::string::npos, "a value holds a line end");
        for (size_t j = 0; j < i; ++j) require(!folded_equal(key, inf.commands[j].key), "a key taken twice");
    }
    return inf.commands.size();
}

// Tokens hold no separator and begin with no switch character; a resolved
// path lies on the drive, below its root, with no "." or ".." step.
inline size_t check_launch(const std::string& line, const std::string& base) {
    size_t resolved = 0;
    for (const std::string& token : readers::path_tokens(line)) {
        require(!token.empty(), "an empty token");
        require(token[0] != '/' && token[0] != '-', "a switch taken as a token");
        const std::string path = readers::resolve_on_drive('E', base, token);
        if (path.empty()) continue;
        ++resolved;
        require(path.size() > 3 && path.compare(0, 3, "E:\\") == 0, "a path off the drive, or its root");
        const std::string rest = path.substr(3) + "\\";
        require(rest.find("\\\\") == std::string::npos, "an empty step");
        require(rest.find("..\\") != 0 && rest.find("\\..\\") == std::string::npos, "a '..' step left");
        require(rest.find(".\\") != 0 && rest.find("\\.\\") == std::string::npos, "a '.' step left");
        require(path.find_first_of("%*?\"<>|/") == std::string::npos, "a character no plain path holds");
        require(path.find(':', 2) == std::string::npos, "a ':' past the drive");
    }
    return resolved;
}

// Every operand the table gives, for each program, is a non-empty text of the
// line's characters that begins with no switch character.
inline size_t check_operands(const std::string& line) {
    size_t operands = 0;
    for (const char* program : {"rundll32", "regsvr32", "wscript", "mshta", "javaw", "powershell", "cmd",
                                "explorer", "notepad"}) {
        for (const readers::Operand& operand : readers::program_operands(program, line)) {
            require(!operand.token.empty(), "an empty operand");
            require(operand.token[0] != '/' && operand.token[0] != '-', "a switch taken as an operand");
            require(operand.token.size() <= line.size() + 1, "an operand longer than its line");
            ++operands;
        }
    }
    operands += readers::command_line_operands(line).size();
    return operands;
}

}  // namespace fuzz_checks
