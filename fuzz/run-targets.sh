#!/usr/bin/env bash
# Runs fuzz targets, two at a time (FUZZ_JOBS at a time if set) at the lowest
# priority, each for the same time from a copy of its seed corpus, and appends
# to LOG each run's last libFuzzer status line (executions, coverage, corpus
# size) and its outcome.
#
#   fuzz/run-targets.sh BUILD_DIR SECONDS LOG TARGET...
#   fuzz/run-targets.sh build-fuzz 1800 fuzz-runs.log fuzz_decoders fuzz_read_picture
#
# Each run keeps its corpus, output and any crashing or hanging input in
# BUILD_DIR/fuzz-runs/TARGET/: an input counts as a hang after 30 seconds
# (-timeout), and a run fails above 4 GB (-rss_limit_mb). The runs inherit
# the processors taskset gives: FUZZ_JOBS=7 taskset -c 8-14 fuzz/run-targets.sh ...
set -uo pipefail
if [ $# -lt 4 ]; then
    sed -n '2,13p' "$0"
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
log=$(realpath -m "$3")
shift 3
# Seconds after which one input counts as a hang; pictures at the pixel
# limit take a few seconds under the sanitizers.
timeout=30

run_one() {
    local target=$1
    local seeds=$root/corpus/${target#fuzz_}
    # The decoders read the same picture files as readPicture.
    [ "$target" = fuzz_decoders ] && seeds=$root/corpus/read_picture
    local dir=$build/fuzz-runs/$target
    rm -rf "$dir" && mkdir -p "$dir/corpus" "$dir/artifacts"
    cp "$seeds"/* "$dir/corpus/"
    local started=$(date +%s)
    # A hang is kept as timeout-*; libFuzzer's own limit, 1200 s, would
    # rarely end within a run.
    nice -n 19 "$build/fuzz/$target" "$dir/corpus" -max_total_time="$seconds" \
        -timeout="$timeout" -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" \
        >"$dir/output.txt" 2>&1 &
    local pid=$!
    wait "$pid"
    local status=$?
    # The folder in memory of targets that write their input to a file stays
    # when the target crashed.
    rm -rf /dev/shm/orlenta-fuzz-"$pid" /dev/shm/orlenta-fuzz-*-"$pid"
    local last
    last=$(grep -E '^#[0-9]+' "$dir/output.txt" | tail -n 1)
    local outcome=clean
    [ "$status" -ne 0 ] && outcome="FAILED (status $status, $(ls "$dir/artifacts" | tr '\n' ' '))"
    printf '%s %s %ss: %s | corpus files: %s | %s\n' "$(date -u +%FT%TZ)" "$target" \
        "$(( $(date +%s) - started ))" "$last" "$(ls "$dir/corpus" | wc -l)" "$outcome" >>"$log"
}
export -f run_one
export root build seconds log timeout

printf '%s\n' "$@" | xargs -P "${FUZZ_JOBS:-2}" -I{} bash -c 'run_one {}'
