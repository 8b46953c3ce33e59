#!/bin/sh
# Compares pixel error elimination, the rotation or the mask steps of two
# versions of the code in one process. Separate benchmark processes cannot show changes of a
# few percent on a shared virtual machine: two processes of the same code
# differ by 15-30 %, by where their images land in memory.
#
#   bench/compare/compare.sh OLD NEW [OPERATION [SIZE [ITERATIONS [ROUNDS]]]]
#
# OLD, NEW: commits, or a directory holding a source tree ("." for the
# working tree). OPERATION: lr, 4n, rN (radius N), rot, or a mask step: mb
# (building), mg (growing), mr (removal), mask (all three); by default r2 on
# the 2049 x 2049 synthetic image, 100 iterations, 3 rounds.
#
# Each version is compiled with its namespace renamed, so that both link into
# one program. The place a version takes in the program (first or second)
# changes its time by a few percent, so two programs are linked, one with
# OLD first and one with NEW first; each round runs both, and new / old is
# the square root of the ratio of their B / A, which cancels the place.
set -eu

old=$1
new=$2
operation=${3:-r2}
size=${4:-2049}
iterations=${5:-100}
rounds=${6:-3}

here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# unpack VERSION NAME FOLDERS...: those folders of a version in $work/NAME.
unpack() {
    version=$1
    name=$2
    shift 2
    mkdir -p "$work/$name"
    if [ -d "$version" ]; then
        for folder in "$@"; do
            cp -r "$version/$folder" "$work/$name/"
        done
    else
        git -C "$repo" archive "$version" "$@" | tar -x -C "$work/$name"
    fi
}
unpack "$old" old src
unpack "$new" new src bench

flags="-O3 -DNDEBUG -std=c++20 -w"
jobs=$(nproc)

# compile TREE NAMESPACE OUTDIR: the image library of a tree.
compile() {
    mkdir -p "$3"
    for source in "$work/$1"/src/image/*.cpp; do
        echo "$source"
    done | xargs -P "$jobs" -I{} sh -c \
        'g++ '"$flags"' -Dorlenta='"$2"' -I '"$work/$1"'/src -c {} -o '"$3"'/$(basename {} .cpp).o'
}
compile old orlenta_old "$work/lib-old"
compile new orlenta_new "$work/lib-new"
# The image and the copy come from the new tree, in the usual namespace.
compile new orlenta "$work/lib-plain"
g++ $flags -I "$work/new/src" -c "$work/new/bench/SyntheticImages.cpp" -o "$work/synthetic.o"
g++ $flags -I "$work/new/src" -I "$work/new/bench" -c "$here/CompareMain.cpp" -o "$work/main.o"

# version TREE NAMESPACE SUFFIX: Version.cpp of a tree, functions named *SUFFIX.
version() {
    g++ $flags -Dorlenta="$2" -DORLENTA_VERSION_SUFFIX="$3" -I "$work/$1/src" \
        -c "$here/Version.cpp" -o "$work/version-$1-$3.o"
}
version old orlenta_old A
version new orlenta_new B
version new orlenta_new A
version old orlenta_old B
common="$work/main.o $work/synthetic.o $work/lib-plain/*.o $work/lib-old/*.o $work/lib-new/*.o"
g++ -o "$work/old-first" "$work/version-old-A.o" "$work/version-new-B.o" $common -lhwy -lpthread
g++ -o "$work/new-first" "$work/version-new-A.o" "$work/version-old-B.o" $common -lhwy -lpthread

echo "A = old, B = new in the first line of each round; the other way in the second"
ratios=""
round=1
while [ "$round" -le "$rounds" ]; do
    first=$("$work/old-first" "$operation" "$size" "$iterations")
    second=$("$work/new-first" "$operation" "$size" "$iterations")
    echo "$first"
    echo "$second"
    ratios="$ratios $(echo "$first" | sed 's/.*B \/ A //') $(echo "$second" | sed 's/.*B \/ A //')"
    round=$((round + 1))
done
echo "$ratios" | awk '{
    for (i = 1; i <= NF; i += 2) {
        r = sqrt($i / $(i + 1)); printf "round %d: new / old %.3f\n", (i + 1) / 2, r
        product = (i == 1 ? r : product * r)
    }
    printf "all rounds: new / old %.3f\n", product ^ (2 / NF)
}'
