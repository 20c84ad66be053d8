#!/usr/bin/env bash
# Gives a program home other than the build's own what the build wrote beside the programs: the
# data files (the account-set templates, the demo set's backup, the upgrade package) and help pages
# as they are now, and the pictures of the home page the first time. run.sh calls it for
# TAVRO_HOME; the test of the README's steps makes its new home with it.
#   scripts/seed-home.sh <build folder> <home>
set -euo pipefail
build=$1
home=$2
bin=$build/bin
[ "$(cd "$home" 2>/dev/null && pwd -P)" = "$(cd "$bin" && pwd -P)" ] && exit 0
mkdir -p "$home/Data"
for f in Data/Tavr.dat Data/yszt.dat Upgrade.dat; do
  [ -f "$bin/$f" ] && cp "$bin/$f" "$home/$f"
done
if [ ! -e "$home/Image" ]; then
  if [ -d "$bin/Image" ]; then
    cp -r "$bin/Image" "$home/Image"
  else
    echo "The build has drawn no pictures ($bin/Image): the home page will show none." >&2
  fi
fi
if [ -d "$bin/Help" ]; then
  mkdir -p "$home/Help" && cp "$bin/Help/"*.html "$home/Help/"
fi
exit 0
