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
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
echo "run: no display; running under Xvfb"
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    "$1" &
    pid=$!
    trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
    window=$(LC_ALL=C.UTF-8 timeout 30 xdotool search --sync --onlyvisible --name "^Почеркон\$" | head -n 1)
    sleep 1 # let it finish drawing
    import -window "$window" "$2"
    echo "run: main window \"$(LC_ALL=C.UTF-8 xdotool getwindowname "$window")\" is up; stopping it"
' run "$program" "$shot"
echo "run: screenshot of the main window: $shot"
