// The program's output: one function for every line it prints.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

// printf-style formatting into a string of any length.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Writes one line (UTF-8) to stdout. A name in it is shown as
// shell/console.h says: a control character (a line end) as "?", so that a
// name can never break a line.
void say(const std::string& line);

// Lines held back behind queued commands: each is made once those have run
// (a removal report looks at its file then), and every line said after it
// waits behind it, so that the order of lines stays the order of events.
class HeldLines {
  public:
    bool empty() const { return lines_.empty(); }
    void hold(std::function<std::string()> line) { lines_.push_back(std::move(line)); }
    // Makes the lines, in order, and leaves them held.
    std::vector<std::string> make() const;
    void clear() { lines_.clear(); }

  private:
    std::vector<std::function<std::string()>> lines_;
};

}  // namespace shell
