#!/bin/bash
# The Debian package as a user gets it: made by CPack from this build and
# unpacked into a scratch root, its mksfx answers --help, finds the stub it
# installed, makes a file the engine extracts exactly, and its manual page
# renders.
# usage: check_deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/package/*.deb)
dpkg-deb --field "$deb" Package Version Depends
dpkg-deb -x "$deb" "$work/root"

mksfx=$work/root/usr/bin/mksfx
# Through a file: grep -q leaving early would end mksfx with SIGPIPE, which
# pipefail counts as a failure.
"$mksfx" --help >"$work/help.txt"
grep -q '^Usage: mksfx' "$work/help.txt"
mkdir -p "$work/input/docs"
echo "read me" >"$work/input/docs/readme.txt"
"$mksfx" -o "$work/out.exe" "$work/input"
"$build/bin/sfxengine" "$work/out.exe" "$work/extracted" >/dev/null
found=$(find "$work/extracted" -name readme.txt)
cmp "$work/input/docs/readme.txt" "$found"

MANWIDTH=80 man -l "$work/root/usr/share/man/man1/mksfx.1.gz" >"$work/man.txt"
grep -q -- '--default-folder' "$work/man.txt"
echo "package: mksfx, its stub and its manual page work from the package"
