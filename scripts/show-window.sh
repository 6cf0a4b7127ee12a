#!/usr/bin/env bash
# Shows a program's window on an X server of its own, saves a screenshot of
# it, and stops everything it started:
#   show-window.sh [--size WxH] [--wm] [--frame] [--wine-prefix=DIR]
#                  --title=REGEX --shot=FILE --log=FILE -- COMMAND [ARGS...]
# Starts Xvfb (with --wm, openbox on it) and a session bus of its own, runs
# COMMAND with its output in LOG, waits for a visible window whose title
# matches the extended regular expression, saves a PNG of it (--frame: with
# the window manager's frame), then ends the command with all its children,
# with --wine-prefix every process of that Wine prefix and its server, the
# bus and the X server, waiting for each.
# Exit status: 0 once the screenshot is saved; 1 when the window did not
# show (the command ended first, or XS_LIMIT seconds passed) or no
# screenshot could be made; 128+N when stopped by signal N. Whatever the
# status, nothing it started is left running.
set -uo pipefail # no -e: every path has to reach the teardown
# shellcheck source=SCRIPTDIR/lib/xsession.sh
source "$(dirname "$0")/lib/xsession.sh"

say() { echo "show-window: $*" >&2; }
usage() {
    say "usage: show-window.sh [--size WxH] [--wm] [--frame] [--wine-prefix=DIR]" \
        "--title=REGEX --shot=FILE --log=FILE -- COMMAND [ARGS...]"
    exit 2
}

session=() frame='' title='' shot='' log='' wine_prefix=''
while (($#)); do
    case $1 in
    --size) (($# > 1)) || usage; session+=("$1" "$2"); shift ;;
    --size=* | --wm) session+=("$1") ;;
    --frame) frame=--frame ;;
    --title=*) title=${1#--title=} ;;
    --shot=*) shot=${1#--shot=} ;;
    --log=*) log=${1#--log=} ;;
    --wine-prefix=*) wine_prefix=${1#--wine-prefix=} ;;
    --) shift; break ;;
    *) usage ;;
    esac
    shift
done
if [[ -z "$title" || -z "$shot" || -z "$log" ]] || (($# == 0)); then
    usage
fi

command_pid=

# The command runs in a process group of its own (setsid), so that the
# whole group goes, children included.
stop_command() {
    [[ -n "$command_pid" ]] || return 0
    kill -TERM -- "-$command_pid" 2>/dev/null
    # A program that ignores the request is ended all the same.
    xs_poll "$XS_LIMIT" _gone "$command_pid" || kill -KILL -- "-$command_pid" 2>/dev/null
    wait "$command_pid" 2>/dev/null
    command_pid=
}

_gone() { ! kill -0 "$1" 2>/dev/null; }

# Wine's server and services outlive the program by design; the prefix is
# this script's own, so all of it ends here.
stop_wine() {
    [[ -n "$wine_prefix" && -d "$wine_prefix" ]] || return 0
    WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k 2>/dev/null
    WINEPREFIX=$wine_prefix timeout "$XS_LIMIT" /usr/lib/wine/wineserver -w 2>/dev/null
    return 0
}

teardown() {
    trap '' INT TERM HUP
    stop_command
    stop_wine
    xs_stop
}

finish() { # STATUS
    trap - EXIT
    teardown
    exit "$1"
}
trap 'say "interrupted; stopping"; finish 130' INT
trap 'say "terminated; stopping"; finish 143' TERM
trap 'finish 129' HUP
trap 'finish $?' EXIT

# The window once it shows, or nothing once the command has ended.
window_or_end() { # OUT
    LC_ALL=C.UTF-8 xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 >"$1"
    [[ -s "$1" ]] || _gone "$command_pid"
}

xs_start "${session[@]}" --bus || finish 1
mkdir -p "$(dirname "$log")" "$(dirname "$shot")"
rm -f "$shot"
setsid "$@" >"$log" 2>&1 </dev/null &
command_pid=$!

found=$(mktemp "${TMPDIR:-/tmp}/show-window.XXXXXX")
xs_poll "$XS_LIMIT" window_or_end "$found"
window=$(cat "$found")
rm -f "$found"
if [[ -z "$window" ]]; then
    if _gone "$command_pid"; then
        wait "$command_pid"
        say "$1 ended with status $? before its window /$title/ showed; its output ($log):"
    else
        say "no window /$title/ within $XS_LIMIT s; the output so far ($log):"
    fi
    tail -n 20 "$log" | sed 's/^/  /' >&2
    finish 1
fi
xs_screenshot "$window" "$shot" $frame || finish 1
say "window \"$(xs_window_title "$window")\" is up; stopping it"
echo "screenshot of the window: $shot"
finish 0
