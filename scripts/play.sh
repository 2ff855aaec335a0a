#!/usr/bin/env bash
# Installs what building and playing need when it is missing, builds the game in Release (no tests or
# benchmarks) and starts it: in a window where there is a display, else the headless bot.
#   scripts/play.sh [options of build/bin/hollowmere]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
scripts/build.sh release -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF
if [ -x build/bin/hollowmere ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/hollowmere "$@"
fi

# The headless app knows no window: the window's own options (and their values) are left out, and the
# bot is asked for once.
args=()
dropped=()
while [ $# -gt 0 ]; do
  case "$1" in
    --size | --screenshot | --show | --showcase)
      dropped+=("$1${2+ $2}")
      shift
      [ $# -gt 0 ] && shift
      continue
      ;;
    --size=* | --screenshot=* | --show=* | --showcase=* | --offscreen) dropped+=("$1") ;;
    --bot) ;;
    *) args+=("$1") ;;
  esac
  shift
done
echo "No display: the bot plays one headless run instead." >&2
[ ${#dropped[@]} -eq 0 ] || echo "Left out, as they need a window: ${dropped[*]}" >&2
exec build/bin/hollowmere-headless --bot ${args[@]+"${args[@]}"}
