#!/usr/bin/env bash
# The honest bot's classic median on displays of 60, 120 and 144 Hz, over the same seeds: the game ticks
# at its one rate, so the medians agree (within 10% is the target; the runs themselves should match).
#   scripts/display-rate-check.sh [-n RUNS] [-s FIRST_SEED] [-b BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=60; seed=1000; build=build
while getopts "n:s:b:" o; do
  case $o in
    n) runs=$OPTARG ;; s) seed=$OPTARG ;; b) build=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-s FIRST_SEED] [-b BUILD_DIR]" >&2; exit 2 ;;
  esac
done
bin="$build/bin/hollowmere-headless"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for hz in 60 120 144; do
  "$bin" --bot --mode classic --runs "$runs" --seed "$seed" --dt "$(awk -v h=$hz 'BEGIN { printf "%.9f", 1 / h }')" \
    > "$out/$hz.jsonl" &
done
wait
median() { grep -o '"score":[0-9]*' "$1" | cut -d: -f2 | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
m60=$(median "$out/60.jsonl")
status=0
for hz in 60 120 144; do
  m=$(median "$out/$hz.jsonl")
  same=$(paste -d' ' <(grep -o '"hash":"[0-9a-f]*"' "$out/60.jsonl") <(grep -o '"hash":"[0-9a-f]*"' "$out/$hz.jsonl") |
    awk '$1 == $2' | wc -l)
  echo "{\"hz\":$hz,\"runs\":$runs,\"median\":$m,\"sameRunsAs60Hz\":$same}"
  awk -v m="$m" -v b="$m60" 'BEGIN { exit !(m >= 0.9 * b && m <= 1.1 * b) }' || status=1
done
[ $status -eq 0 ] || echo "display-rate-check: a median is more than 10% from 60 Hz's" >&2
exit $status
