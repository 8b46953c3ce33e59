#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with an optional image file.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" "$root/build" -DORLENTA_BUILD_TESTS=OFF
exec "$root/build/src/app/orlenta-bildverbesserer" "$@"
