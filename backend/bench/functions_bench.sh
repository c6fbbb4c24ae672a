#!/usr/bin/env bash
# Server-function throughput on loopback: "earnCoins" from 100 concurrent callers on distinct accounts.
# Prints `bench backend.earncoins.ops_per_s <n> ops/s`.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
bin="$BUILD_DIR/bin"
for tool in uvo-backend uvo-functions-bench; do
  [[ -x "$bin/$tool" ]] || { echo "missing $bin/$tool: build first" >&2; exit 1; }
done
work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Every caller signs up from 127.0.0.1: above the default sign-up limit per address.
UVO_SIGNUP_LIMIT=100000 "$bin/uvo-backend" --address 127.0.0.1:0 --data-dir "$work/data" --log-level error \
  >"$work/out" 2>"$work/err" &
server_pid=$!
port=""
for _ in $(seq 1 400); do
  port=$(sed -n 's/^uvo-backend listening on http:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/out")
  [[ -n "$port" ]] && break
  sleep 0.05
done
[[ -n "$port" ]] || { echo "uvo-backend did not start" >&2; cat "$work/err" >&2; exit 1; }

"$bin/uvo-functions-bench" "$port" "${UVO_BENCH_EARN_CALLERS:-100}" "${UVO_BENCH_EARN_CALLS:-40}"
