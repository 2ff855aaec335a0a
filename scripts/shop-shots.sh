#!/usr/bin/env bash
# Pictures of the box shop on the end-of-run menu, for a person to look at: the default shop of a first
# start after a bot's run (seed 3), and the shop after the bonus with four boxes painted and the last
# one worn (--show shop: the I and A keys, drags of the carousel, presses of PAINT and WEAR). Offscreen,
# each in a fresh data folder of its own.
#   scripts/shop-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
"$build/bin/hollowmere" --offscreen --size 540x960 --seed 3 --bot --frames 600 --show menu \
  --screenshot "$out/shop-default.png"
"$build/bin/hollowmere" --offscreen --size 540x960 --seed 3 --frames 900 --show shop \
  --screenshot "$out/shop-bonus.png"
