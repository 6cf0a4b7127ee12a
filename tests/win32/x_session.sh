#!/usr/bin/env bash
# Runs a command on an X server of its own with a window manager (openbox),
# as a desktop would: real frames, activation and transient windows.
#   x_session.sh [--size=WxH] COMMAND [ARGS...]
# The server picks a free display itself and reports it (-displayfd), so
# servers started at the same time never race for a number. Everything
# started here is stopped again on the way out.
set -euo pipefail
size=1280x1024
if [[ "${1:-}" == --size=* ]]; then
    size=${1#--size=}
    shift
fi

work=$(mktemp -d)
xvfb=
wm=
cleanup() {
    [[ -n "$wm" ]] && { kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; }
    [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
# The server writes its display number once it accepts clients.
display=
read -r -t 120 display <"$work/display" || true
if [[ -z "$display" ]]; then
    echo "x_session.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Ready once it names itself on the root window.
ready=0
for _ in $(seq 1200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        ready=1
        break
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
done
if ((!ready)); then
    echo "x_session.sh: openbox did not start" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
