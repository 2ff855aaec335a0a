#!/usr/bin/env bash
# Pictures of a run played back as a film and of a race against a ghost, for a person to look at:
# offscreen, from the bot's hardcore run of seed 11 recorded by the headless app. The film on a 9:16 and a
# 16:9 window; the film of a recording changed to run on past its end (it stops with its message); the
# ghost a stair ahead of a box nobody moves; the leaderboards' WATCH BEST and RACE BEST over a store that
# keeps that run, and the film WATCH BEST plays.
#   scripts/film-shots.sh [OUT_DIR] [BUILD_DIR]
# Defaults: shots/ (kept out of the repository) and build/. Needs a Release build (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots} build=${2:-build}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/hollowmere-headless" --bot --seed 11 --mode hardcore --record "$work/run.replay" >/dev/null
for size in 540x960 960x540; do
  "$build/bin/hollowmere" --offscreen --size "$size" --watch "$work/run.replay" --frames 300 \
    --screenshot "$out/film-$size.png"
done
# 300 idle ticks more than the run lasts: its run ends first.
frames=$(sed -n 's/^frames //p' "$work/run.replay")
sed -e "s/^frames .*/frames $((frames + 300))/" -e 's/^end$/300 0 0 0 0\nend/' "$work/run.replay" >"$work/long.replay"
"$build/bin/hollowmere" --offscreen --watch "$work/long.replay" --frames 400 --dt 0.0666 \
  --screenshot "$out/film-stopped.png" || true
"$build/bin/hollowmere" --offscreen --ghost "$work/run.replay" --frames 120 --screenshot "$out/ghost.png"
# A store that keeps the run as its hardcore best: the bot plays it in the window and the menu reports it.
mkdir -p "$work/store"
"$build/bin/hollowmere" --offscreen --bot --mode hardcore --seed 11 --frames 1400 --show leaders \
  --data-dir "$work/store" --screenshot "$out/leaders-best.png"
"$build/bin/hollowmere" --offscreen --mode hardcore --frames 300 --show watch --data-dir "$work/store" \
  --screenshot "$out/film-from-leaders.png"
