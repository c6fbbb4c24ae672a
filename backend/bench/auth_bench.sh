#!/usr/bin/env bash
# Accounts and access-rules benchmarks: prints
#   bench backend.signin.p50_ms <x> ms          (password sign-in; Argon2id at libsodium's interactive cost)
#   bench backend.rules.overhead_ratio <r> x    (the same reads with the rules on against the rules off)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
bin="$BUILD_DIR/bin/uvo-backend"
[[ -x "$bin" ]] || { echo "missing $bin: build first" >&2; exit 1; }
exec node backend/bench/auth_bench.mjs "$bin"
