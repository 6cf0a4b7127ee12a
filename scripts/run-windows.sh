#!/usr/bin/env bash
# ./run.sh --windows: cross-builds the Windows program (only the program) and
# runs it under Wine. Without a display it runs under Xvfb with a window
# manager: a screenshot of its main window is saved to
# build/win64/screenshots/main-window-run.png, then it is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh win64 pocherkon
program="$PWD/build/win64/win32/pocherkon.exe"
wine=("$PWD/scripts/wine-run.sh" --arch=x86_64 --prefix="$PWD/build/win64/wineprefix")
# The program speaks Russian whatever the system does; its dialogs follow
# the locale, so a system without one gets the Russian locale.
export LANG="${LANG:-ru_RU.UTF-8}"

if [[ -n "${DISPLAY:-}" ]]; then
    exec "${wine[@]}" "$program"
fi

shot="$PWD/build/win64/screenshots/main-window-run.png"
rm -f "$shot"
echo "run: no display; running under Xvfb with openbox"
# shellcheck source=SCRIPTDIR/lib/xsession.sh
source scripts/lib/xsession.sh
pid=
trap '[[ -n "$pid" ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; xs_stop' EXIT
xs_start --wm
# Into a file: Wine's server outlives the program by minutes and would
# hold on to a pipe this script's output goes to.
log=$PWD/build/win64/run.log
"${wine[@]}" "$program" >"$log" 2>&1 &
pid=$!
window=$(xs_wait_window '^Почеркон$')
xs_screenshot "$window" "$shot" --frame
echo "run: main window \"$(xs_window_title "$window")\" is up; stopping it"
echo "run: screenshot of the main window: $shot"
