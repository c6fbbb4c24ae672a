#!/usr/bin/env bash
# Installs the desktop program: its program folder, its icons and its .desktop file, which declares the
# program the handler of "redovivid://" addresses (the system browser hands sign-in answers back that
# way), then registers it with the desktop database and as the user's default for the scheme.
#
# The program folder, PREFIX/lib/uvo-studio, holds the executable and the marker file that lets the
# program's updater replace the folder as a whole; PREFIX/bin/uvo-studio links to the executable. Under a
# prefix the user owns (for example ~/.local) updates need nothing more; a system-wide prefix asks for
# the administrator's password (pkexec) when an update is installed.
#
#   PREFIX     where to install (default /usr/local)
#   DESTDIR    staging root for packaging; when set, nothing is registered on this machine
#   BUILD_DIR  the build folder holding bin/uvo-studio (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

PREFIX=${PREFIX:-/usr/local}
DESTDIR=${DESTDIR:-}
BUILD_DIR=${BUILD_DIR:-build}
program="$BUILD_DIR/bin/uvo-studio"
desktop_id=uvo-studio.desktop

if [[ ! -x "$program" ]]; then
  echo "install: $program is missing: build it first (make build)" >&2
  exit 1
fi
case "$PREFIX" in
  /*) ;;
  *) echo "install: PREFIX must be an absolute path (got '$PREFIX')" >&2; exit 1 ;;
esac

root="$DESTDIR$PREFIX"
install -D -m 0755 "$program" "$root/lib/uvo-studio/uvo-studio"
printf 'Uvo Studio program folder: the updater replaces this folder as a whole.\n' > "$root/lib/uvo-studio/.uvo-studio-bundle"
chmod 0644 "$root/lib/uvo-studio/.uvo-studio-bundle"
install -d -m 0755 "$root/bin"
ln -sfn ../lib/uvo-studio/uvo-studio "$root/bin/uvo-studio"

# Icons: the theme's sizes for the three PNG files.
for icon in "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png"; do
  size=${icon%%:*}
  install -D -m 0644 "shell/icons/${icon#*:}" "$root/share/icons/hicolor/$size/apps/uvo-studio.png"
done

# The .desktop file names the program by name when the installed folder is on the usual search path, by
# its full path otherwise.
exec_line="uvo-studio %u"
case "$PREFIX" in
  /usr | /usr/local) ;;
  *) exec_line="$PREFIX/bin/uvo-studio %u" ;;
esac
install -d -m 0755 "$root/share/applications"
sed "s|^Exec=.*|Exec=$exec_line|" shell/uvo-studio.desktop > "$root/share/applications/$desktop_id"
chmod 0644 "$root/share/applications/$desktop_id"
echo "install: uvo-studio installed under $root"

if [[ -n "$DESTDIR" ]]; then
  echo "install: DESTDIR is set: the scheme handler is registered when the package is installed"
  exit 0
fi

# Register: the desktop database (mimeinfo.cache) makes the program a handler of the scheme for every
# user; xdg-mime makes it the default for the user running the installation.
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$PREFIX/share/applications"
else
  echo "install: update-desktop-database not found (desktop-file-utils): the scheme may not be registered" >&2
fi
if command -v gtk-update-icon-cache >/dev/null && [[ -f "$PREFIX/share/icons/hicolor/index.theme" ]]; then
  gtk-update-icon-cache -q -t "$PREFIX/share/icons/hicolor" || true
fi
if command -v xdg-mime >/dev/null; then
  XDG_DATA_DIRS="$PREFIX/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    xdg-mime default "$desktop_id" x-scheme-handler/redovivid
  echo "install: redovivid:// addresses open with $desktop_id"
else
  echo "install: xdg-mime not found (xdg-utils): set the redovivid handler by hand" >&2
fi
