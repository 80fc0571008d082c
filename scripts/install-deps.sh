#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that
# are missing, so that running it again on a ready machine does nothing.
set -eu

PACKAGES="cmake ninja-build g++ zlib1g-dev googletest libgtest-dev python3
  g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 xvfb xauth 7zip zip unzip imagemagick xdotool
  clang libclang-rt-14-dev osslsigncode openssl"

die() {
  echo "install-deps: $*" >&2
  exit 1
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    die "must run as root (or with sudo available) to install: $MISSING"
  fi
}

# Runs a command quietly; shows its output only when it fails.
run_logged() {
  log=$(mktemp)
  if ! as_root "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    rm -f "$log"
    die "failed: $*"
  fi
  rm -f "$log"
}

is_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}

command -v dpkg-query >/dev/null 2>&1 || die "needs a Debian system (dpkg-query)"

MISSING=""
for pkg in $PACKAGES; do
  is_installed "$pkg" || MISSING="$MISSING $pkg"
done
[ -z "$MISSING" ] && exit 0

echo "install-deps: installing$MISSING"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  run_logged dpkg --add-architecture i386
fi
run_logged apt-get update
# shellcheck disable=SC2086  # the list is meant to split into words
run_logged env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -o Dpkg::Use-Pty=0 $MISSING
echo "install-deps: done"
