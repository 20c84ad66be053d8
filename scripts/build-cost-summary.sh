#!/usr/bin/env bash
# Summary of a build measured by scripts/build-cost.sh (its folder as argument).
set -euo pipefail
build=${1:-/tmp/tavro-build-cost}
# A step run again (after a failure) counts once, as its last run.
awk '{ last[$3] = $0 } END { for (k in last) print last[k] }' "$build/cost.log" >"$build/cost.steps"
read -r wall user sys < <(grep -E "^[0-9.]+ [0-9.]+ [0-9.]+$" "$build/total.txt" | tail -n 1)
steps=$(grep -c . "$build/.ninja_log" || true)
echo "whole build: ${wall}s wall, ${user}s user + ${sys}s sys CPU, $((steps - 1)) steps"
# Steps: compile when the output is an object file; test when it belongs to a test program or the
# test support; bench when it belongs to a benchmark; link otherwise.
awk '
  {
    cpu = $1 + $2; out = $3
    if (out ~ /\.o$/) {
      if (out ~ /(_tests|testsupport)\.dir\//) kind = "test compile"
      else if (out ~ /bench/) kind = "bench compile"
      else kind = "product compile"
    } else kind = "link"
    sum[kind] += cpu; n[kind]++
  }
  END { for (k in sum) printf "%-16s %8.1f s CPU in %d steps\n", k ":", sum[k], n[k] }' "$build/cost.steps" | sort
awk -v u="$user" -v s="$sys" '{ t += $1 + $2 } END { printf "%-16s %8.1f s CPU (moc, rcc, archives, generators)\n", "other:", u + s - t }' "$build/cost.steps"
echo "costliest sources (CPU s; a batch of the unity build lists its sources):"
# (sed rather than head: head closing the pipe early would fail the script under pipefail)
awk '$3 ~ /\.o$/ { printf "%.1f %s\n", $1 + $2, $3 }' "$build/cost.steps" | sort -g -r | sed -n 1,10p |
  while read -r cpu out; do
    source=${out%.o}
    if [[ $source == */Unity/* ]]; then
      target=$(sed -E 's#.*CMakeFiles/([^/]*)\.dir/.*#\1#' <<<"$source")
      members=$(grep -o '#include "[^"]*"' "$build/$source" | sed -E 's#.*/##; s#"$##' | tr '\n' ' ')
      echo "$cpu $target $(basename "$source"): $members"
    else
      echo "$cpu $(sed -E 's#CMakeFiles/[^/]*\.dir/##' <<<"$source")"
    fi
  done
