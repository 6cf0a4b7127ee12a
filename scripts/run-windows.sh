#!/usr/bin/env bash
# ./run.sh --windows: sets up what the Windows program needs, cross-builds
# it (only the program) and runs it under Wine. Without a display it runs
# under Xvfb with a window manager, in a Wine prefix of its own: a
# screenshot of its main window is saved to
# build/win64/screenshots/main-window-run.png, then it is stopped, with
# Wine's server and everything else started for it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --parts=linux,windows win64 pocherkon
program="$PWD/build/win64/win32/pocherkon.exe"
# The program speaks Russian whatever the system does; its dialogs follow
# the locale, so a system without one (unset, or only C or POSIX) gets the
# Russian locale. Wine takes its code page from it too: in a prefix made
# under C, "MS Sans Serif" has no Cyrillic.
case "${LANG:-C}" in
C | C.* | POSIX) export LANG=ru_RU.UTF-8 ;;
esac

if [[ -n "${DISPLAY:-}" ]]; then
    exec scripts/wine-run.sh --arch=x86_64 --prefix="$PWD/build/win64/wineprefix" "$program"
fi

# Not the tests' prefix: all that runs in this one is stopped at the end.
prefix="$PWD/build/win64/wineprefix-run"
echo "run: no display; running under Xvfb with openbox"
exec scripts/show-window.sh --wm --frame --wine-prefix="$prefix" --title='^Почеркон$' \
    --shot="$PWD/build/win64/screenshots/main-window-run.png" --log="$PWD/build/win64/run.log" \
    -- scripts/wine-run.sh --arch=x86_64 --prefix="$prefix" "$program"
