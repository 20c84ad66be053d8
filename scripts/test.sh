#!/usr/bin/env bash
# The project's test command: installs what is missing, builds, starts a private PostgreSQL
# server, runs every test on both engines, stops the server.
#   scripts/test.sh              the build in build/ and its suite
#   scripts/test.sh --sanitize   the same suite built with clang's AddressSanitizer and
#                                UndefinedBehaviorSanitizer in build-asan/: the first fault stops
#                                its program (leak detection off)
#   scripts/test.sh --build      installs and builds only (with --sanitize: build-asan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
build_only=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --build) build_only=1 ;;
    *) echo "usage: $0 [--sanitize] [--build]" >&2; exit 2 ;;
  esac
done
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# An entry's time limit catches a hang, not a slow machine: under a load of 40 the longest plain
# entry (ProcessTest.postgresql) ran past 600 s.
timeout=1800
if [ "$sanitize" = 1 ]; then
  build=${TAVRO_ASAN_BUILD_DIR:-$root/build-asan}
  configure+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVRO_SANITIZE=address,undefined)
  # Every program the build runs (test listing, the demo set) and every test runs instrumented.
  # The allocator keeps the pages it freed rather than handing them back every 5 s: each handing
  # back flushes every core's address cache and the next use faults each page in again, which cost
  # a long-running test program a third of its CPU; the checks are the same.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:allocator_release_to_os_interval_ms=-1
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1
else
  build=${TAVRO_BUILD_DIR:-$root/build}
fi

"$root/scripts/install-deps.sh"

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tavro-ccache}
# Relative paths let every checkout of the tree share one cache. A base folder from the caller
# counts only when it holds this tree: one naming another checkout would turn every hit into a miss.
case "$root/" in
  "${CCACHE_BASEDIR:-/}"/*) ;;
  *) CCACHE_BASEDIR=$root ;;
esac
export CCACHE_BASEDIR CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL where the caller sets it (a shared machine), else a core each.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
[ "$build_only" = 0 ] || exit 0

pgdir=$(mktemp -d /tmp/tavro-pg-XXXXXX)
mydir=$(mktemp -d /tmp/tavro-my-XXXXXX)
stop_servers() {
  "$root/scripts/pg-server.sh" stop "$pgdir/data" || true
  "$root/scripts/mariadb-server.sh" stop "$mydir/data" || true
  "$root/scripts/ftp-server.sh" stop "$mydir/ftp" || true
  rm -rf "$pgdir" "$mydir"
}
trap stop_servers EXIT

# A free loopback port for the private server; each run starts three servers, so runs of the
# command side by side (.ci/run) begin their search three ports apart.
port=$((20000 + 3 * ($$ % 6666)))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
chmod 755 "$pgdir"
eval "$("$root/scripts/pg-server.sh" start "$pgdir/data" "$port")"

# The web-shop stand-in: a private MariaDB server on another free loopback port.
myport=$((port + 1))
while (exec 3<>"/dev/tcp/127.0.0.1/$myport") 2>/dev/null; do myport=$((myport + 1)); done
chmod 755 "$mydir"
eval "$("$root/scripts/mariadb-server.sh" start "$mydir/data" "$myport")"

# The upload stand-in: a private FTP server on a third port.
ftpport=$((myport + 1))
while (exec 3<>"/dev/tcp/127.0.0.1/$ftpport") 2>/dev/null; do ftpport=$((ftpport + 1)); done
eval "$("$root/scripts/ftp-server.sh" start "$mydir/ftp" "$ftpport")"

cd "$build"
# Every entry has its time in cmake/test-costs.txt, so that a new build folder (CI's) starts the
# long ones first; an entry the file does not name would start last. Those are listed before the
# suite and fail the run after it, whatever the suite's result (a program that did not build fails
# its own entry).
unnamed=$(comm -23 <(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | grep -v '_NOT_BUILT$' | sort -u) \
  <(awk 'NF == 3 { print $1 }' "$root/cmake/test-costs.txt" | sort -u))
report_unnamed() {
  [ -n "$unnamed" ] || return 0
  echo "cmake/test-costs.txt names no time for these ctest entries (add their lines from a run's" \
    "Testing/Temporary/CTestCostData.txt):" >&2
  printf '  %s\n' $unnamed >&2
  return 1
}
report_unnamed || true
# Entries at once: one per core unless the caller says (TAVRO_TEST_JOBS).
ctest --output-on-failure -j "${TAVRO_TEST_JOBS:-$(nproc)}" --timeout "$timeout"
report_unnamed
