#!/usr/bin/env bash
# Sets everything up, then runs the whole test suite: the normal build, the
# Debian package built from it (installed, started, removed), the Windows
# builds (x86_64 and i686) under Wine, and the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer. Each part's time is shown.
set -euo pipefail
cd "$(dirname "$0")"

step() {
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    "$@"
    echo "=== $name: $((SECONDS - start)) s"
}

step "default: build" scripts/setup.sh default
step "default: test" ctest --preset default
step "default: package" scripts/package_check.sh build/default

step "win64: build" scripts/setup.sh win64
step "win64: test" ctest --preset win64
step "win32: build" scripts/setup.sh win32
step "win32: test" ctest --preset win32
step "windows: packages" scripts/package_check_windows.sh build/win64 build/win32

step "asan: build" scripts/setup.sh asan
step "asan: test" ctest --preset asan
echo "=== all parts: $SECONDS s"
