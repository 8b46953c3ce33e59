#!/usr/bin/env bash
# Times orlenta-cli as whole processes, as the user waits for them, next to
# `cat in > out` on the same file: every operation of the tool, and the same
# rotation by libvips and ImageMagick, at 4096 x 4096 and 8192 x 8192.
#
#   bench/time-cli.sh BUILD WORK [RUNS]
#
# BUILD: a Release build of the tool and the image maker:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_BENCH=ON -DORLENTA_BUILD_TESTS=OFF
#   cmake --build build-bench -j2 --target orlenta-cli make-synthetic-image
# WORK: a folder for the images (kept for later runs; about 0.5 GB, twice that
# while it runs) and the raw samples.
# RUNS: processes per command (5); each followed by a cat of its input, so
# that drift hits both.
#
# Prints a Markdown table: median seconds, that as a multiple of the median
# of the cat runs paired with the command, and the median peak memory (GNU
# time's maximum resident set size).
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 3)); then
    sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
runs=${3:-5}
cli=$build/src/cli/orlenta-cli
maker=$build/bench/make-synthetic-image
# shellcheck source-path=SCRIPTDIR source=process-timing.sh
source "$here/process-timing.sh"
require_built "$build" "$cli" "$maker"

# The Debian packages' own programs, not whatever else is first on PATH.
vips=/usr/bin/vips
convert=/usr/bin/convert
install_missing "$vips=libvips-tools" "$convert=imagemagick" "$gnu_time=time" \
    /usr/bin/python3=python3

# Debian's ImageMagick policy (memory 256 MiB, map 512 MiB, disk 1 GiB) stops
# the rotation of 8192 x 8192 with "cache resources exhausted"; a policy in
# MAGICK_CONFIGURE_PATH raises the limits.
magick_config=$work/imagemagick
mkdir -p "$magick_config"
cat >"$magick_config/policy.xml" <<'EOF'
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
EOF
export MAGICK_CONFIGURE_PATH=$magick_config

samples=$work/cli-samples.tsv
: >"$samples"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for size in 4096 8192; do
    bmp=$work/synthetic-$size.bmp
    tif=$work/synthetic-$size.tif
    [[ -f $bmp ]] || "$maker" "$size" "$bmp"
    [[ -f $tif ]] || "$convert" "$bmp" -type TrueColor -compress none "$tif"
    out=$work/out.bmp
    operations=(
        "pixelfehler --mittelwert 0"
        "pixelfehler --mittelwert 2"
        "pixelfehler --mittelwert 2 --radius 50"
        "fehlende-pixel --methode einfach"
        "fehlende-pixel --methode erweitert"
        "maske"
        "zeilenfehler"
        "zeilen-auffuellen"
        "zeilen-auffuellen --gesamte-zeile"
        "helligkeit-strecken"
        "farbpalette --seed 1"
        "rotieren"
    )
    for operation in "${operations[@]}"; do
        read -ra words <<<"$operation"
        by_turns "\`orlenta-cli $operation\`" "$size" "$bmp" "$out" \
            "$cli" "${words[@]}" "$bmp" "$out"
    done
    by_turns "\`vips rot in.tif out.tif d90\`" "$size" "$tif" "$work/out.tif" \
        "$vips" rot "$tif" "$work/out.tif" d90
    by_turns "\`convert in.bmp -rotate 90 out.bmp\`" "$size" "$bmp" "$out" \
        "$convert" "$bmp" -rotate 90 "$out"
done

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/')," \
    "$runs runs each" >&2
"$here/whole_commands.py" processes <"$samples"
