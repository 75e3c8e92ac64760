// What a file on a stick was, byte for byte, kept to know it again elsewhere:
// its size and its first bytes, read by handle before the file is deleted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace shell {

// The most bytes of a file kept and compared: a file longer than that is
// the same as another when both have the same size and these first bytes.
const size_t kFingerprintBytes = 64 * 1024;
// The most fingerprints kept of one drive.
const size_t kFingerprintsPerDrive = 64;

struct Fingerprint {
    std::string path;               // where it lay: "E:\~$x.vbs"
    unsigned long long size = 0;    // its whole size
    std::string head;               // its first bytes, at most kFingerprintBytes
};

// True when two fingerprints are of the same content: the same size, then
// the same first bytes.
bool same_content(const Fingerprint& a, const Fingerprint& b);

// The fingerprint of a file opened by handle (platform::open_entry: by
// itself, folder by folder, never through a link).
bool take_fingerprint(const platform::OpenEntry& entry, const std::string& path, Fingerprint& print);

// True when prints holds that path (case aside) already, or is full
// (kFingerprintsPerDrive): no more is kept.
bool cannot_keep(const std::vector<Fingerprint>& prints, const std::string& path);

}  // namespace shell
