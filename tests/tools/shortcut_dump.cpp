// Prints what the shortcut reader finds in a file, for the tests to compare
// with another reader: "parsed yes|no", then "target" and "arguments", each
// as "ansi" or "utf8" and the text's bytes in hex (empty text: no hex).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "readers/shortcut.h"

namespace {

void print_text(const char* label, const readers::LinkText& t) {
    std::printf("%s %s ", label, t.ansi ? "ansi" : "utf8");
    for (unsigned char c : t.text) std::printf("%02x", c);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shortcut_dump FILE.lnk\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const readers::Shortcut link = readers::read_shortcut(bytes);
    std::printf("parsed %s\n", link.parsed ? "yes" : "no");
    print_text("target", link.target);
    print_text("arguments", link.arguments);
    return 0;
}
