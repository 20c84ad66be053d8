#!/usr/bin/env bash
# The project's run command: installs what is missing, builds, and starts a program from the
# build's program home (build/bin, holding Data/Tavr.dat, Data/yszt.dat and Upgrade.dat):
#   scripts/run.sh          the back office, Tavrox
#   scripts/run.sh till     the till, QTTavro, with the touch keyboard Tappora beside it until the
#                           till ends
# TAVRO_HOME overrides the home; run.sh gives it the build's data files and pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVRO_BUILD_DIR:-$root/build}
program=${1:-backoffice}

"$root/scripts/install-deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tavro-ccache}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
home=${TAVRO_HOME:-$build/bin}

# A home of its own takes the build's data files (the account-set templates, the demo set's backup,
# the upgrade package) and help pages as they are now, and its pictures the first time.
seed_home() {
  [ "$(cd "$home" 2>/dev/null && pwd -P)" = "$(cd "$build/bin" && pwd -P)" ] && return
  mkdir -p "$home/Data"
  for f in Data/Tavr.dat Data/yszt.dat Upgrade.dat; do
    [ -f "$build/bin/$f" ] && cp "$build/bin/$f" "$home/$f"
  done
  [ -e "$home/Image" ] || { [ -d "$build/bin/Image" ] && cp -r "$build/bin/Image" "$home/Image"; }
  if [ -d "$build/bin/Help" ]; then
    mkdir -p "$home/Help" && cp "$build/bin/Help/"*.html "$home/Help/"
  fi
  return 0
}

case "$program" in
  till)
    cmake --build "$build" -j "$(nproc)" --target QTTavro Tappora tavro_program_data
    seed_home
    if [ ! -f "$home/Data/msdb.db" ]; then
      echo "No account set yet: start the back office once (scripts/run.sh) to create the demo set, then the till." >&2
    fi
    # The touch keyboard beside the till (a running one is only shown), ended with the till.
    "$build/bin/Tappora" &
    keyboard=$!
    status=0
    "$build/bin/QTTavro" || status=$?
    if kill -0 "$keyboard" 2>/dev/null; then
      "$build/bin/Tappora" --quit
    fi
    exit "$status"
    ;;
  backoffice)
    cmake --build "$build" -j "$(nproc)" --target Tavrox tavro_program_data
    seed_home
    exec "$build/bin/Tavrox"
    ;;
  *)
    echo "usage: $0 [till]" >&2
    exit 2
    ;;
esac
