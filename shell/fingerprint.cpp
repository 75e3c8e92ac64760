/*
 * Takes and compares fingerprints of files (the size, then the first kFingerprintBytes read
 * through an already open handle), and decides whether a drive's list may take one more.
 */
#include "shell/fingerprint.h"

#include "platform/files.h"
#include "text/ascii.h"

namespace shell {

// The sizes are compared first, so two heads are compared only when the sizes already match.
bool same_content(const Fingerprint& a, const Fingerprint& b) {
    return a.size == b.size && a.head == b.head;
}

bool take_fingerprint(const platform::OpenEntry& entry, const std::string& path, Fingerprint& print) {
    print.path = path;
    return entry.read_head(kFingerprintBytes, print.head, print.size);
}

// Either a full list or a path already held refuses the print; the path test ignores case, so
// "E:\A.VBS" matches "e:\a.vbs".
bool cannot_keep(const std::vector<Fingerprint>& prints, const std::string& path) {
    if (prints.size() >= kFingerprintsPerDrive) return true;
    for (const Fingerprint& known : prints) {
        if (text::equal_folded(known.path, path)) return true;
    }
    return false;
}

}  // namespace shell
