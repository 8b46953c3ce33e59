#!/usr/bin/env bash
# Builds the tests of the code with threads of its own (the batch jobs of
# orlenta-cli, the live preview's worker, the page-populating thread of
# large pixel buffers: label "threads") with ThreadSanitizer and runs them;
# any report fails, also one in a program that a test starts.
# Usage: scripts/thread-sanitizer-tests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build-threads}
# -O1 with line tables, as the other sanitizer build.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENTA_BUILD_TESTS=ON \
    -DORLENTA_SANITIZE_THREAD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target thread_tests
reports=$build_dir/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# Qt's libraries are not built with ThreadSanitizer: it cannot see how they
# order their own threads (the test watchdog, the pool that draws pictures),
# so what the calls from there into the C library do is not checked.
export TSAN_OPTIONS=ignore_noninstrumented_modules=1:second_deadlock_stack=1:log_path=$reports/tsan
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
status=0
ctest --output-on-failure --timeout 600 --parallel "$(nproc)" -L threads || status=$?
if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do
        echo "=== $report"
        cat "$report"
    done
    echo "ThreadSanitizer reported faults (above)." >&2
    exit 1
fi
exit "$status"
