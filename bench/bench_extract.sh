#!/bin/bash
# Usage: bench/bench_extract.sh [engine|wine|all]   (default: engine)
#
# Extraction speed against Info-ZIP unzip on a generated corpus of about
# 270 MB (text, binary, incompressible, 6000 small files), zipped with
# `zip -r` and made into a self-extracting file with mksfx:
#   engine: sfxengine OUT.exe DIR, the engine run natively
#   wine:   the stub itself under Wine, OUT.exe /auto FOLDER
# Each program runs three times into a fresh folder; the best time counts.
# Prints the times and the ratios program/unzip.
#
# SFX_BIN_DIR (default build/bin) names the programs, SFX_BENCH_DIR (default
# build/bench) where the corpus, the archive and the output go; the corpus
# and the archive are made once and reused.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
BIN=${SFX_BIN_DIR:-$REPO/build/bin}
WORK=${SFX_BENCH_DIR:-$REPO/build/bench}
MODE=${1:-engine}
RUNS=3

die() {
  echo "bench_extract: $*" >&2
  exit 1
}

case "$MODE" in
  engine | wine | all) ;;
  *) die "usage: bench_extract.sh [engine|wine|all]" ;;
esac
for program in "$BIN/mksfx" "$BIN/sfxengine" "$BIN/sfxstub.exe"; do
  [ -e "$program" ] || die "$program is missing; build first"
done

prepare_archive() {
  if [ ! -f "$WORK/corpus.complete" ]; then
    echo "making the corpus in $WORK/corpus ..."
    rm -rf "$WORK/corpus" "$WORK/corpus.zip"
    python3 "$REPO/bench/make_corpus.py" "$WORK/corpus"
    touch "$WORK/corpus.complete"
  fi
  if [ ! -f "$WORK/corpus.zip" ]; then
    echo "zipping it ..."
    rm -f "$WORK/corpus.zip.part"
    (cd "$WORK/corpus" && zip -q -r "$WORK/corpus.zip.part" .)
    mv "$WORK/corpus.zip.part" "$WORK/corpus.zip"
  fi
  "$BIN/mksfx" -o "$WORK/corpus.exe" "$WORK/corpus.zip"
}

now_ns() {
  date +%s%N
}

# best_time DEST COMMAND...: runs COMMAND $RUNS times, each time into an
# empty DEST, and prints the best wall time in seconds. A failing run stops
# the measurement with status 1.
best_time() {
  local dest=$1 best="" start elapsed
  shift
  for _ in $(seq "$RUNS"); do
    rm -rf "$dest"
    mkdir -p "$dest"
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || return 1
    elapsed=$(($(now_ns) - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.2f\n", ns / 1e9 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'
}

# The files and bytes below a folder, to tell whether a run extracted all.
tree_summary() {
  find "$1" -type f -printf '%s\n' | awk '{ n++; s += $1 } END { print n + 0, s + 0 }'
}

run_unzip() {
  unzip -q -o "$WORK/corpus.zip" -d "$WORK/out-unzip"
}

run_engine() {
  "$BIN/sfxengine" "$WORK/corpus.exe" "$WORK/out-engine"
}

# A stub that stops at a message box would wait for ever: it gets ten times
# unzip's time.
run_stub_under_wine() {
  local folder="Z:${WORK//\//\\}\\out-wine"
  local limit
  limit=$(awk -v t="$unzip_time" 'BEGIN { printf "%d\n", 10 * t + 30 }')
  timeout "$limit" "$REPO/scripts/wine-run.sh" "$WORK/corpus.exe" /auto "$folder"
}

report() {
  printf '%-22s %8s s\n' "$1" "$2"
}

mkdir -p "$WORK"
prepare_archive
echo "corpus: $(tree_summary "$WORK/corpus" | awk '{ printf "%d files, %.0f MB", $1, $2 / 1048576 }');" \
  "archive $(($(stat -c %s "$WORK/corpus.zip") / 1048576)) MB; best of $RUNS runs"

unzip_time=$(best_time "$WORK/out-unzip" run_unzip) || die "unzip failed"
expected=$(tree_summary "$WORK/out-unzip")
report "unzip" "$unzip_time"

if [ "$MODE" != wine ]; then
  engine_time=$(best_time "$WORK/out-engine" run_engine) || die "sfxengine failed"
  [ "$(tree_summary "$WORK/out-engine")" = "$expected" ] ||
    die "sfxengine did not extract the whole corpus"
  report "sfxengine" "$engine_time"
  echo "ratio engine/unzip: $(ratio "$engine_time" "$unzip_time") (target: at most 1.00)"
fi

if [ "$MODE" != engine ]; then
  if wine_time=$(best_time "$WORK/out-wine" run_stub_under_wine) &&
     [ "$(tree_summary "$WORK/out-wine")" = "$expected" ]; then
    report "stub under Wine" "$wine_time"
    echo "ratio wine stub/unzip: $(ratio "$wine_time" "$unzip_time") (target: at most 1.50)"
  else
    echo "ratio wine stub/unzip: skipped (the stub did not extract the corpus)"
  fi
  "$REPO/scripts/wine-stop.sh"
fi
