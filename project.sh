#!/bin/bash
# The project's two commands:
#   ./project.sh demo   build everything, make a self-extracting file from a
#                       sample folder, run it under Wine unattended, show what
#                       it extracted and where the screenshots are
#   ./project.sh test   build everything and run every test, host and Wine
# Both first install whatever the machine is missing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
BUILD="$ROOT/build"

build() {
  "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD"
}

case "${1:-}" in
  demo)
    build
    "$ROOT/scripts/demo.sh" "$BUILD"
    ;;
  test)
    build
    cd "$BUILD"
    # The fast lane first: host tests, checks and the short fuzz runs end a
    # failing run in minutes. Then the Wine tests, two at a time, each in a
    # slot of its own (tests/wine/slots.json).
    ctest --output-on-failure -j2 -LE wine
    ctest --output-on-failure -j2 -L wine --resource-spec-file "$ROOT/tests/wine/slots.json"
    ;;
  *)
    echo "usage: $0 demo|test" >&2
    exit 64
    ;;
esac
