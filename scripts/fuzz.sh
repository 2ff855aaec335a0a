#!/usr/bin/env bash
# Fuzzes the readers of what the game loads from disk with libFuzzer (clang, ASan + UBSan), each for a
# bounded time: the shop file (from the shop fixtures), the replay file and the preference file (from the
# small valid files in fuzz/corpus/). The replay fuzzer also plays every replay the reader accepts for a
# few hundred frames, so it is built with the whole game (cmake, HM_FUZZ, in build-fuzz/); the other two
# are built here with clang directly. The gcc builds never see any of them.
#   scripts/fuzz.sh [seconds]     seconds per reader, default 20
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
# Extra cmake arguments for the replay fuzzer's build (a compiler launcher, say), space-separated.
read -r -a FUZZ_CMAKE_ARGS <<<"${HM_FUZZ_CMAKE_ARGS:-}"
out=build-fuzz
fixtures=tests/fixtures/shop
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)

# run NAME CORPUS_DIR MAX_LEN: findings (crash-*, leak-*, timeout-*) land in build-fuzz/ and fail this script.
run() {
  local name=$1 corpus=$2 maxlen=$3
  "$out/$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$corpus" 2>"$out/$name.log" || { tail -n 40 "$out/$name.log"; exit 1; }
  echo "fuzz: $name: $(grep -E '^stat::number_of_executed_units' "$out/$name.log" | awk '{print $2}') executions in ${seconds}s, no finding"
}

mkdir -p "$out/corpus"
clang++ "${flags[@]}" fuzz/ShopFileFuzz.cpp shop/ShopFile.cpp -o "$out/shop-file-fuzz"
cp "$fixtures"/*.dat "$out/corpus/"
run shop-file-fuzz "$out/corpus" 4096

# libFuzzer adds what it finds to the corpus folder, so it works on a copy of the seeds.
mkdir -p "$out/corpus-replay" "$out/corpus-prefs"
cp fuzz/corpus/replay/* "$out/corpus-replay/"
cp fuzz/corpus/prefs/* "$out/corpus-prefs/"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHM_FUZZ=ON -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF "${FUZZ_CMAKE_ARGS[@]}" >/dev/null
cmake --build "$out" --target replay-fuzz
cp "$out/bin/replay-fuzz" "$out/replay-fuzz"
clang++ "${flags[@]}" fuzz/PrefsFuzz.cpp platform/Prefs.cpp platform/SaveFile.cpp platform/SealedText.cpp platform/FolderLock.cpp platform/FileIO.cpp \
  platform/Log.cpp -o "$out/prefs-fuzz"
run replay-fuzz "$out/corpus-replay" 4096
run prefs-fuzz "$out/corpus-prefs" 4096
