// Text in the system's ANSI code page, as older files keep it (a shortcut's
// ANSI strings, an autorun.inf without a byte-order mark).
#pragma once

#include <string>

namespace platform {

// The bytes read in the system's ANSI code page, as UTF-8 (MultiByteToWideChar
// with CP_ACP).
std::string ansi_to_utf8(const std::string& bytes);

}  // namespace platform
