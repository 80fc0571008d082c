#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that
# are missing, so that running it again on a ready machine does nothing.
set -eu

PACKAGES="cmake ninja-build g++ zlib1g-dev googletest libgtest-dev python3
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine32:i386 wine64 xvfb xauth fonts-vlgothic fonts-wqy-microhei fonts-wine locales
  7zip zip unzip imagemagick xdotool icoutils
  clang libclang-rt-14-dev osslsigncode openssl dpkg-dev shellcheck man-db"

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

# Some x86-64 kernels run no 32-bit x86 code at all (IA-32 emulation off:
# every i386 program fails with "Exec format error"). Wine's 32-bit side then
# runs under QEMU's user-mode emulator, registered with binfmt_misc for i386
# ELF files. Bookworm's QEMU 7.2 leaves Wine's loader looping over its
# address-space reservations, so the emulator comes from the next Debian
# release's package: it is one static binary and needs nothing else from it.
QEMU_I386=/usr/local/lib/tarvex-sfx/qemu-i386
BINFMT=/proc/sys/fs/binfmt_misc

# (POSIX sh has no local variables: dir and uri are this function's own.)
fetch_qemu_i386() {
  dir=$(mktemp -d)
  uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' /etc/apt/sources.list | head -n 1)
  [ -n "$uri" ] || die "no Debian mirror found in the apt sources"
  echo "deb $uri trixie main" >"$dir/sources.list"
  mkdir -p "$dir/lists/partial"
  set -- -o Dir::Etc::sourcelist="$dir/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::Lists="$dir/lists" -o APT::Architectures::=amd64
  run_logged apt-get "$@" update
  (cd "$dir" && run_logged apt-get "$@" download qemu-user)
  dpkg-deb -x "$dir"/qemu-user_*.deb "$dir/x"
  as_root install -D -m 755 "$dir/x/usr/bin/qemu-i386" "$QEMU_I386"
  rm -rf "$dir"
}

ensure_i386_programs_run() {
  [ -e /lib/ld-linux.so.2 ] || return 0
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 && return 0
  echo "install-deps: this kernel runs no i386 code; running it under QEMU"
  [ -x "$QEMU_I386" ] || fetch_qemu_i386
  [ -e "$BINFMT/register" ] || as_root mount -t binfmt_misc binfmt_misc "$BINFMT" ||
    die "cannot mount binfmt_misc"
  [ -e "$BINFMT/tarvex-i386" ] ||
    printf '%s' ':tarvex-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$QEMU_I386"':F' |
      as_root tee "$BINFMT/register" >/dev/null
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || die "i386 programs still do not run"
}

# The Wine tests run programs as users of Japanese, Chinese and Korean
# Windows would: Wine takes the ANSI code page from the Unix locale.
LOCALES="ja_JP ko_KR zh_CN zh_TW"

ensure_locales() {
  wanted=""
  for name in $LOCALES; do
    locale -a 2>/dev/null | grep -qx "$name.utf8" || wanted="$wanted $name"
  done
  [ -n "$wanted" ] || return 0
  echo "install-deps: generating the locales$wanted (UTF-8)"
  for name in $wanted; do
    grep -q "^$name.UTF-8 UTF-8" /etc/locale.gen ||
      echo "$name.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  done
  run_logged locale-gen
}

MISSING=""
for pkg in $PACKAGES; do
  is_installed "$pkg" || MISSING="$MISSING $pkg"
done
if [ -z "$MISSING" ]; then
  ensure_i386_programs_run
  ensure_locales
  exit 0
fi

echo "install-deps: installing$MISSING"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  run_logged dpkg --add-architecture i386
fi
run_logged apt-get update
# shellcheck disable=SC2086  # the list is meant to split into words
run_logged env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -o Dpkg::Use-Pty=0 $MISSING
ensure_i386_programs_run
ensure_locales
echo "install-deps: done"
