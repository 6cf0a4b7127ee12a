#!/usr/bin/env bash
# Sets everything up, then runs the whole test suite, preset by preset: the
# normal build with its Debian package (installed, started, removed), the
# Windows builds (x86_64 and i686) under Wine with their installer and
# archive, and the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the web page in headless browsers; last
# the release (scripts/release.sh): every
# package built afresh into build/release/ and checked against its
# SHA256SUMS. Each part's time is shown.
set -euo pipefail
cd "$(dirname "$0")"

presets=(default win64 win32 asan web)

step() {
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    "$@"
    echo "=== $name: $((SECONDS - start)) s"
}

for preset in "${presets[@]}"; do
    step "$preset: build" scripts/setup.sh "$preset"
    step "$preset: test" ctest --preset "$preset"
done
step "release" scripts/release.sh
echo "=== all parts: $SECONDS s"
