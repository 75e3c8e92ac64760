// What a test has written to a temporary file so far.
#pragma once

#include <cstdio>
#include <string>

namespace unit_test {

// The file's bytes from its start; the position is left at its end, so that
// a write may follow the read.
inline std::string written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes += static_cast<char>(c);
    std::fseek(file, 0, SEEK_END);
    return bytes;
}

}  // namespace unit_test
