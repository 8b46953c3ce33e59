#!/usr/bin/env bash
# Times the window as the user waits for it, at 2049 x 2049 and 8192 x 8192:
# opening a file, and each committing command of the "Bearbeiten" menu, in
# orlenta-window-bench under the offscreen platform, one process per command
# and size; then the program's start with a file as a whole process, next to
# `cat in > out` on the same file, also on an X server (Xvfb) when installed.
#
#   bench/time-window.sh BUILD WORK [RUNS] [KIND]
#
# BUILD: a Release build of the window benchmark and the image maker:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_BENCH=ON -DORLENTA_BUILD_TESTS=OFF
#   cmake --build build-bench -j2 --target orlenta-window-bench make-synthetic-image
# WORK: a folder for the images (kept for later runs; about 0.2 GB) and the
# raw figures.
# RUNS: timed runs per command after the first (7), and processes per start.
# KIND: the image file: bmp (24-bit bitmap, the default), or pgm16 (a 16-bit
# PGM of the same scene, each sample 257 times the 8-bit one).
#
# The program keeps settings, recent files and temporary files in folders of
# its own here: HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, TMPDIR and the other
# XDG folders point into a temporary folder, removed at the end.
#
# Prints two Markdown tables: the commands in the window (first run, median
# of the later runs, that as a multiple of a warm memcpy of the image in the
# same process, peak memory after the first run as a multiple of the image's
# bytes), and the start as whole processes (median seconds, as a multiple of
# cat's median, peak memory).
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 4)); then
    sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
runs=${3:-7}
kind=${4:-bmp}
case $kind in
    bmp) stem=synthetic suffix=bmp maker_option=() ;;
    pgm16) stem=synthetic16 suffix=pgm maker_option=(--grau16) ;;
    *) echo "KIND ist bmp oder pgm16" >&2; exit 2 ;;
esac
bench=$build/bench/orlenta-window-bench
maker=$build/bench/make-synthetic-image
# shellcheck source-path=SCRIPTDIR source=process-timing.sh
source "$here/process-timing.sh"
require_built "$build" "$bench" "$maker"

install_missing "$gnu_time=time" /usr/bin/python3=python3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for folder in home config data cache run tmp; do
    mkdir -m 700 "$scratch/$folder"
done
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
    XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run TMPDIR=$scratch/tmp
# The developer's settings folder is chosen by this variable; not here.
unset userdomain USERDOMAIN
export QT_QPA_PLATFORM=offscreen

# quiet COMMAND...: runs it without the offscreen platform's notes on
# window hints, which it prints for every dialog.
quiet() {
    "$@" 2> >(grep -v 'does not support propagateSizeHints' >&2)
}

sizes=(2049 8192)
image_of() { echo "$work/$stem-$1.$suffix"; }
for size in "${sizes[@]}"; do
    image=$(image_of "$size")
    [[ -f $image ]] || "$maker" "${maker_option[@]}" "$size" "$image"
done

lines=$work/window-commands.tsv
: >"$lines"
for size in "${sizes[@]}"; do
    for command in $("$bench" --commands); do
        echo "$size: $command" >&2
        quiet "$bench" "$command" "$(image_of "$size")" "$runs" >>"$lines"
    done
done

samples=$work/window-start-samples.tsv
: >"$samples"
for size in "${sizes[@]}"; do
    image=$(image_of "$size")
    by_turns "start, empty window" "$size" "$image" "$work/none" "$bench" --open-and-exit
    by_turns "start with the file" "$size" "$image" "$work/none" "$bench" --open-and-exit "$image"
done

# The start once more on an X server of its own, closer to the start on a
# desktop (scripts/setup.sh installs Xvfb).
if [[ -x /usr/bin/Xvfb ]]; then
    /usr/bin/Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" \
        2>/dev/null &
    xvfb=$!
    trap 'kill "$xvfb"; rm -rf "$scratch"' EXIT
    for ((wait = 0; wait < 100; wait++)); do
        [[ -s $scratch/display ]] && break
        sleep 0.1
    done
    if [[ ! -s $scratch/display ]]; then
        echo "Xvfb ist nicht gestartet; ohne die Starts mit X-Server" >&2
    else
        DISPLAY=:$(<"$scratch/display")
        export DISPLAY
        for size in "${sizes[@]}"; do
            image=$(image_of "$size")
            QT_QPA_PLATFORM=xcb by_turns "start with the file, Xvfb" "$size" "$image" \
                "$work/none" "$bench" --open-and-exit "$image"
        done
    fi
fi

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/')" >&2
"$here/whole_commands.py" window <"$lines"
echo
"$here/whole_commands.py" processes <"$samples"
