#!/usr/bin/env bash
# Runs each component's benchmarks; every figure is one line `bench <name> <value> <unit>`.
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build}
echo "== scripts/build_bench.sh"
scripts/build_bench.sh
for runner in shell/bench/run.sh backend/bench/run.sh ui/bench/run.sh; do
  if [[ -x "$runner" ]]; then
    echo "== $runner"
    "$runner"
  fi
done
