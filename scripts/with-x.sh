#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), optionally with its
# windows managed and framed by openbox, and stops the server afterwards:
#   with-x.sh [--size WxH] [--wm] COMMAND [ARGS...]
# The screen is 1280x1024 unless --size says otherwise.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/xsession.sh
source "$(dirname "$0")/lib/xsession.sh"

options=()
while (($#)); do
    case $1 in
    --size) options+=("$1" "$2"); shift ;;
    --size=* | --wm) options+=("$1") ;;
    --) shift; break ;;
    *) break ;;
    esac
    shift
done
(($#)) || { echo "usage: with-x.sh [--size WxH] [--wm] COMMAND [ARGS...]" >&2; exit 2; }

# The command's output goes through a file: processes it leaves behind
# (Wine's services outlive the program that started them) would otherwise
# hold the caller's pipe open until they end.
output=$(mktemp)
trap 'xs_stop; rm -f "$output"' EXIT
xs_start "${options[@]}"
"$@" >"$output" 2>&1 </dev/null &
command=$!
# A test's time limit ends this script with a signal: the command and the
# server go with it, and what the command said so far is still shown. No
# step of it may fail: under -e a failed step would end the trap there.
stopped() { # COMMAND_NAME STATUS
    trap '' TERM INT
    kill "$command" 2>/dev/null || true
    wait "$command" 2>/dev/null || true
    cat "$output" || true
    echo "with-x.sh: stopped by a signal while $1 ran" >&2
    exit "$2"
}
trap 'stopped "$1" 143' TERM
trap 'stopped "$1" 130' INT
status=0
wait "$command" || status=$?
cat "$output"
# A command that fails before it can say why (a program that never started)
# leaves at least this.
((status == 0)) || echo "with-x.sh: $1 ended with status $status" >&2
exit "$status"
