#!/usr/bin/env bash
# The browser test of the web build: builds it (scripts/web.sh --build), installs the test's driver
# (scripts/web-test-deps.sh), records a bot run with the native headless app ($HM_NATIVE_BUILD, else
# build-web/native), and runs
# tests/web/web-test.mjs in headless Chromium as a phone, with the score server (built there too) for the
# page to report to, then tests/web/web-startup.mjs. Writes build-web/test/web.png and loading.png for a person to look at and prints the figures (first frame, frame time, sizes) as JSON lines.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
scripts/install-deps.sh test  # the browser, and the score server's libraries for the page to report to
scripts/web.sh --build
scripts/web-test-deps.sh
out=build-web/test
mkdir -p "$out"
native=${HM_NATIVE_BUILD:-build-web/native}
cmake --build "$native" -j "$jobs" --target hollowmere-headless hollowmere-scores >/dev/null
"$native/bin/hollowmere-headless" --bot --seed 7 --record "$out/run.replay" >/dev/null
"$native/bin/hollowmere-headless" --replay "$out/run.replay" > "$out/native.json"

site=build-web/site
node tests/web/web-test.mjs "$site" "$out" "$out/run.replay" "$out/native.json" "$native/bin/hollowmere-scores"
# The first frame's time cold, warm and on a slow link, and the progress bar until then (a picture of it
# half way in $out/loading.png); it fails only when the page does not start or the bar does not show.
node tests/web/web-startup.mjs "$site" --runs 3 --shot "$out/loading.png"
