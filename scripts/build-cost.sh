#!/usr/bin/env bash
# Measures a clean build with the compiler cache off: CPU seconds of the whole build, split into
# product compile, test compile, benchmark compile and link, and the costliest sources.
#   scripts/build-cost.sh [build folder] [jobs]     (default /tmp/tavro-build-cost, 2 jobs)
# Prefix with `taskset -c 0,1` to hold it to two cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/tavro-build-cost}
jobs=${2:-2}

rm -rf "$build"
mkdir -p "$build"
export CCACHE_DISABLE=1 TAVRO_COST_LOG=$build/cost.log
launcher=$root/scripts/cpu-launcher.sh
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" >/dev/null
/usr/bin/time -o "$build/total.txt" -f "%e %U %S" cmake --build "$build" -j "$jobs" >"$build/build.log"
"$root/scripts/build-cost-summary.sh" "$build"
