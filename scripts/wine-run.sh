#!/bin/bash
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
# Runs a Windows program under the project's Wine prefix and display, with
# its output on ours, and exits with its exit code.
set -eu
. "$(dirname "$0")/wine-env.sh"
if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
  exit 64
fi
sfx_start_wine
exec wine "$@"
