#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) with a screen of the given
# size, its windows managed and framed by openbox:
#   with_openbox.sh 1366x768 command [arguments...]
set -euo pipefail
size="$1"
shift

# shellcheck disable=SC2016 # expanded by the inner shell
exec xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    set -uo pipefail
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    trap "kill $wm 2>/dev/null; wait $wm 2>/dev/null" EXIT
    # The window manager announces itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || {
        echo "openbox did not start" >&2
        exit 1
    }
    "$@"
' with_openbox "$@"
