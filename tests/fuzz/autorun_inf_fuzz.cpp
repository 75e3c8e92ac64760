// libFuzzer entry point of the autorun.inf reader (scripts/mutation-runs.sh builds it
// with clang, -fsanitize=fuzzer,address,undefined).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_checks::check_autorun(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
