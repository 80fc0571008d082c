#!/bin/bash
# Ends the Wine processes of the project's prefixes (the default one and the
# test slots' ones, or the one SFX_WINEPREFIX names) and the Xvfb started
# for each.
set -eu
here=$(dirname "$0")
if [ -n "${SFX_WINEPREFIX:-}" ]; then
  # shellcheck source-path=SCRIPTDIR
  . "$here/wine-env.sh"
  sfx_wine_shutdown
  exit 0
fi
for prefix in "$here/../build/wineprefix" "$here"/../build/wineprefix-*; do
  [ -d "$prefix" ] || [ -e "$prefix.xvfb" ] || continue
  SFX_WINEPREFIX=$(realpath -m "$prefix") "$0"
done
