#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the game: in a window where there is a display,
# else the headless bot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
if [ -x build/bin/hollowmere ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/hollowmere "$@"
fi
echo "No display: the bot plays one headless run instead." >&2
exec build/bin/hollowmere-headless --bot "$@"
