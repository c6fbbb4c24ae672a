#!/usr/bin/env bash
# `make install`'s script, for real, into temporary folders: the staged layout under DESTDIR (nothing
# registered), and a real installation under a private prefix and home whose registration makes the
# program the handler of "redovivid://" addresses for the desktop's own look-ups (xdg-mime, gio).
# Usage: install_test.sh <repository root> <build dir holding bin/uvo-studio>
set -uo pipefail
repo=$1
build=$2
tmp=$(mktemp -d /tmp/uvo-install-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}
same_file() { cmp -s "$1" "$2"; }
mode_is() { [[ $(stat -c %a "$2") == "$1" ]]; }
line_is() { grep -qxF "$2" "$1"; }

# A private home: the installation must not touch the user's own settings.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# 1. Staged for a package: PREFIX=/usr under DESTDIR.
stage=$tmp/stage
check "staged install runs" env PREFIX=/usr DESTDIR="$stage" BUILD_DIR="$build" "$repo/scripts/install.sh"
check "staged program" same_file "$build/bin/uvo-studio" "$stage/usr/bin/uvo-studio"
check "staged program is executable" mode_is 755 "$stage/usr/lib/uvo-studio/uvo-studio"
check "the command links into the program folder" test "$(readlink "$stage/usr/bin/uvo-studio")" = ../lib/uvo-studio/uvo-studio
check "the program folder is marked for the updater" test -f "$stage/usr/lib/uvo-studio/.uvo-studio-bundle"
for pair in "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png"; do
  check "staged icon ${pair%%:*}" same_file "$repo/shell/icons/${pair#*:}" \
    "$stage/usr/share/icons/hicolor/${pair%%:*}/apps/uvo-studio.png"
done
entry=$stage/usr/share/applications/uvo-studio.desktop
check "staged .desktop is valid" desktop-file-validate "$entry"
check "staged .desktop runs the program by name" line_is "$entry" "Exec=uvo-studio %u"
check "staged .desktop declares the scheme" line_is "$entry" "MimeType=x-scheme-handler/redovivid;"
check "staged .desktop names the icon" line_is "$entry" "Icon=uvo-studio"
check "staging registers nothing" test ! -e "$XDG_CONFIG_HOME/mimeapps.list"
check "staging writes no desktop database" test ! -e "$stage/usr/share/applications/mimeinfo.cache"

# 2. Installed and registered under a private prefix.
prefix=$tmp/prefix
check "install runs" env PREFIX="$prefix" BUILD_DIR="$build" "$repo/scripts/install.sh"
entry=$prefix/share/applications/uvo-studio.desktop
check "program installed" same_file "$build/bin/uvo-studio" "$prefix/bin/uvo-studio"
check "installed again over itself" env PREFIX="$prefix" BUILD_DIR="$build" "$repo/scripts/install.sh"
check "the program folder holds the program and the marker only" \
  test "$(ls -A "$prefix/lib/uvo-studio" | tr '\n' ' ')" = ".uvo-studio-bundle uvo-studio "
check "the program folder belongs to the installing user" test -O "$prefix/lib/uvo-studio"
check "a prefix off the search path is written in full" line_is "$entry" "Exec=$prefix/bin/uvo-studio %u"
check "desktop database lists the scheme" grep -q "^x-scheme-handler/redovivid=uvo-studio.desktop;" \
  "$prefix/share/applications/mimeinfo.cache"
check "the user's default handler is set" line_is "$XDG_CONFIG_HOME/mimeapps.list" \
  "x-scheme-handler/redovivid=uvo-studio.desktop"
export XDG_DATA_DIRS=$prefix/share:/usr/share
check "xdg-mime finds the handler" test "$(xdg-mime query default x-scheme-handler/redovivid)" = "uvo-studio.desktop"
check "gio finds the handler" bash -c 'gio mime x-scheme-handler/redovivid | grep -q "Default application for .x-scheme-handler/redovivid.: uvo-studio.desktop"'

# 3. Refusals.
check "a missing build is refused" bash -c "! PREFIX='$tmp/x' BUILD_DIR='$tmp/none' '$repo/scripts/install.sh'"
check "a relative prefix is refused" bash -c "! PREFIX=relative BUILD_DIR='$build' '$repo/scripts/install.sh'"
check "nothing installed by a refusal" test ! -e "$tmp/x"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
