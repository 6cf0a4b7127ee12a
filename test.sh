#!/usr/bin/env bash
# Sets everything up, then runs the whole test suite: the normal build, the
# Debian package built from it (installed, started, removed), and the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

echo "=== default: build"
scripts/setup.sh default
echo "=== default: test"
ctest --preset default
scripts/package_check.sh build/default

echo "=== asan: build"
scripts/setup.sh asan
echo "=== asan: test"
ctest --preset asan
