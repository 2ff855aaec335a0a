#!/usr/bin/env bash
# Pictures of the games service's screens over the menu (the leaderboards, the achievements) and of the
# offer to share a new hardcore record, with the record's capture beside it, on a phone-shaped (9:16) and
# a desktop-shaped (16:9) window, for a person to look at: offscreen, seed 3, the bot playing until the
# run is ended shortly before the last frame. The service starts from a store of a few earlier runs.
#   scripts/service-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A few earlier runs a day apart, and the rift found.
store() {
  mkdir -p "$1"
  {
    echo "hollowmere-games 1"
    echo "score hollowmere.classic 112 1766102400"
    echo "score hollowmere.classic 87 1766188800"
    echo "score hollowmere.classic 54 1766275200"
    echo "score hollowmere.hardcore 41 1766361600"
    echo "achievement hollowmere.classic100 100 1766102400"
    echo "achievement hollowmere.rift 100 1766275200"
  } >"$1/games.txt"
}
for size in 540x960 960x540; do
  for screen in leaders achievements; do
    store "$work/$screen-$size"
    "$build/bin/hollowmere" --offscreen --size "$size" --seed 3 --bot --frames 300 --show "$screen" \
      --data-dir "$work/$screen-$size" --screenshot "$out/$screen-$size.png"
  done
  "$build/bin/hollowmere" --offscreen --size "$size" --seed 3 --bot --mode hardcore --frames 300 --show share \
    --data-dir "$work/share-$size" --screenshot "$out/share-$size.png"
  cp "$work/share-$size/record" "$out/record-$size.png"
done
