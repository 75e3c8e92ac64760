#include "shell/fingerprint.h"

#include "platform/files.h"
#include "text/ascii.h"

namespace shell {

bool take_fingerprint(const std::string& path, Fingerprint& print) {
    print.path = path;
    return platform::read_file_head(path, kFingerprintBytes, print.head, print.size);
}

bool same_content(const Fingerprint& a, const Fingerprint& b) {
    return a.size == b.size && a.head == b.head;
}

void keep_fingerprint(std::vector<Fingerprint>& prints, const std::string& path) {
    if (prints.size() >= kFingerprintsPerDrive) return;
    for (const Fingerprint& known : prints) {
        if (text::equal_folded(known.path, path)) return;
    }
    Fingerprint print;
    if (take_fingerprint(path, print)) prints.push_back(print);
}

}  // namespace shell
