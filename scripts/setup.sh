#!/usr/bin/env bash
# Idempotent set-up for a fresh Debian 12 machine: the Debian packages the build, the tests and the
# program need, the npm packages of the web UI, and a .env copied from .env.example when missing.
# Extra Debian packages can be asked for with UVO_EXTRA_PACKAGES="wrk hyperfine".
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libboost1.81-dev libsqlite3-dev sqlite3 libsodium-dev libssl-dev libcurl4-openssl-dev libarchive-dev libbrotli-dev libicu-dev
  libical-dev python3-icalendar
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libgtest-dev libcli11-dev
  clang libclang-rt-14-dev clang-format clang-tidy lld
  xvfb xauth xdotool x11-utils chromium minisign curl ca-certificates
  desktop-file-utils xdg-utils
  postgresql-15 libpq-dev
)
# shellcheck disable=SC2206
packages+=(${UVO_EXTRA_PACKAGES:-})

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! command -v node >/dev/null; then
  echo "setup: Node.js 20 or newer is required" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.uvo-lock-stamp
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi

[[ -f .env ]] || cp .env.example .env
