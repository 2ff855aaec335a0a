#!/usr/bin/env bash
# Compiles the runtime and the game code with the web toolchain, whose C++ library is older than the
# desktop one: shared code must keep to what both offer. The physics layer builds against Box2D compiled
# for the web from Debian's source package (scripts/web-box2d.sh), and one seeded world must step to the
# same numbers natively and under node.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
box2d_prefix=$(scripts/web-box2d.sh | tail -n1)
emcmake cmake -S . -B build-web -G Ninja -DHM_WEB_CHECK=ON -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF \
  -Dbox2d_DIR="$box2d_prefix/lib/cmake/box2d" >/dev/null
cmake --build build-web -j "$jobs"
echo "web check: shared libraries compile with $(em++ --version | head -n1)"

# The same seeded world, natively and in wasm.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target hollowmere-physics-check >/dev/null
native=$(build/bin/hollowmere-physics-check 7 600)
web=$(node build-web/bin/hollowmere-physics-check.js 7 600)
if [ "$native" != "$web" ]; then
  echo "web check: the physics world steps differently in wasm" >&2
  diff <(echo "$native") <(echo "$web") >&2 || true
  exit 1
fi
echo "web check: physics world identical natively and in wasm ($(echo "$native" | tail -n1))"
