#!/usr/bin/env bash
# A long session at the window under the offscreen platform: COMMANDS
# commands (10000) in a random order from SEED (1) on a 2049 x 2049 picture,
# in orlenta-window-soak. Prints a Markdown table of the resident set and
# the open file descriptors after the first command and every 100 more (a
# row every 1000), then what was left in the program's temporary folder and
# beside the saved pictures, and the error messages commands showed. Exit
# status 1 when memory grew after the first thousand commands by more than
# 5 %, the descriptors grew, or anything was left or failed. Not part of CI.
#
#   bench/soak-window.sh BUILD WORK [COMMANDS [SEED]]
#
# BUILD: a Release build of the soak program and the image maker:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_BENCH=ON -DORLENTA_BUILD_TESTS=OFF
#   cmake --build build-bench -j2 --target orlenta-window-soak make-synthetic-image
# WORK: a folder for the picture (kept), the saved pictures and the raw figures.
#
# HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, TMPDIR and the other XDG folders
# point into a temporary folder, removed at the end.
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 4)); then
    sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
commands=${3:-10000}
seed=${4:-1}
soak=$build/bench/orlenta-window-soak
maker=$build/bench/make-synthetic-image
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=process-timing.sh
source "$here/process-timing.sh"
require_built "$build" "$soak" "$maker"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for folder in home config data cache run tmp; do
    mkdir -m 700 "$scratch/$folder"
done
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
    XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run TMPDIR=$scratch/tmp
unset userdomain USERDOMAIN
export QT_QPA_PLATFORM=offscreen

image=$work/synthetic-2049.bmp
[[ -f $image ]] || "$maker" 2049 "$image"
saved=$work/saved
rm -rf "$saved" && mkdir -p "$saved"
raw=$work/soak-$commands-$seed.tsv

status=0
"$soak" "$image" "$saved" "$commands" "$seed" >"$raw" \
    2> >(grep -v 'does not support propagateSizeHints' >&2) || status=$?
# What the user's temporary folder holds besides the program's own folder.
for name in "$TMPDIR"/* "$TMPDIR"/.[!.]*; do
    [[ -e $name ]] && echo "left:	$name" >>"$raw" && status=1
done

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/'), seed $seed" >&2
# The resident set at a sample depends on the command just run, so growth is
# the highest of the last ten samples against the highest of the ten after
# the first hundred commands; descriptors are compared at the end.
awk -F'\t' '
    /^left:|^error:/ { print; next }
    { n++; count[n] = $1; rss[n] = $2; fds[n] = $3; secs[n] = $4 }
    END {
        print "| commands | resident set (MB) | open descriptors | minutes |"
        print "|---:|---:|---:|---:|"
        for (i = 1; i <= n; i++) {
            if (count[i] == 1 || count[i] == 100 || count[i] % 1000 == 0 || i == n)
                printf "| %d | %.1f | %d | %.1f |\n", count[i], rss[i] / 1024, fds[i], secs[i] / 60
            if (count[i] == 100) basefds = fds[i]
            if (count[i] >= 100 && count[i] <= 1000 && rss[i] > early) early = rss[i]
            if (i > n - 10 && rss[i] > late) late = rss[i]
            if (fds[i] > maxfds) maxfds = fds[i]
        }
        if (n < 20) exit 0
        printf "\nhighest resident set, commands 100 to 1000: %.1f MB; last ten samples: %.1f MB (%+.1f %%)\n", early / 1024, late / 1024, (late - early) * 100 / early
        printf "open descriptors after 100 commands: %d; at the end: %d; highest: %d\n", basefds, fds[n], maxfds
        if (late > early * 1.05 || fds[n] > basefds) exit 1
    }' "$raw" || status=1
exit "$status"
