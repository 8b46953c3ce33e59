#!/usr/bin/env bash
# Times "Letzten Schritt zurücknehmen" and "Schritt wiederholen" in the
# window: STEPS commands of one kind on the synthetic image of SIZE x SIZE,
# then every step taken back and redone, each until the picture is painted
# and the event loop idle (orlenta-window-bench --undo, offscreen platform).
# One process per kind, PROCESSES processes each, by turns.
#
#   bench/time-undo.sh BUILD WORK [STEPS [PROCESSES [SIZE]]]
#
# BUILD: a Release build of orlenta-window-bench and make-synthetic-image
# (see time-window.sh); WORK: a folder for the image (kept) and the raw
# figures. STEPS 20, PROCESSES 3, SIZE 8192.
#
# Prints a Markdown table: per kind the median over the processes of the
# first step back (after all STEPS, the figure that counts), of each
# process's median and highest step back and redo, as milliseconds, and the
# peak memory (after the STEPS commands, and at the end) as a multiple of
# the working image's bytes, less the two buffers of the memcpy timer.
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 5)); then
    sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
steps=${3:-20}
processes=${4:-3}
size=${5:-8192}
bench=$build/bench/orlenta-window-bench
maker=$build/bench/make-synthetic-image
for program in "$bench" "$maker"; do
    if [[ ! -x $program ]]; then
        echo "$program fehlt: cmake --build $build --target orlenta-window-bench make-synthetic-image" >&2
        exit 2
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for folder in home config data cache run tmp; do
    mkdir -m 700 "$scratch/$folder"
done
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
    XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run TMPDIR=$scratch/tmp
unset userdomain USERDOMAIN
export QT_QPA_PLATFORM=offscreen

image=$work/synthetic-$size.bmp
[[ -f $image ]] || "$maker" "$size" "$image"

lines=$work/undo-$size.tsv
: >"$lines"
commands=$("$bench" --commands | grep -v '^open$')
for ((process = 1; process <= processes; process++)); do
    for command in $commands; do
        echo "$size, process $process: $command" >&2
        "$bench" --undo "$command" "$image" "$steps" \
            2> >(grep -v 'does not support propagateSizeHints' >&2) >>"$lines"
    done
done
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/')" >&2

python3 - "$lines" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = line.rstrip('\n').split('\t')
    rows.setdefault(f[0], []).append(f)
print('| command | steps | first step back ms | median step back ms | highest step back ms '
      '| median redo ms | highest redo ms | memcpy ms | peak x image: after the steps, at the end |')
print('|---|---:|---:|---:|---:|---:|---:|---:|---:|')
for name, runs in rows.items():
    med = lambda i: statistics.median(float(r[i]) for r in runs) * 1000
    # Less the two buffers of the memcpy that every time is put beside.
    peak = lambda i: statistics.median(int(r[i]) * 1024 / int(r[12]) - 2 for r in runs)
    print(f'| {name} | {runs[0][3]} | {med(4):.0f} | {med(5):.0f} | {med(6):.0f} | {med(7):.0f} '
          f'| {med(8):.0f} | {med(9):.1f} | {peak(10):.1f}, {peak(11):.1f} |')
PY
