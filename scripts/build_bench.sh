#!/usr/bin/env bash
# Build-speed figures, printed as `bench <name> <value> <unit>`:
#   build.clean_cpu_s             user+system CPU seconds of a clean C++ build (own build folder, no ccache)
#   build.touch_screen_rebuild_s  wall seconds of `make build` after touching one screen file (export unchanged)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
[[ -d out ]] || { echo "build_bench: the web UI export (out/) is missing: run make build first" >&2; exit 1; }

clean_dir=$(mktemp -d "${TMPDIR:-/tmp}/uvo-clean-build.XXXXXX")
trap 'rm -rf "$clean_dir"' EXIT
export CCACHE_DISABLE=1
cmake -S . -B "$clean_dir" -G Ninja -DUVO_WEB_OUT="$PWD/out" >/dev/null
TIMEFORMAT='%U %S'
cpu=$( { time nice cmake --build "$clean_dir" >/dev/null; } 2>&1 | tail -n 1)
unset CCACHE_DISABLE
awk -v t="$cpu" 'BEGIN { split(t, p, " "); printf "bench build.clean_cpu_s %.1f s\n", p[1] + p[2] }'

# One screen file touched; the export comes out the same, so no C++ file may recompile.
screen=ui/student/songs/song_board.tsx
[[ -f "$screen" ]] || screen=$(find ui -name '*.tsx' ! -name '*.test.tsx' | head -n 1)
make build >/dev/null 2>&1
touch "$screen"
TIMEFORMAT='%R'
wall=$( { time make build >"$clean_dir/touch.log" 2>&1; } 2>&1 | tail -n 1)
compiled=$(grep -c 'Building CXX object' "$clean_dir/touch.log" || true)
echo "bench build.touch_screen_rebuild_s $wall s"
echo "bench build.touch_screen_rebuild_cxx_compiled $compiled files"
