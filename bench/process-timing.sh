# shellcheck shell=bash disable=SC2154
# Sourced by the timing scripts: whole processes timed by turns with
# `cat in > out`, so that drift hits both. The caller sets $samples (the file
# the samples are appended to), $runs and $scratch (a private folder).

gnu_time=/usr/bin/time

# require_built BUILD PROGRAM...: stops with the command that builds them
# when one of the build's programs is missing (each is its own target).
require_built() {
    local build=$1 program
    shift
    for program in "$@"; do
        if [[ ! -x $program ]]; then
            echo "$program fehlt: cmake --build $build --target $(basename -a "$@" | paste -sd ' ')" >&2
            exit 2
        fi
    done
}

# install_missing PROGRAM=PACKAGE...: installs the Debian packages of the
# programs that are missing (through sudo when not root).
install_missing() {
    local pair missing=()
    for pair in "$@"; do
        [[ -x ${pair%%=*} ]] || missing+=("${pair#*=}")
    done
    ((${#missing[@]})) || return 0
    local sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    echo "Installiere fehlende Pakete: ${missing[*]}" >&2
    "${sudo_cmd[@]}" apt-get update >&2
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}" >&2
}

# timed LABEL SIZE KIND STDOUT COMMAND...: one process; its wall time in
# microseconds and its peak memory in KB (GNU time's maximum resident set
# size) are appended to $samples.
timed() {
    local label=$1 size=$2 kind=$3 stdout=$4
    shift 4
    local start=${EPOCHREALTIME/./}
    if ! "$gnu_time" -f %M -o "$scratch/peak" "$@" >"$stdout" 2>"$scratch/errors"; then
        echo "Fehlgeschlagen: $*" >&2
        cat "$scratch/errors" >&2
        exit 1
    fi
    local end=${EPOCHREALTIME/./}
    printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$size" "$kind" $((end - start)) \
        "$(tail -n 1 "$scratch/peak")" >>"$samples"
}

# by_turns LABEL SIZE INPUT OUTPUT COMMAND...: the command and cat of INPUT,
# $runs times each by turns; cat writes beside OUTPUT, and both outputs are
# removed before each run, so that both write a new file in the same folder.
by_turns() {
    local label=$1 size=$2 input=$3 output=$4
    shift 4
    echo "$size: $label" >&2
    local run copy
    copy=$(dirname "$output")/cat-out
    for ((run = 0; run < runs; run++)); do
        rm -f "$output"
        timed "$label" "$size" tool /dev/null "$@"
        rm -f "$copy"
        timed "$label" "$size" cat "$copy" cat "$input"
    done
    rm -f "$output" "$copy"
}
