#!/usr/bin/env bash
# A throw-away PostgreSQL 15 for tests: its own cluster in a temporary folder, listening on a free loopback
# port only (unix sockets inside the folder), password authentication, fsync on.
#   scripts/pg_test_cluster.sh start ENV_FILE   starts one; writes UVO_TEST_DATABASE (the server's address with
#                                               a password; databases are created in it) and UVO_TEST_PG_DIR to
#                                               ENV_FILE (mode 0600) and prints the address
#   scripts/pg_test_cluster.sh stop ENV_FILE    stops the cluster ENV_FILE names and removes its folder
#   scripts/pg_test_cluster.sh crash ENV_FILE   stops it the way a crash would (immediate: no checkpoint)
#   scripts/pg_test_cluster.sh restart ENV_FILE starts it again on the same port (after crash)
# As root the server runs as the unprivileged user UVO_TEST_PG_USER (default nobody), as PostgreSQL requires.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop|crash|restart ENV_FILE" >&2
  exit 2
}
(($# == 2)) || usage
action=$1
env_file=$2
bin=${UVO_PG_BIN:-/usr/lib/postgresql/15/bin}

# Runs a PostgreSQL program as the cluster's owner.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "${UVO_TEST_PG_USER:-nobody}" -- "$@"
  else
    "$@"
  fi
}

# Starts the server of cluster folder $1 on port $2; fails when it does not come up.
start_server() {
  as_owner "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 start \
    -o "-c listen_addresses=127.0.0.1 -c port=$2 -c unix_socket_directories=$1/sock -c fsync=on \
        -c synchronous_commit=on -c max_connections=200 -c shared_buffers=32MB" >/dev/null 2>&1
}

# The value of KEY in the env file.
env_value() {
  sed -n "s/^$1=//p" "$env_file"
}

start() {
  if [[ ! -x "$bin/initdb" ]]; then
    echo "pg_test_cluster: $bin/initdb is missing (scripts/setup.sh installs postgresql-15)" >&2
    exit 1
  fi
  local dir
  # As root the folder is under /tmp, which the unprivileged owner can reach whatever TMPDIR says.
  local base=${TMPDIR:-/tmp}
  [[ $(id -u) -ne 0 ]] || base=/tmp
  dir=$(mktemp -d "$base/uvo-pg.XXXXXXXX")
  mkdir -p "$dir/data" "$dir/sock"
  local password
  password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  (umask 077 && printf '%s\n' "$password" > "$dir/pwfile")
  if [[ $(id -u) -eq 0 ]]; then
    chown -R "${UVO_TEST_PG_USER:-nobody}" "$dir"
  fi
  chmod 700 "$dir" "$dir/data"
  if ! as_owner "$bin/initdb" -D "$dir/data" -U uvo --pwfile="$dir/pwfile" --auth=scram-sha-256 \
    --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  rm -f "$dir/pwfile"
  # A free port: a random one in a high range, another when the server cannot take it.
  local port="" attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    local try=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if start_server "$dir" "$try"; then
      port=$try
      break
    fi
    echo "pg_test_cluster: port $try did not work (attempt $attempt)" >&2
  done
  if [[ -z "$port" ]]; then
    echo "pg_test_cluster: the server did not start:" >&2
    tail -n 20 "$dir/server.log" >&2 || true
    rm -rf "$dir"
    exit 1
  fi
  local url="postgresql://uvo:$password@127.0.0.1:$port/postgres"
  (umask 077 && printf 'UVO_TEST_DATABASE=%s\nUVO_TEST_PG_DIR=%s\nUVO_TEST_PG_PORT=%s\n' "$url" "$dir" "$port" \
    > "$env_file")
  echo "$url"
}

stop() {
  [[ -f "$env_file" ]] || exit 0
  local dir
  dir=$(env_value UVO_TEST_PG_DIR)
  if [[ -n "$dir" && -d "$dir/data" ]]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 60 -m fast stop >/dev/null 2>&1 || true
  fi
  if [[ -n "$dir" && "$dir" == */uvo-pg.* ]]; then rm -rf "$dir"; fi
  rm -f "$env_file"
}

crash() {
  as_owner "$bin/pg_ctl" -D "$(env_value UVO_TEST_PG_DIR)/data" -w -t 60 -m immediate stop >/dev/null
}

restart() {
  start_server "$(env_value UVO_TEST_PG_DIR)" "$(env_value UVO_TEST_PG_PORT)"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  crash) crash ;;
  restart) restart ;;
  *) usage ;;
esac
