#!/bin/sh
# Fetches and unpacks Debian's zlib source package into DIR (once: a DIR that
# already holds the unpacked tree is left as it is) and prints the tree's path.
# apt works on its own lists and cache inside DIR, with the machine's Debian
# mirrors as deb-src entries, so nothing system-wide changes.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 64; }
DIR=$(mkdir -p "$1" && cd "$1" && pwd)

tree() { find "$DIR" -mindepth 2 -maxdepth 2 -name inflate.c -printf '%h\n' | head -n 1; }

found=$(tree)
if [ -n "$found" ]; then
  echo "$found"
  exit 0
fi

APT="$DIR/apt"
rm -rf "$APT"
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  list="$APT/debian-src.sources"
  sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
elif [ -f /etc/apt/sources.list ]; then
  list="$APT/debian-src.list"
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$list"
else
  echo "fetch-zlib-source: no Debian source list found" >&2
  exit 1
fi
set -- -q -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
  -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" \
  -o APT::Sandbox::User=root
log="$APT/log"
fail() {
  tail -n 30 "$log" >&2
  echo "fetch-zlib-source: $*" >&2
  exit 1
}
apt-get "$@" update >"$log" 2>&1 || fail "apt-get update failed"
# Newest first; a mirror that lacks one version's files (a security
# archive's pool, say) falls back to the next.
versions=$(apt-cache "$@" showsrc zlib 2>>"$log" | sed -n 's/^Version: //p' |
  sort -u | sort -r -V)
[ -n "$versions" ] || fail "no zlib source package in the lists"
fetched=""
for version in $versions; do
  if (cd "$DIR" && apt-get "$@" source "zlib=$version") >>"$log" 2>&1; then
    fetched=$version
    break
  fi
done
[ -n "$fetched" ] || fail "could not fetch Debian's zlib source"
found=$(tree)
rm -rf "$APT"
[ -n "$found" ] || { echo "fetch-zlib-source: no inflate.c in the unpacked source" >&2; exit 1; }
echo "$found"
