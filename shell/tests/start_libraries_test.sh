#!/usr/bin/env bash
# The program's start maps no library of the update flow: libcurl, libarchive and libsodium (and so
# nothing that only they pull in) come with the updater module on the first update check, not with the
# executable. Asks the dynamic loader for the whole list it would map at start, without running the
# program.
# Usage: start_libraries_test.sh <uvo-studio executable>
set -uo pipefail
program=$1
if ! list=$(LD_TRACE_LOADED_OBJECTS=1 "$program" 2>&1); then
  echo "FAILED: the dynamic loader could not list the libraries of $program: $list" >&2
  exit 1
fi
if ! grep -q 'libwebkit2gtk-4\.1\.so' <<<"$list"; then
  echo "FAILED: the loader's list does not look like the program's (no WebKitGTK): $list" >&2
  exit 1
fi
failed=0
for library in libcurl libarchive libsodium; do
  if grep -q "^[[:space:]]*$library\." <<<"$list"; then
    echo "FAILED: $library is mapped at start" >&2
    failed=1
  fi
done
[[ $failed -eq 0 ]] && echo "the start maps none of the updater's libraries"
exit $failed
