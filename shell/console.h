// The one piece that knows where our text goes. The rest of the program
// writes UTF-8 text and never asks: to a console window it goes as Unicode
// through the console's own call, whatever the console's code page, and to a
// file or a pipe as Big5 (code page 950), so that a log holds one encoding.
//
// Both forms are for the eyes only: what is shown is never fed back to a
// command.
#pragma once

#include <cstdio>
#include <string>

namespace shell {

// What a text holds besides characters to show.
enum class Layout {
    kLine,      // a line of ours: a tab or a line end in it (in a name) shows as "?"
    kPassedOn,  // the interpreter's own text: its tabs and line ends stay
};

// The text as a console window shows it: every character exact, except a
// control character and a character that would reorder or hide text (the
// bidirectional controls, zero-width characters, ...), and what is no
// Unicode character: each shows as "?". So "photo<U+202E>gpj.exe" never reads
// as "photoexe.jpg".
std::u16string console_form(const std::string& utf8, Layout layout);

// The text as a file or a pipe gets it: Big5, with "?" for each character
// Big5 lacks and for each control character.
std::string file_form(const std::string& utf8, Layout layout);

// Writes one line and its line end to stream (stdout or stderr).
void write_line(std::FILE* stream, const std::string& line);

// Writes the interpreter's text, passed on, to stream; the caller flushes.
void write_passed_on(std::FILE* stream, const std::string& text);

}  // namespace shell
