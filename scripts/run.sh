#!/usr/bin/env bash
# The project's run command: installs what is missing, builds, and starts a program from the
# build's program home (build/bin, holding Data/Tavr.dat, Data/yszt.dat and Upgrade.dat):
#   scripts/run.sh          the back office, Tavrox
#   scripts/run.sh till     the till, QTTavro, with the touch keyboard Tappora beside it, hidden
#                           until the cashier asks for it, until the till ends
# TAVRO_HOME overrides the home; run.sh gives it the build's data files and pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVRO_BUILD_DIR:-$root/build}
program=${1:-backoffice}

"$root/scripts/install-deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tavro-ccache}
# The first configuration finds the packages and writes the build files, about a minute; later
# runs leave it to the build, which configures again only what changed.
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring the build in $build (the first time takes about a minute) ..."
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
home=${TAVRO_HOME:-$build/bin}

# What every start builds besides its programs: the data files and the demo set, and the pictures
# of the home page (tile icons, navigation icons, the banner and its buttons).
data_targets=(tavro_program_data tavro_program_images)
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL where the caller sets it (a shared machine), else a core each.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

case "$program" in
  till)
    echo "Building the till (the first time the whole program with it takes minutes) ..."
    cmake --build "$build" -j "$jobs" --target QTTavro Tappora "${data_targets[@]}"
    "$root/scripts/seed-home.sh" "$build" "$home"
    if [ ! -f "$home/Data/msdb.db" ]; then
      echo "No account set yet: start the back office once (scripts/run.sh) to create the demo set, then the till." >&2
    fi
    # The touch keyboard beside the till, out of sight until the cashier asks for it (the login's
    # 键盘, Ctrl+J at the sale), ended with the till.
    "$build/bin/Tappora" --hidden &
    keyboard=$!
    status=0
    "$build/bin/QTTavro" || status=$?
    if kill -0 "$keyboard" 2>/dev/null; then
      "$build/bin/Tappora" --quit
    fi
    exit "$status"
    ;;
  backoffice)
    echo "Building the back office (the first time the whole program with it takes minutes) ..."
    cmake --build "$build" -j "$jobs" --target Tavrox "${data_targets[@]}"
    "$root/scripts/seed-home.sh" "$build" "$home"
    exec "$build/bin/Tavrox"
    ;;
  *)
    echo "usage: $0 [till]" >&2
    exit 2
    ;;
esac
