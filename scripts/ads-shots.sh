#!/usr/bin/env bash
# Pictures of the two offers after a run and of the game's own ad break, on a phone-shaped (9:16) and a
# desktop-shaped (16:9) window, for a person to look at: offscreen, seed 3, the bot playing until the run
# is ended into the offer (--show continue|coins) or into the continue's video (--show break).
#   scripts/ads-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
for size in 540x960 960x540; do
  for show in continue coins break; do
    "$build/bin/hollowmere" --offscreen --size "$size" --seed 3 --bot --frames 400 --ads on --show "$show" \
      --screenshot "$out/offer-$show-$size.png"
  done
done
