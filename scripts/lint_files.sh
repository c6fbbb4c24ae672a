#!/usr/bin/env bash
# The files the formatters and static checks look at, one per line, from git (so build outputs,
# generated files and node_modules never count):
#   lint_files.sh cxx  C++ under backend/ and shell/
#   lint_files.sh ts   TypeScript under app/ ui/ data/ backend/sdk/ e2e/
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  cxx) git ls-files -- 'backend/*.cc' 'backend/*.h' 'shell/*.cc' 'shell/*.cpp' 'shell/*.h' ;;
  ts) git ls-files -- 'app/*.ts' 'app/*.tsx' 'ui/*.ts' 'ui/*.tsx' 'data/*.ts' 'data/*.tsx' \
        'backend/sdk/*.ts' 'backend/sdk/*.tsx' 'e2e/*.ts' ;;
  *) echo "usage: lint_files.sh cxx|ts" >&2; exit 2 ;;
esac
