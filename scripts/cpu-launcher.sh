#!/usr/bin/env bash
# Compiler and linker launcher of scripts/build-cost.sh: runs the step and appends its CPU seconds
# (user, system) and output file to the log TAVRO_COST_LOG names.
out=
prev=
for a in "$@"; do
  if [ "$prev" = "-o" ]; then out=$a; fi
  prev=$a
done
exec /usr/bin/time -a -o "${TAVRO_COST_LOG:?}" -f "%U %S $out" "$@"
