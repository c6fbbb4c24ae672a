#!/usr/bin/env bash
# Formatting and static checks: clang-format and clang-tidy over the C++, Prettier and ESLint over the
# TypeScript (the file sets are scripts/lint_files.sh's). Fails on the first finding; `make format`
# rewrites what the formatters would change.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
jobs=$(nproc)

echo "== clang-format"
scripts/lint_files.sh cxx | xargs -r clang-format-14 --dry-run --Werror

echo "== prettier"
scripts/lint_files.sh ts | xargs -r npx prettier --check --log-level warn

echo "== eslint"
npm run --silent lint

echo "== clang-tidy"
# Each source file's own compile command, from the tree configured (never built) without unity batches,
# whose combined files hide the sources, and without the precompiled header, which clang cannot read from
# GCC (so clang-tidy also finds a file that leans on it instead of including what it uses).
commands_dir="$BUILD_DIR/lint-commands"
cmake -S . -B "$commands_dir" -G Ninja -DUVO_UNITY=OFF -DUVO_PCH=OFF >/dev/null
# Only the sources the build compiles (a header is checked through them); the build may use GCC, whose
# warning options clang does not know.
compiled=$(grep -o '"file": "[^"]*"' "$commands_dir/compile_commands.json" | sed 's/"file": "//; s/"$//' | sort -u)
scripts/lint_files.sh cxx | grep -E '\.(cc|cpp)$' | while read -r f; do
  if grep -qxF "$PWD/$f" <<<"$compiled"; then echo "$f"; fi
done | xargs -r -P "$jobs" -n 4 clang-tidy-14 -p "$commands_dir" --quiet --extra-arg=-Wno-unknown-warning-option
