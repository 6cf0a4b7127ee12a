#!/usr/bin/env bash
# Runs a command on an X server of its own with a window manager. The server
# picks a free display number itself (-displayfd) and reports it, so runs in
# parallel never meet on one display.
#   x_display.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# The number arrives once the server accepts connections.
if ! read -r -t 120 number <"$work/display"; then
    echo "x_display.sh: Xvfb gave no display" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"
# Wine's services, started by the first program after the server, outlive
# the test; they keep a file open rather than the caller's pipe, which would
# otherwise stay open until they end.
status=0
"$here/x_session.sh" "$@" >"$work/output" 2>&1 </dev/null || status=$?
cat "$work/output"
exit "$status"
