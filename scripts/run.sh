#!/usr/bin/env bash
# The project's run command: installs what is missing, builds, and starts the back office
# (Tavrox) from the build's program home (build/bin, holding Data/Tavr.dat and Upgrade.dat).
# Extra arguments are passed to the program's environment as-is; TAVRO_HOME overrides the home.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVRO_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tavro-ccache}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target Tavrox tavro_program_data

exec "$build/bin/Tavrox"
