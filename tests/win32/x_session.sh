#!/usr/bin/env bash
# Runs a command on the X server in DISPLAY with a window manager (openbox),
# as a desktop would: real frames, activation and transient windows.
#   x_session.sh COMMAND [ARGS...]
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
# Ready once it names itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
"$@"
