# shellcheck shell=bash
# Sourced (bash) by everything that runs Windows programs under Wine: the
# project's prefix and display settings, and the functions that make them.
#
# All runs with the same prefix share one Xvfb display and one wineserver.
# The wineserver stays up for a minute after its last program has ended; the
# Xvfb stays until sfx_wine_shutdown (scripts/wine-stop.sh) ends both.

SFX_REPO_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Under ctest given the slots file (project.sh does), every Wine test
# is given one of the slots of tests/wine/slots.json, as
# CTEST_RESOURCE_GROUP_0_WINE="id:a,slots:1": two tests run side by side,
# each with a prefix, a display and a wineserver of its own.
if [ -z "${SFX_WINEPREFIX:-}" ] && [[ "${CTEST_RESOURCE_GROUP_0_WINE:-}" =~ ^id:([a-z0-9]+), ]]; then
  SFX_WINEPREFIX="$SFX_REPO_DIR/build/wineprefix-${BASH_REMATCH[1]}"
fi
export WINEPREFIX="${SFX_WINEPREFIX:-$SFX_REPO_DIR/build/wineprefix}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG--all}"
# Keeps Wine from offering to install Mono and Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The Xvfb this prefix uses, as "PID DISPLAY-NUMBER", and its lock; kept
# beside the prefix because wineboot wants to create the prefix itself.
SFX_XVFB_STATE="$WINEPREFIX.xvfb"

sfx_die() {
  echo "wine-env: $*" >&2
  exit 1
}

# Takes an exclusive lock on FILE for the rest of the calling function's
# critical section; the descriptor number goes to SFX_LOCK_FD.
sfx_lock() {
  mkdir -p "$(dirname "$1")"
  exec {SFX_LOCK_FD}>"$1"
  flock "$SFX_LOCK_FD"
}

sfx_unlock() {
  exec {SFX_LOCK_FD}>&-
}

# True when the recorded Xvfb still runs and serves its display.
sfx_recorded_xvfb_alive() {
  local pid num
  [ -s "$SFX_XVFB_STATE" ] || return 1
  read -r pid num <"$SFX_XVFB_STATE"
  [ -S "/tmp/.X11-unix/X$num" ] &&
    grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null
}

# Starts Xvfb on a display number it picks itself (-displayfd avoids races
# with other X servers) and records it. No inherited descriptor may stay
# open in it: a test runner waits for its pipes, flock for its lock.
sfx_start_xvfb() {
  local numfile pid
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$numfile" </dev/null >/dev/null 2>&1 {SFX_LOCK_FD}>&- &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$numfile" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$numfile" ]; then
    rm -f "$numfile"
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  echo "$pid $(tr -d '\n' <"$numfile")" >"$SFX_XVFB_STATE"
  rm -f "$numfile"
}

# Makes DISPLAY point at an X server: the caller's when DISPLAY is set,
# else the prefix's shared Xvfb, started when it is not running.
sfx_ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  command -v Xvfb >/dev/null || sfx_die "Xvfb not found (run scripts/install-deps.sh)"
  sfx_lock "$SFX_XVFB_STATE.lock"
  if ! sfx_recorded_xvfb_alive; then
    # Wine processes left from a display that is gone are of no use.
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k 2>/dev/null {SFX_LOCK_FD}>&- || true
    fi
    sfx_start_xvfb || {
      sfx_unlock
      sfx_die "could not start Xvfb"
    }
  fi
  sfx_unlock
  local pid num
  read -r pid num <"$SFX_XVFB_STATE"
  export DISPLAY=":$num"
}

# Settings the tests rely on: no window manager runs on Xvfb, and with
# managed windows Wine waits two seconds for one on every window it hides;
# a crash must end the program, not open a dialog that nobody answers.
# The meter asks for a Japanese "MS Sans Serif", and the dialogs ask for one
# in the system's character set, which Windows has; left to itself Wine picks
# the only font it finds for the character set, which may carry no Latin
# letters at all, and the texts show as empty boxes. VL PGothic
# (fonts-vlgothic) has both kinds of letters for Japanese (character set
# 128), WenQuanYi Micro Hei (fonts-wqy-microhei) for Korean (129),
# Simplified (134) and Traditional Chinese (136).
# Wine draws the caption buttons with Marlett's symbols. It takes its fonts
# from fontconfig's folders and the prefix's Windows\Fonts, and wineboot
# leaves that folder empty here: Marlett, which fonts-wine ships in Wine's
# data folder, is found nowhere, and the close button draws as the letter
# "r". So the prefix gets a copy.
# Windows draws characters its dialog font lacks with the CJK fonts it links
# to it; the prefix's links name Windows fonts Wine does not have, so
# WenQuanYi Micro Hei is linked instead (a name such as 日本語.txt in a box).
SFX_MARLETT=/usr/share/wine/fonts/marlett.ttf
sfx_configure_prefix() {
  local substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" &&
    cp "$SFX_MARLETT" "$WINEPREFIX/drive_c/windows/Fonts/" &&
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
    wine reg add "$substitutes" /v 'MS Sans Serif,128' /d 'VL PGothic,128' /f || return 1
  local charset
  for charset in 129 134 136; do
    wine reg add "$substitutes" /v "MS Sans Serif,$charset" \
      /d "WenQuanYi Micro Hei,$charset" /f || return 1
  done
  local font
  for font in Tahoma 'MS Shell Dlg'; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$font" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f || return 1
  done
}

# Creates and configures the prefix once (again, on the prefix as it is,
# when the settings above change); a second caller waits for the first to
# finish.
SFX_PREFIX_VERSION=6
sfx_ensure_prefix() {
  local ready="$WINEPREFIX/.sfx-ready"
  [ "$(cat "$ready" 2>/dev/null)" = "$SFX_PREFIX_VERSION" ] && return 0
  command -v wineboot >/dev/null || sfx_die "wine not found (run scripts/install-deps.sh)"
  [ -f "$SFX_MARLETT" ] || sfx_die "$SFX_MARLETT not found (run scripts/install-deps.sh)"
  sfx_lock "$WINEPREFIX.lock"
  if [ "$(cat "$ready" 2>/dev/null)" != "$SFX_PREFIX_VERSION" ]; then
    echo "wine-env: preparing Wine prefix $WINEPREFIX" >&2
    if ! { wineboot -i && sfx_configure_prefix; } </dev/null >/dev/null 2>&1 {SFX_LOCK_FD}>&- ||
       ! wineserver -w {SFX_LOCK_FD}>&-; then
      sfx_unlock
      sfx_die "could not prepare $WINEPREFIX"
    fi
    echo "$SFX_PREFIX_VERSION" >"$ready"
  fi
  sfx_unlock
}

# The program that holds the prefix's desktop and services up between the
# tests' programs (tests/wine/keeper.cc), and the file that records its
# process as "PID".
SFX_KEEPER="${SFX_BIN_DIR:-$SFX_REPO_DIR/build/bin}/keeper.exe"
SFX_KEEPER_STATE="$WINEPREFIX.keeper"

sfx_keeper_alive() {
  local pid
  [ -s "$SFX_KEEPER_STATE" ] || return 1
  read -r pid <"$SFX_KEEPER_STATE"
  grep -q keeper.exe "/proc/$pid/cmdline" 2>/dev/null
}

# Makes sure the prefix's wineserver and Wine's own background programs
# (services, explorer) run, started here with no inherited descriptors:
# started by a test's program they would hold its output pipes open, and the
# test runner would wait for them. Once the keeper runs they stay up, and a
# program started later pays only for its own start.
sfx_start_wine() {
  sfx_ensure_display
  sfx_ensure_prefix
  sfx_keeper_alive && return 0
  sfx_lock "$SFX_KEEPER_STATE.lock"
  if ! sfx_keeper_alive; then
    wineserver -p60 </dev/null >/dev/null 2>&1 {SFX_LOCK_FD}>&- || true  # fails when running
    wineboot </dev/null >/dev/null 2>&1 {SFX_LOCK_FD}>&- || {
      sfx_unlock
      sfx_die "wineboot failed for $WINEPREFIX"
    }
    if [ -f "$SFX_KEEPER" ]; then
      setsid wine "$SFX_KEEPER" </dev/null >/dev/null 2>&1 {SFX_LOCK_FD}>&- &
      echo "$!" >"$SFX_KEEPER_STATE"
    fi
  fi
  sfx_unlock
}

# Ends every Wine process of the prefix and the Xvfb started for it.
sfx_wine_shutdown() {
  local pid num
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
  fi
  if sfx_recorded_xvfb_alive; then
    read -r pid num <"$SFX_XVFB_STATE"
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$SFX_XVFB_STATE" "$SFX_KEEPER_STATE"
  return 0
}
