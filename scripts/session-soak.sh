#!/usr/bin/env bash
# Plays -n bot runs per mode one after another in one scene (each through the menu's play button), replays
# each recording on a fresh scene as the score server would, and prints per mode how many ended alike.
# Exits with 1 when one did not, or when a run was still going at the session's frame limit.
#   scripts/session-soak.sh [-n 40] [-s FIRST_SEED] [-b build|build-asan]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=40 seed=1 build=build
while getopts "n:s:b:" o; do
  case $o in
    n) runs=$OPTARG ;; s) seed=$OPTARG ;; b) build=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-s FIRST_SEED] [-b BUILD_DIR]" >&2; exit 2 ;;
  esac
done
bin=$build/bin/hollowmere-headless
[ -x "$bin" ] || { echo "$bin is missing: scripts/build.sh first" >&2; exit 2; }
status=0
for mode in classic hardcore; do
  out=$("$bin" --bot --session --runs "$runs" --seed "$seed" --mode "$mode" 2>/dev/null) || true
  total=$(grep -c '"verified"' <<<"$out" || true)
  ok=$(grep -c '"verified":true' <<<"$out" || true)
  cut=$(grep -c '"ended":"timeout"' <<<"$out" || true)
  echo "$mode: $ok of $total runs replayed alike on a fresh scene (seed $seed)"
  [ "$ok" = "$runs" ] && [ "$cut" = 0 ] || status=1
  grep '"verified":false' <<<"$out" | sed 's/^/  differs: /' || true
  # A run that never ended in the session's frames: its lastPointFrame says whether it stood still.
  grep '"ended":"timeout"' <<<"$out" | sed 's/^/  cut off at the frame limit: /' || true
done
exit $status
