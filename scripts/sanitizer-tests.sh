#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them (windows and dialogs on the offscreen platform); any finding
# fails, also one in a program that a test starts.
# Usage: scripts/sanitizer-tests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build-sanitize}
# -O1 with line tables: enough for the sanitizers' reports with file and
# line, and half the compile time of -O2 -g, which CI pays on every landing.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENTA_BUILD_TESTS=ON \
    -DORLENTA_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target sanitized_tests
# Reports go to files, so that one from a started program is not lost in
# what its test reads of its output.
reports=$build_dir/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:log_path=$reports/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
status=0
ctest --output-on-failure --timeout 600 --parallel "$(nproc)" -L sanitized || status=$?
if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do
        echo "=== $report"
        cat "$report"
    done
    echo "The sanitizers reported faults (above)." >&2
    exit 1
fi
exit "$status"
