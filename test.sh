#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
flags=()
if [[ ${CI:-} == true ]]; then
    # Line tables only: full debug information costs CI, which builds from
    # scratch on two cores, a fifth of this build's time, and nobody
    # debugs there; backtraces keep their lines.
    flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
"$root/scripts/setup.sh" "$root/build" -DORLENTA_BUILD_TESTS=ON "${flags[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
