#!/usr/bin/env bash
# Compiles the runtime and the game code with the web toolchain, whose C++ library is older than the
# desktop one: shared code must keep to what both offer.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=$(nproc 2>/dev/null || echo 2)
emcmake cmake -S . -B build-web -G Ninja -DHM_WEB_CHECK=ON -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF >/dev/null
cmake --build build-web -j "$jobs"
echo "web check: shared libraries compile with $(em++ --version | head -n1)"
