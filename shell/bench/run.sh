#!/usr/bin/env bash
# Benchmarks of the desktop shell against a bare WebKitGTK window showing the same page, side by side
# in the same run under a private Xvfb display:
#   bench shell.start_to_first_paint.ratio_vs_bare <r> x   best start-to-first-paint of the runs, shell / bare
#                                                          (the best run is the least disturbed by other load)
#   bench shell.rss.ratio_vs_bare <r> x                    median RSS of UI + web + network processes
#   bench shell.binary_size <n> bytes                      stripped executable without the embedded UI
# The probe (paint_probe.cc) reads the window's pixels only when the X server reports drawing, and ends
# each program's whole process group before the next start, so neither it nor a previous run's shutdown
# takes processor time from the measured start. The two programs take turns going first.
# Environment: BUILD_DIR (default build), UVO_BENCH_RUNS (default 8), UVO_WEB_OUT (default out).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${UVO_BENCH_RUNS:-8}
WEB_OUT=$(realpath "${UVO_WEB_OUT:-out}")
SHELL_BIN=$(realpath "$BUILD_DIR/bin/uvo-studio")
WORK=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The baseline program and the probe, built here.
gcc -O2 -o "$WORK/bare_webview" shell/bench/bare_webview.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
g++ -O2 -std=c++20 -o "$WORK/paint_probe" shell/bench/paint_probe.cc -lX11 -lXext -lXdamage

exec {fd}<> <(:)
# -noreset: otherwise the server resets whenever its last client leaves (between two runs) and refuses
# connections meanwhile, and the next run's probe fails with "no display".
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
read -r -u "$fd" display_number
export DISPLAY=":$display_number"
export XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config"
# A private rendezvous folder: a copy of the program the same user runs elsewhere must not take over the
# measured one (it would hand over its arguments and end before painting).
export UVO_RENDEZVOUS_DIR="$WORK"
unset WAYLAND_DISPLAY WEBKIT_INSPECTOR_SERVER

measure() {  # measure <name> <program…>: appends "<ms> <kib>" lines to $WORK/<name>
  "$WORK/paint_probe" 1500 "${@:2}" >> "$WORK/$1"
}

# One warm-up of each (file cache, fontconfig cache), then alternating runs, each program first in
# every other pair.
"$WORK/paint_probe" 200 "$SHELL_BIN" >/dev/null
"$WORK/paint_probe" 200 "$WORK/bare_webview" "$WEB_OUT" >/dev/null
for ((i = 0; i < RUNS; i++)); do
  if ((i % 2 == 0)); then
    measure shell "$SHELL_BIN"
    measure bare "$WORK/bare_webview" "$WEB_OUT"
  else
    measure bare "$WORK/bare_webview" "$WEB_OUT"
    measure shell "$SHELL_BIN"
  fi
done

median() {  # median <file> <column>
  cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'
}
best() { cut -d' ' -f1 "$1" | sort -n | head -1; }
shell_ms=$(best "$WORK/shell"); bare_ms=$(best "$WORK/bare")
shell_kib=$(median "$WORK/shell" 2); bare_kib=$(median "$WORK/bare" 2)
echo "# first paint (best of $RUNS): shell ${shell_ms} ms, bare ${bare_ms} ms; RSS (median): shell ${shell_kib} KiB, bare ${bare_kib} KiB" >&2
echo "# every run's first paint in ms: shell $(cut -d' ' -f1 "$WORK/shell" | tr '\n' ' ')| bare $(cut -d' ' -f1 "$WORK/bare" | tr '\n' ' ')" >&2
# Each pair ran back to back, so its ratio is the least touched by load that comes and goes.
paste -d' ' <(cut -d' ' -f1 "$WORK/shell") <(cut -d' ' -f1 "$WORK/bare") | awk '{printf "%.3f\n", $1 / $2}' > "$WORK/pairs"
echo "# shell / bare of each pair: $(tr '\n' ' ' < "$WORK/pairs")(median $(median "$WORK/pairs" 1))" >&2
awk -v a="$shell_ms" -v b="$bare_ms" 'BEGIN {printf "bench shell.start_to_first_paint.ratio_vs_bare %.3f x\n", a / b}'
awk -v a="$shell_kib" -v b="$bare_kib" 'BEGIN {printf "bench shell.rss.ratio_vs_bare %.3f x\n", a / b}'

# The stripped executable minus the embedded UI's own section.
objcopy --strip-all "$SHELL_BIN" "$WORK/uvo-studio-stripped"
assets_hex=$(readelf -S -W "$WORK/uvo-studio-stripped" | awk '{for (i = 1; i <= NF; i++) if ($i == ".uvo_assets") print $(i + 4)}')
echo "bench shell.binary_size $(( $(stat -c %s "$WORK/uvo-studio-stripped") - 0x${assets_hex:-0} )) bytes"
