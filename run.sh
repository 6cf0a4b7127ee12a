#!/usr/bin/env bash
# Sets everything up, builds, and runs Почеркон.
# ./run.sh --windows builds and runs the Windows program under Wine instead.
# Without a display the program runs under Xvfb: a screenshot of its main
# window is saved to build/screenshots/main-window.png, then it is stopped.
set -euo pipefail
cd "$(dirname "$0")"

if [[ "${1:-}" == "--windows" ]]; then
    exec scripts/run-windows.sh
fi

# Only the program: the tests and benchmarks are built by ./test.sh.
scripts/setup.sh default pocherkon
program="$PWD/build/default/pocherkon"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$program"
fi

shot="$PWD/build/screenshots/main-window.png"
rm -f "$shot"
echo "run: no display; running under Xvfb"
# shellcheck source=SCRIPTDIR/scripts/lib/xsession.sh
source scripts/lib/xsession.sh
pid=
trap '[[ -n "$pid" ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; xs_stop' EXIT
xs_start --size 1280x1024
"$program" &
pid=$!
window=$(xs_wait_window '^Почеркон$')
xs_screenshot "$window" "$shot"
echo "run: main window \"$(xs_window_title "$window")\" is up; stopping it"
echo "run: screenshot of the main window: $shot"
