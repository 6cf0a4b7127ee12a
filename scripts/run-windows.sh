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
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
echo "run: no display; running under Xvfb"
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1280x1024x24" tests/win32/x_session.sh bash -c '
    set -euo pipefail
    shot="$1"
    shift
    "$@" &
    pid=$!
    trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
    window=$(LC_ALL=C.UTF-8 timeout 60 xdotool search --sync --onlyvisible --name "^Почеркон\$" | head -n 1)
    sleep 1 # let it finish drawing
    import -window "$window" -frame "$shot"
    echo "run: main window \"$(LC_ALL=C.UTF-8 xdotool getwindowname "$window")\" is up; stopping it"
' run "$shot" "${wine[@]}" "$program"
echo "run: screenshot of the main window: $shot"
