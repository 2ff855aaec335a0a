#!/usr/bin/env bash
# One picture per obstacle kind, for a person to look at: each kind shown beside the box on the flat start
# (hollowmere --showcase), offscreen, seed 1, at a fixed frame chosen to catch the kind at work.
#   scripts/obstacle-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
# kind:frame
for shot in saw:100 dog:140 spike:45 fist:110 tap:200 spider:260; do
  kind=${shot%%:*} frame=${shot##*:}
  "$build/bin/hollowmere" --offscreen --size 540x960 --seed 1 --showcase "$kind" --frames "$frame" \
    --screenshot "$out/$kind.png"
done
