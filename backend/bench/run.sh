#!/usr/bin/env bash
# The backend's benchmarks on loopback. Prints `bench <name> <value> <unit>` lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
bin="$BUILD_DIR/bin"
for tool in uvo-backend uvo-backend-bench uvo-fanout-bench uvo-write-bench uvo-sqlite-raw-bench; do
  [[ -x "$bin/$tool" ]] || { echo "missing $bin/$tool: build first" >&2; exit 1; }
done
# The wide fan-out holds over a thousand connections in each process: the soft descriptor limit goes up to
# the hard one (the server keeps its connection limit below whatever limit it has).
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_server() { launch_server "$1" --insecure-allow-all; }
# launch_server <name> [flags]: a server on its own data folder; accounts may sign up without the
# per-address limit (every bench client comes from 127.0.0.1).
launch_server() {
  local name=$1
  shift
  UVO_SIGNUP_LIMIT=100000 "$bin/uvo-backend" --address 127.0.0.1:0 --data-dir "$work/$name" --log-level error "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  server_pid=$!
  for _ in $(seq 1 200); do
    port=$(sed -n 's/^uvo-backend listening on http:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/$name.out")
    [[ -n "$port" ]] && return 0
    sleep 0.05
  done
  echo "uvo-backend did not start" >&2; cat "$work/$name.err" >&2; exit 1
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; }

# 1. Writes: 100 WebSocket clients, each signed in as its own student account, writing its own songs and
#    notes one commit at a time, with the access rules on (as users run it) and, to compare, switched off;
#    baseline: plain SQLite.
writes_each=${UVO_BENCH_WRITES_PER_CLIENT:-200}
launch_server write
write_out=$("$bin/uvo-write-bench" "$port" 100 "$writes_each" backend.write.ops_per_s backend.write.p99_ms)
echo "$write_out"
stop_server
start_server write_rules_off
"$bin/uvo-write-bench" "$port" 100 "$writes_each" backend.write.ops_per_s_rules_off backend.write.p99_ms_rules_off
stop_server
raw=$("$bin/uvo-sqlite-raw-bench" "$work/raw.sqlite" ${UVO_BENCH_RAW_WRITES:-2000})
echo "bench backend.sqlite_raw.ops_per_s $raw ops/s"
ops=$(sed -n 's/^bench backend.write.ops_per_s \([0-9.]*\).*/\1/p' <<<"$write_out")
awk -v a="$ops" -v b="$raw" 'BEGIN { printf "bench backend.write.ratio_vs_raw %.2f x\n", a / b }'

# 2. Fan-out to 10,000 listeners (100 connections x 100 listeners).
start_server fanout
"$bin/uvo-backend-bench" fanout "$port" "$server_pid" 100 100 ${UVO_BENCH_FANOUT_ROUNDS:-20}
stop_server
# ... and to 100,000 (1,000 connections x 100, from several loopback addresses), with memory per listener.
start_server fanout100k
"$bin/uvo-fanout-bench" "$port" "$server_pid" 1000 100 ${UVO_BENCH_FANOUT_100K_ROUNDS:-10} backend.fanout_100k --rss
stop_server

# 3. A 50-result ordered, filtered query on a 1,000,000-document collection (server-side time).
"$bin/uvo-backend-bench" query "$work/query" ${UVO_BENCH_QUERY_DOCS:-1000000}

# 4. Server functions: "earnCoins" from 100 concurrent callers on distinct accounts.
if [[ -x "$bin/uvo-functions-bench" ]]; then backend/bench/functions_bench.sh; fi

# 5. Accounts: password sign-in and the cost of the access rules on reads.
backend/bench/auth_bench.sh

# 6. Fairness: another user's reads while one connection floods requests without reading answers.
node backend/bench/fair_bench.mjs "$bin/uvo-backend"

# 7. Booking: distinct slots requested by 50 concurrent students, and 50 students on one slot (rules on).
node backend/bench/booking_bench.mjs "$bin/uvo-backend"

# 8. A studio under load: 1,000 users holding the Dashboard's listeners and acting at a steady rate (rules on).
node backend/bench/studio_bench.mjs "$bin/uvo-backend" backend/indexes.json

# 9. On PostgreSQL (a throw-away cluster of its own): the write workload of 1. against a server on it, the
#    fan-out of 2. with its 10,000 listeners split across two nodes, and the catch-up of a node whose database
#    connection was cut for 5 s.
pg_env="$work/pg.env"
export UVO_KEY_SECRET=bench-nodes-share-this-key-secret-0123456789 # seals the keys the nodes share in the database
scripts/pg_test_cluster.sh start "$pg_env" >/dev/null
trap 'scripts/pg_test_cluster.sh stop "$pg_env" >/dev/null 2>&1 || true; cleanup' EXIT
pg_url=$(sed -n 's/^UVO_TEST_DATABASE=//p' "$pg_env")
pg_database() { # a fresh database on the cluster; prints its address
  "${UVO_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" "$pg_url" -qAt -c "CREATE DATABASE $1 ENCODING 'UTF8' TEMPLATE template0" >/dev/null
  echo "${pg_url%/*}/$1"
}
launch_server pg_write --database "$(pg_database bench_write)"
"$bin/uvo-write-bench" "$port" 100 "$writes_each" backend.pg.write.ops_per_s backend.pg.write.p99_ms
stop_server
fanout_db=$(pg_database bench_fanout)
launch_server pg_fanout_a --insecure-allow-all --database "$fanout_db"
node_a_pid=$server_pid node_a_port=$port
launch_server pg_fanout_b --insecure-allow-all --database "$fanout_db"
"$bin/uvo-backend-bench" cross_node_fanout "$node_a_port" "$port" 100 100 ${UVO_BENCH_FANOUT_ROUNDS:-20}
stop_server
kill "$node_a_pid" && wait "$node_a_pid" 2>/dev/null || true
node backend/bench/catch_up_bench.mjs "$bin/uvo-backend" "$(pg_database bench_catch_up)" "$work"
scripts/pg_test_cluster.sh stop "$pg_env" >/dev/null
trap cleanup EXIT
