#!/usr/bin/env bash
# Builds the tests of the plain C++ parts (image, codecs, the command-line
# tool, the settings parsers) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them; any finding fails.
# Usage: scripts/sanitizer-tests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build-sanitize}
# -O1 with line tables: enough for the sanitizers' reports with file and
# line, and half the compile time of -O2 -g, which CI pays on every landing.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENTA_BUILD_TESTS=ON \
    -DORLENTA_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target sanitized_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build_dir"
ctest --output-on-failure --timeout 600 --parallel "$(nproc)" -L sanitized
