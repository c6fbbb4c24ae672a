#!/usr/bin/env bash
# Rewrites the C++ with clang-format and the TypeScript with Prettier (the file sets of scripts/lint_files.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/lint_files.sh cxx | xargs -r clang-format-14 -i
scripts/lint_files.sh ts | xargs -r npx prettier --write --log-level warn
