#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten and serves it on 127.0.0.1.
#   scripts/web.sh [PORT]      build into build-web/site, then serve it (default port 8080; 0 = any free)
#   scripts/web.sh --build     build only; build-web/site is a static folder any web server can host
# The page reports runs to a score server when built with HM_SCORES_SERVER=http://HOST:PORT (and
# HM_SCORES_PLAYER, the name it signs in with); without, it keeps the local games service. The setting is
# the site's scores.js, so a host may also edit that file.
# Box2D for wasm comes from Debian's source package (scripts/web-box2d.sh, cached). The home-screen icons
# are painted from the game's own art by the native hollowmere-icon (fx/IconArt): a plain one at 192 and
# 512 pixels and a maskable one, its art inside the central 80% circle.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
site=build-web/site

box2d_prefix=$(scripts/web-box2d.sh | tail -n1)
emcmake cmake -S . -B build-web/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_WEB_APP=ON -DHM_BUILD_TESTS=OFF \
  -DHM_BUILD_BENCH=OFF -Dbox2d_DIR="$box2d_prefix/lib/cmake/box2d" >/dev/null
cmake --build build-web/app -j "$jobs" --target hollowmere-web

# The program's files carry a hash of their contents in their names, so a host can let browsers keep them
# for ever; the page, the worker and the small scripts keep their names and are revalidated.
mkdir -p "$site"
rm -f "$site"/hollowmere.* "$site"/*.gz "$site"/*.br  # an older build's program and copies
hashed() { echo "hollowmere.$(sha256sum "$1" | cut -c1-12).${1##*.}"; }
js=$(hashed build-web/app/bin/hollowmere.js)
wasm=$(hashed build-web/app/bin/hollowmere.wasm)
cp build-web/app/bin/hollowmere.js "$site/$js"
cp build-web/app/bin/hollowmere.wasm "$site/$wasm"
# The page counts the wasm's bytes as they come, for its progress bar.
wasm_bytes=$(stat -c %s "$site/$wasm")
sed -e "s|@JS@|$js|g" -e "s|@WASM@|$wasm|g" -e "s|@WASM_BYTES@|$wasm_bytes|g" apps/web/page/index.html > "$site/index.html"
cp apps/web/page/manifest.webmanifest apps/web/page/ads-local.js "$site"/
HM_SCORES_SERVER=${HM_SCORES_SERVER:-} HM_SCORES_PLAYER=${HM_SCORES_PLAYER:-} node -e '
  const s = { server: process.env.HM_SCORES_SERVER, player: process.env.HM_SCORES_PLAYER };
  process.stdout.write("// The score server this page reports to (empty: none), and the name it signs in with.\n" +
                       "window.hmScores = " + JSON.stringify(s) + ";\n");' > "$site/scores.js"

# Icons: the native build, by default without tests in a folder of its own so the test build's settings
# stay as they are; $HM_NATIVE_BUILD names a configured native build to use instead (the tests' build/).
native=${HM_NATIVE_BUILD:-build-web/native}
if [ -z "${HM_NATIVE_BUILD:-}" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$native" -j "$jobs" --target hollowmere-icon >/dev/null
rm -f "$site/icon-192.png" "$site/icon-512.png" "$site/icon-maskable-512.png"
"$native/bin/hollowmere-icon" 192 "$site/icon-192.png"
"$native/bin/hollowmere-icon" 512 "$site/icon-512.png"
"$native/bin/hollowmere-icon" 512 "$site/icon-maskable-512.png" --maskable

# The service worker's copy: every file of the build, versioned by their contents.
files=(./ index.html manifest.webmanifest ads-local.js scores.js "$js" "$wasm" icon-192.png icon-512.png icon-maskable-512.png)
version=$(cd "$site" && cat "${files[@]:1}" | sha256sum | cut -c1-16)
list=$(printf '"%s",' "${files[@]}")
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|${list%,}|" apps/web/page/sw.js > "$site/sw.js"

# Precompressed copies beside each file, for servers that send them as they are (web-serve.mjs, nginx's
# gzip_static and brotli_static).
node scripts/web-compress.mjs "$site"
echo "web build: $site (version $version)"

[ "${1:-}" = "--build" ] && exit 0
exec node scripts/web-serve.mjs "$site" "${1:-${HM_WEB_PORT:-8080}}"
