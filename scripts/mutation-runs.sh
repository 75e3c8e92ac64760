#!/bin/sh
# The mutation runs of the readers (shortcut, autorun.inf, command-line
# tokens): built natively with AddressSanitizer and UndefinedBehaviorSanitizer
# in build/fuzz, apart from the product build, and run over 100,000 mutated
# inputs per reader from a fixed seed. Where clang is present, libFuzzer
# entry points of the two file readers also run for a bounded number of runs.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
sources="$root/readers/shortcut.cpp $root/readers/autorun_inf.cpp $root/readers/launch.cpp $root/readers/command_line.cpp"
sources="$sources $root/text/unicode.cpp $root/text/ascii.cpp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1

# shellcheck disable=SC2086
g++ -std=c++17 -O1 -g -fno-omit-frame-pointer $sanitize -I"$root" $sources "$root/tests/fuzz/mutate.cpp" \
    -o "$out/mutate"
"$out/mutate" --seed 20091104 --count 100000

if [ -x /usr/bin/clang++ ]; then
    rm -rf "$out/seeds" "$out/corpus"
    "$out/mutate" --seeds-to "$out/seeds"
    for reader in shortcut autorun_inf; do
        # shellcheck disable=SC2086
        /usr/bin/clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
            -I"$root" $sources "$root/tests/fuzz/${reader}_fuzz.cpp" -o "$out/${reader}_fuzz"
        seeds="$out/seeds/${reader%_inf}"
        mkdir -p "$out/corpus/$reader"
        # New inputs go to the corpus folder; the seeds stay as they are.
        "$out/${reader}_fuzz" -seed=1 -runs=20000 -max_len=4096 "$out/corpus/$reader" "$seeds" 2>"$out/${reader}_fuzz.log" || {
            tail -n 40 "$out/${reader}_fuzz.log"
            echo "libFuzzer run of the $reader reader: finding (see above)"
            exit 1
        }
        echo "libFuzzer, $reader reader: $(grep -o 'Done [0-9]* runs' "$out/${reader}_fuzz.log"), no finding"
    done
else
    echo "libFuzzer runs skipped: clang is missing (/usr/bin/clang++); the mutation runs above still ran"
fi
