#!/usr/bin/env bash
# Installs the Debian packages one job needs, when any is missing. Idempotent.
#   scripts/install-deps.sh play   what building and playing need (compiler, CMake, Box2D, SDL, GL, sound)
#   scripts/install-deps.sh web    that, and the web toolchain with node (scripts/web.sh)
#   scripts/install-deps.sh test   that, and what the tests need beside it: GoogleTest, Google Benchmark,
#                                  clang with libFuzzer, the web toolchain and node, a headless browser
#                                  and npm, the score server's libraries, a redis-server and
#                                  redis-cli for its tests, and nginx, openssl and curl for its TLS front
#                                  (about 1.5 GB more)
set -euo pipefail

set_name=${1:-test}

PLAY=(
  build-essential cmake ninja-build pkg-config
  libbox2d-dev libsdl2-dev libopenal-dev libstb-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev
  libgles-dev libegl-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core
)
WEB=(
  emscripten nodejs
  dpkg-dev
  fonttools
)
TEST=(
  git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libsqlite3-dev libhiredis-dev libssl-dev redis-server redis-tools
  nginx openssl curl
  clang libclang-rt-14-dev
  "${WEB[@]}"
  chromium
)
# The browser test's driver comes from npm (scripts/web-test-deps.sh); a node that brings its own npm
# needs no second one.
command -v npm >/dev/null || TEST+=(npm)

case "$set_name" in
  play) PACKAGES=("${PLAY[@]}") ;;
  web) PACKAGES=("${PLAY[@]}" "${WEB[@]}") ;;
  test) PACKAGES=("${PLAY[@]}" "${TEST[@]}") ;;
  *) echo "usage: scripts/install-deps.sh play|web|test" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
