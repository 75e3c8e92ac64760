#include "shell/relay.h"

#include "shell/console.h"
#include "text/unicode.h"

namespace shell {

namespace {

// Our streams are in text mode, where "\n" is written as the platform's line
// end (CR LF on Windows): the interpreter's CR LF goes on as "\n", or a log
// would hold CR CR LF.
std::string without_crlf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

void write_waiting(Relay& relay) {
    write_passed_on(relay.to, without_crlf(relay.waiting));
    std::fflush(relay.to);
    relay.waiting.clear();
}

}  // namespace

void relay_bytes(Relay& relay, const char* bytes, size_t size) {
    relay.held.append(bytes, size);
    std::u16string units;
    for (size_t i = 0; i + 1 < relay.held.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(relay.held[i]) |
                                       static_cast<unsigned char>(relay.held[i + 1]) << 8);
    }
    // A high surrogate waits for the low one that may come in the next piece.
    if (!units.empty() && text::is_high_surrogate(units.back())) units.pop_back();
    relay.held.erase(0, units.size() * 2);
    // A lone surrogate keeps its own form here, and is shown as "?".
    relay.waiting += text::utf16_to_utf8(units);
    // PAUSE's prompt must show before the key is read. A CR waits for the LF
    // that may follow in the next piece.
    if (!relay.waiting.empty() && relay.waiting.back() != '\n' && relay.waiting.back() != '\r') {
        write_waiting(relay);
    }
}

void end_relay(Relay& relay) {
    if (!relay.held.empty()) relay.waiting += '?';
    relay.held.clear();
    if (!relay.waiting.empty()) write_waiting(relay);
}

}  // namespace shell
