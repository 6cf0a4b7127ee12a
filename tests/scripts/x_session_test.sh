#!/usr/bin/env bash
# The X session scripts. scripts/show-window.sh, the helper behind ./run.sh
# without a display: its exit status on each path, the screenshot, and that
# nothing it started outlives it (the command and its children, the session
# bus, the X server). scripts/with-x.sh, which the X tests run under: ended
# by a signal, it still shows what the command said and stops the server.
set -uo pipefail
scripts="$(cd "$(dirname "$0")/../.." && pwd)/scripts"
helper=$scripts/show-window.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/x-session-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DISPLAY DBUS_SESSION_BUS_ADDRESS
passed=0 failed=0

check() { # DESCRIPTION CONDITION...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
    fi
}

# The command of each case: writes the process ids of itself and of a
# child it leaves running, and the display and bus it was given, then runs
# the rest of its arguments in its place.
command=$work/command.sh
cat >"$command" <<'SCRIPT'
#!/bin/sh
info=$1
shift
sleep 300 &
echo "$$ $! $DISPLAY $DBUS_SESSION_BUS_ADDRESS" >"$info.new"
mv "$info.new" "$info"
exec "$@"
SCRIPT
chmod +x "$command"

# A process that has ended may wait as a zombie until its new parent reaps it.
not() { ! "$@"; }
alive() { [[ "$(ps -o stat= -p "$1" 2>/dev/null)" =~ ^[^Z] ]]; }
bus_answers() { dbus-send --bus="$1" --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId >/dev/null 2>&1; }
# Xvfb takes its socket away when it ends.
x_up() { [[ -S "/tmp/.X11-unix/X${1#:}" ]]; }

# Nothing of what the case started is left: the command, its child, the
# bus and the X server.
nothing_left() { # CASE INFO
    local pid child display bus
    read -r pid child display bus <"$2"
    check "$1: the command ended" not alive "$pid"
    check "$1: the command's child ended" not alive "$child"
    check "$1: the X server $display ended" not x_up "$display"
    check "$1: the session bus ended" not bus_answers "$bus"
}

wait_for_file() { # FILE
    local end=$((SECONDS + 120))
    until [[ -s "$1" ]]; do
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
}

# A window that shows: exit 0, the screenshot, nothing left.
info=$work/window.info
"$helper" --title='^show-window check$' --shot="$work/window.png" --log="$work/window.log" \
    -- "$command" "$info" xmessage -title "show-window check" "A window to show" \
    >"$work/window.out" 2>&1
status=$?
check "a window that shows: exit status 0 (got $status)" test "$status" -eq 0
check "a window that shows: a PNG screenshot" eval \
    '[[ "$(identify -format %m "$work/window.png" 2>/dev/null)" == PNG ]]'
check "a window that shows: the screenshot named" grep -qF "$work/window.png" "$work/window.out"
nothing_left "a window that shows" "$info"

# A command that ends before any window: non-zero, and why.
info=$work/ended.info
"$helper" --title='^show-window check$' --shot="$work/ended.png" --log="$work/ended.log" \
    -- "$command" "$info" sh -c 'echo "no window here"; exit 3' \
    >"$work/ended.out" 2>&1
status=$?
check "a command that ends first: exit status 1 (got $status)" test "$status" -eq 1
check "a command that ends first: its status and output shown" \
    eval 'grep -q "status 3" "$work/ended.out" && grep -q "no window here" "$work/ended.out"'
check "a command that ends first: no screenshot" test ! -e "$work/ended.png"
nothing_left "a command that ends first" "$info"

# Stopped by a signal while waiting for a window that never comes.
info=$work/signal.info
"$helper" --title='^show-window check$' --shot="$work/signal.png" --log="$work/signal.log" \
    -- "$command" "$info" sleep 300 \
    >"$work/signal.out" 2>&1 &
helper_pid=$!
if wait_for_file "$info"; then
    kill -TERM "$helper_pid"
    wait "$helper_pid"
    status=$?
    check "stopped by TERM: exit status 143 (got $status)" test "$status" -eq 143
    nothing_left "stopped by TERM" "$info"
else
    kill -TERM "$helper_pid"
    wait "$helper_pid"
    check "stopped by TERM: the command started within 120 s" false
fi

# with-x.sh stopped by TERM while its command runs: exit 143, the command's
# output so far shown, the command and the X server ended.
info=$work/with-x.info
"$scripts/with-x.sh" sh -c 'echo "said before the signal"; exec "$@"' sh "$command" "$info" \
    sleep 300 >"$work/with-x.out" 2>&1 &
wrapper=$!
if wait_for_file "$info"; then
    kill -TERM "$wrapper"
    wait "$wrapper"
    status=$?
    check "with-x.sh stopped by TERM: exit status 143 (got $status)" test "$status" -eq 143
    check "with-x.sh stopped by TERM: the command's output shown" \
        grep -q "said before the signal" "$work/with-x.out"
    read -r pid child display _ <"$info"
    check "with-x.sh stopped by TERM: the command ended" not alive "$pid"
    check "with-x.sh stopped by TERM: the X server $display ended" not x_up "$display"
    # with-x.sh ends the command alone; the child it left is this test's.
    kill "$child" 2>/dev/null
else
    kill -TERM "$wrapper"
    wait "$wrapper"
    check "with-x.sh stopped by TERM: the command started within 120 s" false
fi

for out in "$work"/*.out; do
    sed "s|^|$(basename "$out" .out): |" "$out"
done
echo "$passed passed, $failed failed"
((failed == 0))
