#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release build, the sanitizer build, the
# web-toolchain compile check, the browser test of the web build, and a bounded fuzzing run of the
# shop-file, replay and preference readers.
#   scripts/test.sh           everything
#   scripts/test.sh --quick   the Release build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

scripts/install-deps.sh test
scripts/build.sh release
(cd build && ctest --output-on-failure -j "$jobs")
if [ $quick -eq 0 ]; then
  scripts/build.sh asan
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
  scripts/web-check.sh
  HM_NATIVE_BUILD=build scripts/web-test.sh  # the web build in headless Chromium as a phone, ~30 s
  scripts/fuzz.sh 20  # the shop-file, replay and preference readers under libFuzzer, 20 s each
fi
echo "all tests passed"
