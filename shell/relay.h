// What the interpreter writes of its own (PAUSE's prompt, del's question, its
// complaints) on its way to a stream that is no console. Started with /u, it
// writes UTF-16LE there; its text goes on through shell/console.h like ours,
// so that a log holds one encoding: "?" for a character Big5 lacks and for a
// control character. Tabs stay, and line ends, a CR LF written as "\n" to our
// text-mode stream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace shell {

// One stream of the interpreter, relayed to one of ours.
struct Relay {
    std::FILE* to = nullptr;
    std::string held;     // the bytes of a character still incomplete
    std::string waiting;  // text (UTF-8) not written yet
};

// Passes on the whole characters of bytes (UTF-16LE) to relay.to, and keeps
// an incomplete one for the next call. Whole lines wait, so that a chatty
// start costs few writes; text that ends without a line end (a prompt that
// waits for a key) is written at once.
void relay_bytes(Relay& relay, const char* bytes, size_t size);

// The stream has ended: writes what waits, and a character left incomplete
// as "?".
void end_relay(Relay& relay);

}  // namespace shell
