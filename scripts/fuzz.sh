#!/usr/bin/env bash
# Fuzzes the shop-file reader with libFuzzer (clang, ASan + UBSan) for a bounded time, starting from the
# shop fixtures. Built here with clang directly, so the gcc builds never see it.
#   scripts/fuzz.sh [seconds]     default 25
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
out=build-fuzz
fixtures=tests/fixtures/shop
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  fuzz/ShopFileFuzz.cpp shop/ShopFile.cpp -o "$out/shop-file-fuzz"
cp "$fixtures"/*.dat "$out/corpus/"
# Findings (crash-*, leak-*) land in build-fuzz/ and fail this script.
"$out/shop-file-fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" 2>"$out/fuzz.log" || { tail -n 40 "$out/fuzz.log"; exit 1; }
grep -E "^stat::number_of_executed_runs|^#[0-9]+.*DONE" "$out/fuzz.log" | tail -n 2
echo "fuzz: shop-file reader survived ${seconds}s"
