#!/usr/bin/env bash
# The start-up comparison under Wine in one run: builds the Windows program
# and the minimal Win32 window (win64 preset) and the Linux harness (default
# preset), then times both side by side.
#   bench/startup/wine_startup.sh [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset win64 -DPOCHERKON_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/win64 --target pocherkon minimal_window_win32
cmake --preset default >/dev/null
cmake --build build/default --target bench_startup
LANG="${LANG:-ru_RU.UTF-8}" build/default/bench/startup/bench_startup \
    --benchmark_filter=BM_WineStartupSideBySide "$@"
