#!/usr/bin/env bash
# Configures and builds one flavour into build/ (Release) or build-asan/ (Debug with sanitizers).
#   scripts/build.sh [release|asan] [extra cmake args...]
# Parallel jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
# Tests (and, in Release, benchmarks) are built unless the extra arguments say otherwise, whatever an
# earlier configure left in the cache: scripts/play.sh builds without them.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
case "$flavour" in
  release) dir=build; args=(-DCMAKE_BUILD_TYPE=Release -DHM_BUILD_TESTS=ON -DHM_BUILD_BENCH=ON) ;;
  asan)    dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DHM_SANITIZE=ON -DHM_BUILD_TESTS=ON -DHM_BUILD_BENCH=OFF) ;;
  *) echo "unknown flavour $flavour (release|asan)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${args[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
