#!/usr/bin/env bash
# Installs the browser test's driver (playwright-core, pinned in tests/web/package-lock.json) into
# tests/web/node_modules with npm. Idempotent; the browser itself is Debian's chromium.
set -euo pipefail
cd "$(dirname "$0")/../tests/web"
if [ -f node_modules/playwright-core/package.json ] &&
   [ "$(node -p 'require("./node_modules/playwright-core/package.json").version')" = \
     "$(node -p 'require("./package.json").dependencies["playwright-core"]')" ]; then
  exit 0
fi
npm ci --no-audit --no-fund --ignore-scripts --loglevel=error 2>/dev/null ||
  npm install --no-audit --no-fund --ignore-scripts --loglevel=error
