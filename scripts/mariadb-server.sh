#!/usr/bin/env bash
# Starts or stops a private MariaDB server for the web-shop tests, on a Unix socket and a loopback
# port of its own. Under root the server runs as the user "mysql".
#   mariadb-server.sh start DIR PORT   -> prints the environment lines for the tests
#   mariadb-server.sh stop DIR
set -euo pipefail

cmd=${1:?start|stop}; dir=${2:?folder}
server=$(command -v mariadbd || ls /usr/sbin/mariadbd 2>/dev/null || true)
[ -n "$server" ] || { echo "MariaDB server binary (mariadbd) not found" >&2; exit 1; }

case "$cmd" in
  start)
    port=${3:?port}
    mkdir -p "$dir"
    owner=()
    if [ "$(id -u)" -eq 0 ]; then chown mysql:mysql "$dir"; chmod 700 "$dir"; owner=(--user=mysql); fi
    if [ ! -d "$dir/mysql" ]; then
      mariadb-install-db --no-defaults --datadir="$dir" "${owner[@]}" --auth-root-authentication-method=normal \
        --skip-test-db >"$dir/install.log" 2>&1
    fi
    "$server" --no-defaults --datadir="$dir" "${owner[@]}" --socket="$dir/mysqld.sock" --port="$port" \
      --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" \
      --skip-name-resolve --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=128M \
      --innodb-log-file-size=64M --max-connections=200 --max-allowed-packet=64M --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci >/dev/null 2>&1 &
    for _ in $(seq 1 120); do
      [ -S "$dir/mysqld.sock" ] && mariadb --no-defaults -S "$dir/mysqld.sock" -uroot -e "SELECT 1" >/dev/null 2>&1 && break
      sleep 0.5
    done
    mariadb --no-defaults -S "$dir/mysqld.sock" -uroot >/dev/null <<'SQL'
CREATE USER IF NOT EXISTS 'tavro'@'127.0.0.1' IDENTIFIED BY 'tavro';
GRANT ALL PRIVILEGES ON *.* TO 'tavro'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
    echo "export TAVRO_TEST_MYSQL=127.0.0.1:$port"
    echo "export TAVRO_TEST_MYSQL_USER=tavro"
    echo "export TAVRO_TEST_MYSQL_PASSWORD=tavro"
    ;;
  stop)
    if [ -f "$dir/mysqld.pid" ]; then
      pid=$(cat "$dir/mysqld.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    fi
    ;;
  *) echo "usage: $0 start DIR PORT | stop DIR" >&2; exit 2 ;;
esac
