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
[[ -f "$BUILD_DIR/compile_commands.json" ]] || cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
# Only the sources the build compiles (a header is checked through them); the build may use GCC, whose
# warning options clang does not know.
compiled=$(grep -o '"file": "[^"]*"' "$BUILD_DIR/compile_commands.json" | sed 's/"file": "//; s/"$//' | sort -u)
# clang cannot read GCC's precompiled headers: clang-tidy gets the build's commands without them (so it also
# finds a file that leans on the precompiled header instead of including what it uses).
tidy_db=$(mktemp -d)
trap 'rm -rf "$tidy_db"' EXIT
sed -E 's# -include [^ ]*/cmake_pch\.hxx##g; s# -Winvalid-pch##g' "$BUILD_DIR/compile_commands.json" \
  >"$tidy_db/compile_commands.json"
scripts/lint_files.sh cxx | grep -E '\.(cc|cpp)$' | while read -r f; do
  if grep -qxF "$PWD/$f" <<<"$compiled"; then echo "$f"; fi
done | xargs -r -P "$jobs" -n 4 clang-tidy-14 -p "$tidy_db" --quiet --extra-arg=-Wno-unknown-warning-option
