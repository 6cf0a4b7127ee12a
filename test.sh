#!/usr/bin/env bash
# Sets everything up, then runs the whole test suite: the normal build and
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

for preset in default asan; do
    echo "=== $preset: build"
    scripts/setup.sh "$preset"
    echo "=== $preset: test"
    ctest --preset "$preset"
done
scripts/package_check.sh build/default
