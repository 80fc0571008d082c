#!/bin/bash
# The main job, after the build: makes a self-extracting file from a sample
# folder, runs it under Wine unattended into a fresh folder and lists what it
# extracted, then runs it once more with its dialog on Wine's virtual desktop
# and saves screenshots of the dialog, of the meter in the middle of a run and
# of the result.
#   scripts/demo.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BIN="$BUILD/bin"
DEMO="$BUILD/demo"
. "$ROOT/scripts/wine-env.sh"

make_sample() {
  rm -rf "$DEMO"
  mkdir -p "$DEMO/sample/docs/guide" "$DEMO/sample/data"
  printf 'Tarvex Self-Extractor demo\n' >"$DEMO/sample/README.txt"
  for n in 1 2 3; do
    seq 1 $((n * 2000)) | sed 's/^/line /' >"$DEMO/sample/docs/guide/chapter$n.txt"
  done
  : >"$DEMO/sample/docs/empty.txt"
  # Incompressible data, large enough that the meter shows during a run.
  head -c "$BIG_FILE_SIZE" /dev/urandom >"$DEMO/sample/data/random.bin"
  (cd "$DEMO/sample" && zip -qr "$DEMO/sample.zip" .)
  "$BIN/mksfx" -o "$DEMO/sample-setup.exe" "$DEMO/sample.zip"
}

windows_path() {
  local path=$1
  echo "Z:${path//\//\\}"
}

run_unattended() {
  local out="$DEMO/extracted"
  "$ROOT/scripts/wine-run.sh" "$DEMO/sample-setup.exe" /auto "$(windows_path "$out")"
  echo "== extracted into $out"
  (cd "$out" && find . -type f -printf '%10s  %p\n' | sort -k2)
  if diff -r "$DEMO/sample" "$out" >/dev/null; then
    echo "== identical to the sample folder"
  else
    echo "== differs from the sample folder" >&2
    return 1
  fi
}

# The meter's control id (stub/resources/control_ids.h).
METER_ID=$(sed -n 's/^const int kMeter = \([0-9]*\);$/\1/p' "$ROOT/stub/resources/control_ids.h")

boxbot() {
  "$ROOT/scripts/wine-run.sh" "$BIN/boxbot.exe" "$@"
}

screenshot() {
  import -window root "$DEMO/$1" 2>/dev/null
  echo "== screenshot $DEMO/$1"
}

# The sample's big file, and how much of it the run has written when the
# meter's shot is taken.
BIG_FILE_SIZE=96000000
SHOT_AT_SIZE=$((BIG_FILE_SIZE / 4))

# Waits (up to five minutes) until the run has written SHOT_AT_SIZE bytes of
# FILE, so that the meter is caught mid-run however fast or slow the machine.
wait_until_written() {
  for _ in $(seq 3000); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$SHOT_AT_SIZE" ] && return 0
    sleep 0.1
  done
}

# The same archive, proposing a fresh folder of its own in the dialog.
run_with_dialog() {
  local dialog="Tarvex Self-Extractor - dialog-setup.exe"
  "$BIN/mksfx" --default-folder "$(windows_path "$DEMO/dialog-run")" \
    -o "$DEMO/dialog-setup.exe" "$DEMO/sample.zip"
  sfx_start_wine  # also sets DISPLAY for the screenshots
  "$ROOT/scripts/wine-run.sh" "$DEMO/dialog-setup.exe" &
  boxbot wait "$dialog" 60 >/dev/null
  sleep 1
  screenshot dialog.png
  # The meter's shot is taken once boxbot has seen the meter on screen and a
  # quarter of the big file is written, and kept only when the big file was
  # still unfinished after it: the run, and with it the meter, was still
  # there. Timed by the clock alone, the shot caught the result box where a
  # run is fast, and where i386 code is emulated as well.
  local big="$DEMO/dialog-run/data/random.bin" meter_seen
  boxbot shown "$dialog" "$METER_ID" 300 >/dev/null &
  meter_seen=$!
  # Unzip: the click returns only when the run ends, so it goes on aside.
  boxbot press "$dialog" 1 >/dev/null 2>&1 &
  wait "$meter_seen" || {
    echo "== the meter never showed" >&2
    return 1
  }
  wait_until_written "$big"
  screenshot meter.png
  if [ "$(stat -c %s "$big")" -ge "$BIG_FILE_SIZE" ]; then
    echo "== the run ended before the meter's shot; meter.png shows no meter" >&2
    return 1
  fi
  boxbot wait "Tarvex Self-Extractor" 300 >/dev/null
  sleep 0.5
  screenshot result.png
  boxbot press "Tarvex Self-Extractor" 1 >/dev/null  # OK
  boxbot press "$dialog" 2 >/dev/null                # Close
  wait
}

make_sample
run_unattended
run_with_dialog
sfx_wine_shutdown
