#!/usr/bin/env bash
# Times orlenta-cli on gray frames as whole processes, as the user waits for
# them, each command by turns with its yardstick so that drift hits both:
#
#   every operation on an 8-bit gray bitmap of SIZE x SIZE, bitmap out,
#     against `cat in > out`, with the peak memory as a multiple of the file;
#   the same on a 16-bit PGM when the build writes PGM (FORMAT pgm16);
#   a gray JPEG in and out against `djpeg in | cjpeg -grayscale -quality 90`;
#   --jobs 8 over FRAMES frames of 2049 x 2049 against `xargs -P 8` of single
#     runs and against --jobs 4, on eight processors (taskset -c 0-7).
#
#   bench/time-gray.sh BUILD WORK [RUNS] [SIZE] [FRAMES]
#
# BUILD: a Release build of the tool and the image maker:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_BENCH=ON -DORLENTA_BUILD_TESTS=OFF
#   cmake --build build-bench -j2 --target orlenta-cli make-synthetic-image
# WORK: a folder for the frames (kept for later runs; about 0.7 GB at 8192).
# RUNS: processes per command (5). SIZE: 8192. FRAMES: 64.
#
# Prints Markdown tables of medians: seconds, the ratio to the yardstick,
# and the peak memory (GNU time's maximum resident set size).
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 5)); then
    sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
runs=${3:-5}
size=${4:-8192}
frames=${5:-64}
cli=$build/src/cli/orlenta-cli
maker=$build/bench/make-synthetic-image
# shellcheck source-path=SCRIPTDIR source=process-timing.sh
source "$here/process-timing.sh"
require_built "$build" "$cli" "$maker"
install_missing "$gnu_time=time" /usr/bin/cjpeg=libjpeg-turbo-progs /usr/bin/python3=python3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

gray=$work/gray-$size.bmp
jpeg=$work/gray-$size.jpg
[[ -f $gray ]] || "$maker" --grau "$size" "$gray"
[[ -f $jpeg ]] || /usr/bin/cjpeg -grayscale -quality 90 "$gray" >"$jpeg"
printf 'orlenta-rezept 1\n' >"$work/leer.rezept"
deep=$work/gray16-$size.pgm
if [[ ! -f $deep ]]; then
    # A 16-bit frame of the same scene, each sample 257 times the 8-bit one.
    python3 - "$gray" "$deep" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
stride = (width + 3) & ~3
rows = []
for y in range(height - 1, -1, -1):
    row = data[offset + y * stride: offset + y * stride + width]
    rows.append(b"".join(struct.pack(">H", 257 * v) for v in row))
with open(sys.argv[2], "wb") as out:
    out.write(b"P5\n%d %d\n65535\n" % (width, height))
    out.writelines(rows)
PY
fi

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

# pair LABEL KIND-OF-YARDSTICK INPUT OUTPUT -- COMMAND... -- YARDSTICK...:
# both $runs times by turns; samples go to $samples as process-timing.sh's do.
pair() {
    local label=$1 input=$3 output=$4
    shift 5
    local command=() yardstick=()
    while [[ $1 != -- ]]; do
        command+=("$1")
        shift
    done
    shift
    yardstick=("$@")
    echo "$size: $label" >&2
    local run
    for ((run = 0; run < runs; run++)); do
        rm -f "$output"
        timed "$label" "$size" tool /dev/null "${command[@]}"
        rm -f "$output"
        timed "$label" "$size" cat "$scratch/yardstick-out" "${yardstick[@]}"
    done
    rm -f "$output" "$scratch/yardstick-out"
}

# report TITLE FILE-BYTES YARDSTICK: the table of $samples.
report() {
    local title=$1 file_bytes=$2 yardstick=$3
    echo
    echo "$title"
    echo
    "$here/whole_commands.py" processes <"$samples" | python3 -c '
import sys
file_mb = float(sys.argv[1]) / 1e6
for line in sys.stdin:
    line = line.rstrip("\n").replace("`cat in > out` (all runs)", sys.argv[2])
    cells = line.split(" | ")
    if line.startswith("|---"):
        print(line + "---:|")
    elif line.startswith("| command"):
        print(line.replace("x cat", "x " + sys.argv[2]) + " peak / file |")
    else:
        print(line + " %.2f |" % (float(cells[-1].rstrip(" |")) / file_mb))
' "$file_bytes" "$yardstick"
}

out=$work/out.bmp
samples=$work/gray-samples.tsv
: >"$samples"
for operation in "${operations[@]}"; do
    read -ra words <<<"$operation"
    pair "\`orlenta-cli $operation\`" cat "$gray" "$out" -- \
        "$cli" "${words[@]}" "$gray" "$out" -- cat "$gray"
done
report "8-bit gray bitmap in, bitmap out" "$(stat -c %s "$gray")" "cat"

# Only a build that reads and writes PGM.
if "$cli" rezept "$work/leer.rezept" "$deep" "$scratch/probe.pgm" >/dev/null 2>&1; then
    out=$work/out.pgm
    samples=$work/gray16-samples.tsv
    : >"$samples"
    for operation in "${operations[@]}"; do
        read -ra words <<<"$operation"
        pair "\`orlenta-cli $operation\`" cat "$deep" "$out" -- \
            "$cli" "${words[@]}" "$deep" "$out" -- cat "$deep"
    done
    report "16-bit PGM in, PGM out" "$(stat -c %s "$deep")" "cat"
fi

out=$work/out.jpg
samples=$work/jpeg-samples.tsv
: >"$samples"
for operation in "zeilenfehler" "pixelfehler --mittelwert 0" "rotieren"; do
    read -ra words <<<"$operation"
    pair "\`orlenta-cli $operation\` JPEG" djpeg "$jpeg" "$out" -- \
        "$cli" "${words[@]}" "$jpeg" "$out" -- \
        sh -c '/usr/bin/djpeg "$1" | /usr/bin/cjpeg -grayscale -quality 90' sh "$jpeg"
done
report "gray JPEG in and out" "$(stat -c %s "$jpeg")" "djpeg | cjpeg"

# The batch: frames of 2049 x 2049 on eight processors.
frame=$work/gray-2049.bmp
[[ -f $frame ]] || "$maker" --grau 2049 "$frame"
batch=$work/frames-$frames
if [[ ! -f $batch/complete ]]; then
    rm -rf "$batch"
    mkdir -p "$batch"
    for ((i = 0; i < frames; i++)); do cp "$frame" "$(printf '%s/frame-%03d.bmp' "$batch" "$i")"; done
    touch "$batch/complete"
fi
mapfile -t inputs < <(find "$batch" -name 'frame-*.bmp' | sort)
folder=$work/batch-out
samples=$work/batch-samples.tsv
: >"$samples"
eight=(taskset -c 0-7)
for ((run = 0; run < runs; run++)); do
    for jobs in 8 4 xargs; do
        rm -rf "$folder"
        mkdir "$folder"
        if [[ $jobs == xargs ]]; then
            timed "xargs -P 8" "$size" tool /dev/null "${eight[@]}" sh -c \
                'printf "%s\n" "$@" | xargs -P 8 -n 1 "$0" pixelfehler --mittelwert 2 --ausgabe "'"$folder"'"' \
                "$cli" "${inputs[@]}"
        else
            timed "--jobs $jobs" "$size" tool /dev/null "${eight[@]}" \
                "$cli" pixelfehler --mittelwert 2 "${inputs[@]}" --ausgabe "$folder" --jobs "$jobs"
        fi
    done
done
rm -rf "$folder"
echo
echo "pixelfehler --mittelwert 2 over $frames frames of 2049 x 2049 on eight processors"
echo
python3 - "$samples" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    label, _, _, micros, _ = line.rstrip("\n").split("\t")
    times.setdefault(label, []).append(int(micros) / 1e6)
pairs = list(zip(times["--jobs 8"], times["--jobs 4"], times["xargs -P 8"]))
print("| command | median s | x xargs -P 8 |")
print("|---|---:|---:|")
for i, label in enumerate(["--jobs 8", "--jobs 4", "xargs -P 8"]):
    print("| `%s` | %.2f | %.2f |" % (label, statistics.median(times[label]),
                                       statistics.median(p[i] / p[2] for p in pairs)))
PY
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime | sed 's/.*load/load/')," \
    "$runs runs each" >&2
