#!/bin/bash
# Usage: wine-run.sh [--stream] PROGRAM.exe [ARGS...]
# Runs a Windows program under the project's Wine prefix and display and
# exits with its exit code; its output follows on ours when it has ended,
# or as it comes with --stream (a program that answers requests as it runs).
set -eu
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/wine-env.sh"
stream=false
if [ "${1:-}" = --stream ]; then
  stream=true
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh [--stream] PROGRAM.exe [ARGS...]" >&2
  exit 64
fi
sfx_start_wine
# Wine's background programs run already (the keeper holds them), so none
# started now could inherit our descriptors.
if $stream; then
  exec wine "$@"
fi

# Wine starts some of its own programs (the desktop, for one) from whichever
# program needs them first, and they inherit its descriptors: a pipe of ours
# held open by them would keep our caller waiting long after the program has
# ended. So the program writes to files.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err" &
program=$!
trap 'kill "$program" 2>/dev/null' TERM INT HUP

# Waits for the program's own exit status, also when a signal interrupts.
wait_for_program() {
  local status
  while :; do
    wait "$program" && status=0 || status=$?
    kill -0 "$program" 2>/dev/null || return "$status"
  done
}
status=0
wait_for_program || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
