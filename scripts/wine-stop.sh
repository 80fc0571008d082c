#!/bin/bash
# Ends the Wine processes of the project's prefix and the Xvfb started for it.
set -eu
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/wine-env.sh"
sfx_wine_shutdown
