#!/usr/bin/env bash
# Pictures of the end-of-run menu in each mode and of the quit dialog, on a phone-shaped (9:16) and a
# desktop-shaped (16:9) window, for a person to look at: offscreen, seed 3, the bot playing until the
# run is ended (--show menu) or the back key is pressed (--show quit) shortly before the last frame.
#   scripts/menu-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
for size in 540x960 960x540; do
  for mode in classic hardcore; do
    "$build/bin/hollowmere" --offscreen --size "$size" --seed 3 --bot --mode "$mode" --frames 600 --show menu \
      --screenshot "$out/menu-$mode-$size.png"
  done
  "$build/bin/hollowmere" --offscreen --size "$size" --seed 3 --bot --frames 300 --show quit \
    --screenshot "$out/quit-$size.png"
done
