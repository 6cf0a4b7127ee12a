#!/usr/bin/env bash
# Starts the built program (the Windows one through its Wine command) on the
# X server in DISPLAY and waits for its main window to be mapped with the
# exact title "Почеркон".
#   e2e_start.sh [WINE-RUN-COMMAND...] PROGRAM
set -euo pipefail
# shellcheck source=SCRIPTDIR/../scripts/lib/xsession.sh
source "$(dirname "$0")/../scripts/lib/xsession.sh"

"$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

window=$(xs_wait_window '^Почеркон$') || exit 1
title=$(xs_window_title "$window")
if [[ "$title" != "Почеркон" ]]; then
    echo "main window title: '$title'" >&2
    exit 1
fi
# Only the main window shows at start: the report window stays hidden.
if ! xs_no_window 'Врачебное заключение'; then
    echo "the report window is visible at start" >&2
    exit 1
fi
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended by itself" >&2
    exit 1
fi
echo "main window $window: '$title', $(xdotool getwindowgeometry "$window" | tail -n 1 | xargs)"
