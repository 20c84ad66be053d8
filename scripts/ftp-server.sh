#!/usr/bin/env bash
# Starts or stops a private FTP server for the upload tests (Python's pyftpdlib), on a loopback
# port of its own, serving DIR/root to one user.
#   ftp-server.sh start DIR PORT   -> prints the environment lines for the tests
#   ftp-server.sh stop DIR
set -euo pipefail

cmd=${1:?start|stop}; dir=${2:?folder}
py=/usr/bin/python3   # Debian's, where python3-pyftpdlib lives
"$py" -c "import pyftpdlib" 2>/dev/null || { echo "pyftpdlib (Debian python3-pyftpdlib) not found" >&2; exit 1; }

case "$cmd" in
  start)
    port=${3:?port}
    mkdir -p "$dir/root"
    "$py" -m pyftpdlib -i 127.0.0.1 -p "$port" -w -d "$dir/root" -u tavro -P tavro >"$dir/server.log" 2>&1 &
    echo $! > "$dir/ftp.pid"
    for _ in $(seq 1 50); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
      sleep 0.1
    done
    echo "export TAVRO_TEST_FTP=127.0.0.1:$port"
    echo "export TAVRO_TEST_FTP_USER=tavro"
    echo "export TAVRO_TEST_FTP_PASSWORD=tavro"
    echo "export TAVRO_TEST_FTP_ROOT=$dir/root"
    ;;
  stop)
    if [ -f "$dir/ftp.pid" ]; then kill "$(cat "$dir/ftp.pid")" 2>/dev/null || true; rm -f "$dir/ftp.pid"; fi
    ;;
  *) echo "usage: $0 start DIR PORT | stop DIR" >&2; exit 2 ;;
esac
