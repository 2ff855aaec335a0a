#!/usr/bin/env bash
# One picture per obstacle kind, for a person to look at: each kind shown beside the box on the flat start
# (hollowmere --showcase), offscreen, seed 1, at a fixed frame chosen to catch the kind at work.
#   scripts/obstacle-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
# kind:frame. saw: halfway along its track, on its way out; dog: the pup in the air, mid-hop; spike: the
# row out, the cat's head out beside it; fist: the glove out on its stretched spring and arm, meeting the
# box; tap: a drop falling, the water risen after two drops; spider: down on its thread above the box
# (a box that stands in its column from the start never draws a pounce: that visit is used up while the
# spider is still in its hole).
for shot in saw:120 dog:140 spike:220 fist:90 tap:284 spider:220; do
  kind=${shot%%:*} frame=${shot##*:}
  "$build/bin/hollowmere" --offscreen --size 540x960 --seed 1 --showcase "$kind" --frames "$frame" \
    --screenshot "$out/$kind.png"
done
