#!/usr/bin/env bash
# Runs a Windows program built here under Wine, in a prefix of its own that
# is made on first use:  wine-run.sh --arch=x86_64|i686 --prefix=DIR PROGRAM [ARGS...]
# The prefix is quiet and ready for tests: no crash debugger, no Mono or Gecko
# installers, Wine's own fonts (frame buttons, Cyrillic) in place, and a
# persistent wineserver so that many short runs do not each start one.
set -euo pipefail

arch=x86_64
prefix=
while [[ $# -gt 0 ]]; do
    case "$1" in
    --arch=*) arch="${1#--arch=}" ;;
    --prefix=*) prefix="${1#--prefix=}" ;;
    *) break ;;
    esac
    shift
done
[[ -n "$prefix" && $# -gt 0 ]] || {
    echo "usage: wine-run.sh --arch=x86_64|i686 --prefix=DIR PROGRAM [ARGS...]" >&2
    exit 2
}

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
case "$arch" in
x86_64)
    export WINEARCH=win64
    wine=(/usr/lib/wine/wine64)
    ;;
i686)
    export WINEARCH=win32
    wine=(/usr/lib/wine/wine)
    ;;
*)
    echo "wine-run.sh: unknown architecture $arch" >&2
    exit 2
    ;;
esac
wineserver=/usr/lib/wine/wineserver

if [[ ! -f "$prefix/.pocherkon-ready" ]]; then
    mkdir -p "$prefix"
    # Made once; a second run waiting here finds it ready.
    exec 9>"$prefix.lock"
    flock 9
    if [[ ! -f "$prefix/.pocherkon-ready" ]]; then
        "${wine[@]}" wineboot -i >/dev/null 2>&1
        "$wineserver" -w
        # A crash ends the program at once instead of waiting in the debugger.
        "${wine[@]}" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
        fonts="$prefix/drive_c/windows/Fonts"
        mkdir -p "$fonts"
        cp -f /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/tahoma*.ttf "$fonts/" 2>/dev/null || true
        "$wineserver" -w
        touch "$prefix/.pocherkon-ready"
    fi
    exec 9>&-
fi

# A persistent server for the many short runs of a test suite.
"$wineserver" -p 2>/dev/null || true
exec "${wine[@]}" "$@"
