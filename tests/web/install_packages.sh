#!/usr/bin/env bash
# Installs the browser tests' packages from package-lock.json, once per
# change of the lock file. No browser is downloaded: the tests drive the
# system's Chromium.
set -euo pipefail
cd "$(dirname "$0")"
if [[ node_modules/.package-lock.json -nt package-lock.json ]]; then
    exit 0
fi
PUPPETEER_SKIP_DOWNLOAD=1 exec npm ci --no-audit --no-fund --loglevel=error
