#!/usr/bin/env bash
# Starts uvo-backend on its embedded default (SQLite under $XDG_DATA_HOME/uvo-studio, 127.0.0.1:8790),
# serving the web app from out/, then opens the desktop program; without a display it prints the address.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${BUILD_DIR:-build}/bin
ADDRESS=${UVO_ADDRESS:-127.0.0.1:8790}
admin_email=$(grep -E '^NEXT_PUBLIC_ADMIN_EMAIL=' .env | cut -d= -f2- || true)

backend_pid=
cleanup() { [[ -n "$backend_pid" ]] && kill "$backend_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [[ -x "$BIN/uvo-backend" ]]; then
  "$BIN/uvo-backend" --address "$ADDRESS" --web-root out ${admin_email:+--admin-email "$admin_email"} &
  backend_pid=$!
  for _ in $(seq 50); do curl -fs "http://$ADDRESS/healthz" >/dev/null 2>&1 && break; sleep 0.1; done
fi

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$BIN/uvo-studio" ]]; then
  "$BIN/uvo-studio"
else
  echo "Uvo Studio is running at http://$ADDRESS/ (no display: open it in a browser; Ctrl+C stops it)"
  [[ -n "$backend_pid" ]] && wait "$backend_pid"
fi
