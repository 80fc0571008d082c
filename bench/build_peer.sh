#!/bin/bash
# Usage: bench/build_peer.sh OUTDIR
#
# Builds Info-ZIP UnZip 6.0's Windows unzip.exe and unzipsfx.exe into OUTDIR
# (skipped when both are there) from Debian's source package, with Debian's
# patches applied, using the mingw-w64 i686 cross compiler. The source comes
# through apt-get with a deb-src list made from the machine's own Debian
# sources; apt's lists and the source stay below OUTDIR, nothing system-wide
# changes.
set -euo pipefail
OUT=${1:?usage: build_peer.sh OUTDIR}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
[ -f "$OUT/unzip.exe" ] && [ -f "$OUT/unzipsfx.exe" ] && exit 0

die() {
  echo "build_peer: $*" >&2
  exit 1
}
command -v i686-w64-mingw32-gcc >/dev/null || die "i686-w64-mingw32-gcc missing (run scripts/install-deps.sh)"
# apt-get source unpacks and patches with dpkg-source.
if ! command -v dpkg-source >/dev/null; then
  [ "$(id -u)" -eq 0 ] || die "dpkg-source missing: install dpkg-dev"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q dpkg-dev >&2 || die "cannot install dpkg-dev"
fi

# The deb-src list: the machine's own Debian entries, as source entries.
parts=$OUT/apt-parts
mkdir -p "$parts" "$OUT/apt-lists/partial"
rm -f "$parts"/*
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$parts/debian.sources"
fi
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$parts/debian.list"
fi
[ -s "$parts/debian.sources" ] || [ -s "$parts/debian.list" ] || die "no Debian apt sources found"
apt=(apt-get -q -o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$parts"
  -o Dir::State::Lists="$OUT/apt-lists")

src=$OUT/src
if [ ! -f "$src/unzip/win32/Makefile.gcc" ]; then
  echo "build_peer: fetching Debian's unzip source ..." >&2
  "${apt[@]}" update >"$OUT/apt.log" 2>&1 || die "apt-get update failed (see $OUT/apt.log)"
  rm -rf "$src"
  mkdir -p "$src"
  # The newest version first; a mirror snapshot may lack the newest files,
  # so the older versions it lists are tried next.
  versions=$("${apt[@]/apt-get/apt-cache}" showsrc unzip 2>/dev/null |
    sed -n 's/^Version: //p' | sort -urV)
  fetched=""
  for version in "" $versions; do
    rm -rf "${src:?}"/*
    if (cd "$src" && "${apt[@]}" source "unzip${version:+=$version}" >>"$OUT/apt.log" 2>&1); then
      fetched=yes
      break
    fi
  done
  [ -n "$fetched" ] || die "apt-get source unzip failed (see $OUT/apt.log)"
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'unzip-*' | head -n 1)
  [ -n "$tree" ] || die "apt-get source unpacked nothing (is dpkg-dev installed?)"
  mv "$tree" "$src/unzip"
  grep -h '^Version' "$src"/*.dsc >&2
fi

# UnZip defines CR as 13; current mingw-w64 headers use CR as a name, so the
# macro is set aside while windows.h is read.
shim=$OUT/shim
mkdir -p "$shim"
cat >"$shim/windows.h" <<'EOF'
#pragma push_macro("CR")
#undef CR
#include_next <windows.h>
#pragma pop_macro("CR")
EOF

echo "build_peer: building unzip.exe and unzipsfx.exe ..." >&2
make -C "$src/unzip" -f win32/Makefile.gcc clean >/dev/null 2>&1 || true
make -C "$src/unzip" -f win32/Makefile.gcc CC=i686-w64-mingw32-gcc \
  AR=i686-w64-mingw32-ar RC=i686-w64-mingw32-windres CC_CPU_OPT=-march=i686 \
  LOCAL_UNZIP="-I$shim" unzip.exe unzipsfx.exe >"$OUT/make.log" 2>&1 ||
  die "make failed (see $OUT/make.log)"
cp "$src/unzip/unzip.exe" "$src/unzip/unzipsfx.exe" "$OUT/"
