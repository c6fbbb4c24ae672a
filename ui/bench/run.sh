#!/usr/bin/env bash
# Web UI benchmarks over the static export in out/ (built by `make ui`):
#   bench ui.first_load_js.max_kb <n> KiB   the largest first-load JavaScript of any page, gzip
#   bench ui.export.files <n> files         files in the export
#   bench ui.songs.render_ratio_1000_vs_10 <x> x   Songs board drawn with 1,000 songs / with 10 songs (Chromium)
#   bench ui.dashboard.first_data_ms_ratio <x> x   linked student's Dashboard: all widgets with data / the first one (Chromium)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ ! -f out/index.html ]]; then
  echo "out/ holds no export: run npm run build first" >&2
  exit 1
fi
node ui/bench/first_load.mjs out
node ui/bench/songs_render.mjs
node ui/bench/dashboard_first_data.mjs
