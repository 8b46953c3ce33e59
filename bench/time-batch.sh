#!/usr/bin/env bash
# Times orlenta-cli on a batch of frames with one job and with two, next to
# a plain copy of the same frames, by turns: a recipe of three steps and one
# operation on FRAMES frames of 2049 x 2049, as BMP (12.6 MB each) and as
# PNG (3.1 MB each). BMP batches move their bytes at about the speed of the
# copy, so they show what the disk allows; PNG batches show the processors.
#
#   bench/time-batch.sh BUILD WORK [RUNS] [FRAMES]
#
# BUILD: a Release build of the tool and the image maker:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_BENCH=ON -DORLENTA_BUILD_TESTS=OFF
#   cmake --build build-bench -j2 --target orlenta-cli make-synthetic-image
# WORK: a folder for the frames (kept for later runs; FRAMES x 15.7 MB, and
# up to FRAMES x 12.6 MB more while it runs).
# RUNS: rounds (5); each round runs every command once, in turns, the output
# folder emptied before each, so that drift and other processes hit all.
# FRAMES: frames in the batch (200).
#
# Prints a Markdown table: the median seconds of each command, that as a
# multiple of the median of the copies (`cp` of all frames into an empty
# folder), and the speed-up of two jobs over one: the median of the
# rounds' ratios.
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 4)); then
    sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
runs=${3:-5}
frames=${4:-200}
cli=$build/src/cli/orlenta-cli
maker=$build/bench/make-synthetic-image
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=process-timing.sh
source "$here/process-timing.sh"
require_built "$build" "$cli" "$maker"

install_missing /usr/bin/python3=python3

input=$work/frames-$frames
if [[ ! -f $input/made-bmp-png ]]; then
    rm -rf "$input"
    mkdir -p "$input"
    "$maker" 2049 "$work/synthetic-2049.bmp"
    # A recipe without steps writes the picture as it loads: a conversion.
    printf 'orlenta-rezept 1\n' >"$work/leer.rezept"
    "$cli" rezept "$work/leer.rezept" "$work/synthetic-2049.bmp" "$work/synthetic-2049.png" \
        >/dev/null
    for ((i = 0; i < frames; i++)); do
        for format in bmp png; do
            cp "$work/synthetic-2049.$format" "$(printf '%s/frame-%03d.%s' "$input" "$i" "$format")"
        done
    done
    sync -f "$input"
    touch "$input/made-bmp-png"
fi
mapfile -t bmp_files < <(find "$input" -name 'frame-*.bmp' | sort)
mapfile -t png_files < <(find "$input" -name 'frame-*.png' | sort)

cat >"$work/defekte.txt" <<'LIST'
# a hot cluster, a dead row and a bright column, and single pixels
spalte 700
zeile 1500
100 100 0
101 100 0
100 101 0
2000 30 0
5 2040 0
LIST
cat >"$work/serie.rezept" <<'RECIPE'
orlenta-rezept 1
pixelfehler --mittelwert 2 --radius 2 --abweichung 40
defekte-entfernen --liste defekte.txt
zeilenfehler
RECIPE

out=$work/out
samples=$work/batch-samples.tsv
: >"$samples"

# batch_timed LABEL COMMAND...: one process, its wall time in microseconds
# appended to $samples; the output folder emptied before.
batch_timed() {
    local label=$1
    shift
    rm -rf "$out"
    mkdir "$out"
    sync -f "$out"
    local start=${EPOCHREALTIME/./}
    "$@" >/dev/null
    local end=${EPOCHREALTIME/./}
    printf '%s\t%s\t%s\n' "$round" "$label" $((end - start)) >>"$samples"
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/'), start" >&2
for ((round = 0; round < runs; round++)); do
    echo "Runde $((round + 1)) von $runs" >&2
    batch_timed "BMP: cp (all frames)" cp "${bmp_files[@]}" "$out"
    batch_timed "PNG: cp (all frames)" cp "${png_files[@]}" "$out"
    for jobs in 1 2; do
        batch_timed "BMP: rezept, --jobs $jobs" \
            "$cli" rezept "$work/serie.rezept" "${bmp_files[@]}" --ausgabe "$out" --jobs "$jobs"
        batch_timed "BMP: pixelfehler --mittelwert 0, --jobs $jobs" \
            "$cli" pixelfehler --mittelwert 0 "${bmp_files[@]}" --ausgabe "$out" --jobs "$jobs"
        batch_timed "PNG: rezept, --jobs $jobs" \
            "$cli" rezept "$work/serie.rezept" "${png_files[@]}" --ausgabe "$out" --jobs "$jobs"
    done
done
rm -rf "$out"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/'), end," \
    "$runs rounds, $frames frames" >&2

python3 - "$samples" <<'PY'
import collections, statistics, sys
times = collections.defaultdict(dict)
for line in open(sys.argv[1]):
    round_, label, micros = line.rstrip("\n").split("\t")
    times[label][round_] = int(micros) / 1e6
copies = {label.split(":")[0]: statistics.median(by_round.values())
          for label, by_round in times.items() if label.endswith("cp (all frames)")}
print("| command | median s | x cp of the same frames | two jobs faster by |")
print("|---|---:|---:|---:|")
for label, by_round in times.items():
    median = statistics.median(by_round.values())
    speedup = ""
    if label.endswith("--jobs 1"):
        two = times[label.replace("--jobs 1", "--jobs 2")]
        speedup = "%.2f x" % statistics.median(by_round[r] / two[r] for r in by_round)
    copy = copies[label.split(":")[0]]
    print("| `%s` | %.2f | %.1f | %s |" % (label, median, median / copy, speedup))
PY
