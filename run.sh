#!/usr/bin/env bash
# Sets up what the Linux program needs, builds it, and runs Почеркон.
# ./run.sh --windows builds and runs the Windows program under Wine instead;
# ./run.sh --web builds the web page and serves it (scripts/run-web.sh).
# Without a display the program runs under Xvfb: a screenshot of its main
# window is saved to build/screenshots/main-window.png, then it is stopped,
# with everything started for it.
set -euo pipefail
cd "$(dirname "$0")"

if [[ "${1:-}" == "--windows" ]]; then
    exec scripts/run-windows.sh
fi
if [[ "${1:-}" == "--web" ]]; then
    exec scripts/run-web.sh
fi

# Only the program and only its packages: the tests, the benchmarks and
# their packages come with ./test.sh.
scripts/setup.sh --parts=linux default pocherkon
program="$PWD/build/default/pocherkon"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$program"
fi

echo "run: no display; running under Xvfb"
exec scripts/show-window.sh --size 1280x1024 --title='^Почеркон$' \
    --shot="$PWD/build/screenshots/main-window.png" --log="$PWD/build/default/run.log" \
    -- "$program"
