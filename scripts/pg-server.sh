#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server for the tests, on a Unix socket and a loopback port
# of its own. PostgreSQL refuses to run as root, so under root it runs as the user "postgres".
#   pg-server.sh start DIR PORT   -> prints the environment lines for the tests
#   pg-server.sh stop DIR
# TAVRO_PG_SETTINGS adds server settings ("-c lc_messages=zh_CN.UTF-8"); the server inherits the
# environment (LOCPATH for a locale made outside the system's folders).
set -euo pipefail

cmd=${1:?start|stop}; dir=${2:?folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    su postgres -s /bin/bash -c "$(printf '%q ' "$@")"
  else
    "$@"
  fi
}

case "$cmd" in
  start)
    port=${3:?port}
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
      # The server runs as "postgres", which must be able to pass through every folder above DIR.
      dir=$(cd "$dir" && pwd -P)
      up=""
      IFS=/ read -ra parts <<<"${dir#/}"
      for part in "${parts[@]:0:${#parts[@]}-1}"; do
        up="$up/$part"
        if ! su postgres -s /bin/sh -c "test -x $(printf '%q' "$up")"; then
          echo "pg-server.sh: the server runs as the user postgres, which may not enter $up (only its owner may);" >&2
          echo "pg-server.sh: give a folder outside it, for example /tmp/pg-$(basename "$dir")" >&2
          exit 1
        fi
      done
      chown postgres:postgres "$dir"; chmod 700 "$dir"
    fi
    if [ ! -f "$dir/PG_VERSION" ]; then
      pwfile=$(mktemp); echo "tavro" > "$pwfile"; chmod 644 "$pwfile"
      as_owner "$bindir/initdb" -D "$dir" -U tavro --pwfile="$pwfile" -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
      rm -f "$pwfile"
    fi
    # A throw-away server for tests: no syncing to disk; no parallel workers or JIT compilation,
    # which cost a process start or a compile per statement on the tests' small tables.
    as_owner "$bindir/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -c max_parallel_workers_per_gather=0 -c jit=off ${TAVRO_PG_SETTINGS:-}" start >/dev/null
    # Two more logins, as hosted servers give them: one that may only create databases (and owns
    # those it creates), one that may also create roles.
    PGPASSWORD=tavro "$bindir/psql" -q -h 127.0.0.1 -p "$port" -U tavro -d postgres -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tavro_owner') THEN
    CREATE ROLE tavro_owner LOGIN CREATEDB PASSWORD 'tavro';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tavro_roles') THEN
    CREATE ROLE tavro_roles LOGIN CREATEDB CREATEROLE PASSWORD 'tavro';
  END IF;
END $$;
SQL
    echo "export TAVRO_TEST_PG=127.0.0.1:$port"
    echo "export TAVRO_TEST_PG_USER=tavro"
    echo "export TAVRO_TEST_PG_PASSWORD=tavro"
    echo "export TAVRO_TEST_PG_DATABASE=tavro_test"
    echo "export TAVRO_TEST_PG_OWNER_USER=tavro_owner"
    echo "export TAVRO_TEST_PG_OWNER_PASSWORD=tavro"
    echo "export TAVRO_TEST_PG_ROLES_USER=tavro_roles"
    echo "export TAVRO_TEST_PG_ROLES_PASSWORD=tavro"
    ;;
  stop)
    [ -f "$dir/postmaster.pid" ] && as_owner "$bindir/pg_ctl" -D "$dir" -m fast -w stop >/dev/null || true
    ;;
  *) echo "usage: $0 start DIR PORT | stop DIR" >&2; exit 2 ;;
esac
