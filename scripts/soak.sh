#!/usr/bin/env bash
# Soak: many bot runs per mode on fresh seeds, then how they ended, the score distribution, the deepest
# landing, rift entries, and every run that locked up (reached the frame limit without climbing) or
# tunnelled (fell through the staircase), and every run where a dog, a drop or a thrown coin went through
# the stairs. Exit status 1 when a run locked up or tunnelled, an obstacle or a coin went through the
# stairs, a landing sank more than 1 mm into its tread, or a classic run entered the rift (classic stairs
# have no cracks).
#   scripts/soak.sh [-n RUNS_PER_MODE] [-j PROCESSES] [-s FIRST_SEED] [-b BUILD_DIR] [-f FRAME_LIMIT]
# Defaults: 1000 runs per mode, 6 processes, a seed drawn from the clock (printed, to repeat a soak),
# build/ (Release; -b build-asan for the sanitizer build), the headless app's own frame limit.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000 procs=6 seed="" build=build frames=""
while getopts "n:j:s:b:f:h" opt; do
  case "$opt" in
    n) runs=$OPTARG ;;
    j) procs=$OPTARG ;;
    s) seed=$OPTARG ;;
    b) build=$OPTARG ;;
    f) frames=$OPTARG ;;
    *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
for v in "$runs" "$procs"; do
  [[ "$v" =~ ^[1-9][0-9]*$ ]] || { echo "soak: -n and -j want whole numbers >= 1" >&2; exit 2; }
done
[[ -z "$seed" || "$seed" =~ ^[0-9]+$ ]] || { echo "soak: -s wants a whole number" >&2; exit 2; }
[[ -z "$frames" || "$frames" =~ ^[1-9][0-9]*$ ]] || { echo "soak: -f wants a whole number >= 1" >&2; exit 2; }
bin="$build/bin/hollowmere-headless"
[[ -x "$bin" ]] || { echo "soak: $bin not found (scripts/build.sh release, or asan with -b build-asan)" >&2; exit 2; }
# Fresh seeds each time unless one is given: the clock's seconds and nanoseconds.
[[ -n "$seed" ]] || seed=$(( $(date +%s%N | cut -c1-16) % 1000000000 ))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "soak: $runs runs per mode, seeds $seed..$((seed + runs - 1)), $bin, $procs processes"

status=0
for mode in classic hardcore; do
  # Split the seeds into one contiguous share per process. No data folder is named (nor through the
  # environment), so every run starts from a fresh folder of its own and leaves the player's saves alone.
  per=$(( (runs + procs - 1) / procs ))
  pids=()
  for ((p = 0; p < procs; p++)); do
    first=$(( p * per ))
    (( first < runs )) || break
    count=$(( runs - first < per ? runs - first : per ))
    args=(--bot --mode "$mode" --runs "$count" --seed $(( seed + first )))
    [[ -z "$frames" ]] || args+=(--frames "$frames")
    env -u HOLLOWMERE_DATA_DIR "$bin" "${args[@]}" >"$work/$mode-$p.jsonl" 2>"$work/$mode-$p.err" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || { echo "soak: a $mode process failed:" >&2; cat "$work"/"$mode"-*.err >&2; exit 1; }
  done
  cat "$work/$mode"-*.jsonl >"$work/$mode.jsonl"
  limit=${frames:-36000}

  # One line per run: the fields the summary needs, from the headless app's JSON lines.
  awk -v limit="$limit" '
    function get(key,   m) {
      if (!match($0, "\"" key "\":(\"[^\"]*\"|[^,}]*)")) return ""
      m = substr($0, RSTART + length(key) + 3, RLENGTH - length(key) - 3)
      gsub(/"/, "", m)
      return m
    }
    {
      ended = get("ended"); frames = get("frames") + 0; last = get("lastPointFrame") + 0
      # At the frame limit a run must still be climbing: a point within the last 30 s (1800 frames).
      locked = (ended == "timeout" && frames >= limit && frames - last > 1800) ? 1 : 0
      by = get("by"); if (by == "") by = "-"
      print get("seed"), get("score"), ended, get("deepest"), get("rifts"), get("tunnelled"), locked, get("x"), by, get("obstacleTunnels") + 0
    }' "$work/$mode.jsonl" >"$work/$mode.runs"

  n=$(wc -l <"$work/$mode.runs")
  echo
  echo "$mode: $n runs"
  printf '  ended:    %s\n' "$(awk '{c[$3]++} END {for (k in c) printf "%s %d, ", k, c[k]}' "$work/$mode.runs" | sed 's/, $//')"
  # How each run ended against what last hit the box ("-": nothing did).
  printf '  by:       %s\n' "$(awk '$3 != "timeout" {c[$3 "/" $9]++} END {for (k in c) printf "%s %d, ", k, c[k]}' "$work/$mode.runs" | sed 's/, $//')"
  sort -n -k2,2 "$work/$mode.runs" | awk '{s[NR] = $2} END {
      q = int((NR + 3) / 4); m = int((NR + 1) / 2); t = int((3 * NR + 3) / 4)
      printf "  score:    median %d, quartiles %d and %d, max %d\n", s[m], s[q], s[t], s[NR] }'
  awk '{ if ($4 + 0 > d) { d = $4 + 0; at = $1 } if ($4 + 0 > 0.001) deep++ } END {
      if (at == "") printf "  deepest landing: none below its tread\n"
      else printf "  deepest landing: %.2f mm below its tread (seed %s); %d runs sank more than 1 mm\n",
                  d * 1000, at, deep }' "$work/$mode.runs"
  awk '$5 + 0 > 0 {r++; e += $5} END {printf "  rift:     %d runs entered it, %d entries\n", r, e}' "$work/$mode.runs"
  locked=$(awk '$7 == 1 {printf " %s (score %s, x %s)", $1, $2, $8}' "$work/$mode.runs")
  tunnelled=$(awk '$6 == "true" {printf " %s (x %s)", $1, $8}' "$work/$mode.runs")
  echo "  locked up:${locked:- none}"
  echo "  tunnelled:${tunnelled:- none}"
  sunk=$(awk '$10 > 0 {printf " %s (%d sightings)", $1, $10}' "$work/$mode.runs")
  echo "  obstacles or coins through the stairs:${sunk:- none}"

  [[ -z "$locked" && -z "$tunnelled" && -z "$sunk" ]] || status=1
  awk '$4 + 0 > 0.001 {bad = 1} END {exit bad ? 0 : 1}' "$work/$mode.runs" && status=1
  if [[ "$mode" == classic ]]; then awk '$5 + 0 > 0 {bad = 1} END {exit bad ? 0 : 1}' "$work/$mode.runs" && status=1; fi
done
exit "$status"
