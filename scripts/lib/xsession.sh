# shellcheck shell=bash
# A private X session for graphical checks, to be sourced:
#
#   source scripts/lib/xsession.sh
#   trap xs_stop EXIT
#   xs_start --size 1366x768 --wm       # Xvfb, then openbox; exports DISPLAY
#                                       # (--bus: and a session bus)
#   window=$(xs_wait_window '^Почеркон$')
#   xs_screenshot "$window" shot.png --frame
#
# The X server picks a free display itself and tells which (-displayfd), so
# servers started at the same time never race for one. Every wait polls for
# a condition up to XS_LIMIT seconds (120 by default: a loaded machine can
# be slow, a working one never needs it). xs_stop ends exactly the
# processes xs_start started.

XS_LIMIT=${XS_LIMIT:-120}
_xs_pids=()
_xs_dir=

_xs_say() { echo "xsession: $*" >&2; }

# Polls `condition...` every fifth of a second until it holds; false after
# `limit` seconds. The poll interval is no wait on its own: the condition
# decides.
xs_poll() { # LIMIT CONDITION...
    local limit=$1 end
    shift
    end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
}

_xs_alive() { kill -0 "$1" 2>/dev/null; }

_xs_display_known() { # XVFB_PID
    [[ "$(cat "$_xs_dir/display" 2>/dev/null)" =~ ^[0-9]+$ ]] || ! _xs_alive "$1"
}

# The window manager names its check window on the root window once it has
# taken over the screen.
_xs_wm_ready() { # WM_PID
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || ! _xs_alive "$1"
}

_xs_bus_known() { # BUS_PID
    [[ -s "$_xs_dir/bus" ]] || ! _xs_alive "$1"
}

# Starts Xvfb (one screen, 24 bits) and, with --wm, openbox on it, and waits
# until both are ready. Exports DISPLAY. With --bus, also a session bus of
# its own (DBUS_SESSION_BUS_ADDRESS), so that no program on the display
# starts one that outlives the session.
xs_start() { # [--size WxH] [--wm] [--bus]
    local size=1280x1024 wm=0 bus=0 xvfb openbox daemon
    while (($#)); do
        case $1 in
        --size) size=$2; shift ;;
        --size=*) size=${1#--size=} ;;
        --wm) wm=1 ;;
        --bus) bus=1 ;;
        *) _xs_say "unknown option $1"; return 2 ;;
        esac
        shift
    done
    _xs_dir=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
        3>"$_xs_dir/display" >"$_xs_dir/xvfb.log" 2>&1 </dev/null &
    xvfb=$!
    _xs_pids+=("$xvfb")
    if ! xs_poll "$XS_LIMIT" _xs_display_known "$xvfb" || ! _xs_alive "$xvfb"; then
        _xs_say "Xvfb did not start within $XS_LIMIT s"
        sed 's/^/  Xvfb: /' "$_xs_dir/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(cat "$_xs_dir/display")"
    export DISPLAY

    if ((bus)); then
        # A process group of its own: the services it starts go with it.
        setsid dbus-daemon --session --nofork --nopidfile --print-address=3 \
            3>"$_xs_dir/bus" >"$_xs_dir/bus.log" 2>&1 </dev/null &
        daemon=$!
        _xs_pids+=("-$daemon")
        if ! xs_poll "$XS_LIMIT" _xs_bus_known "$daemon" || ! _xs_alive "$daemon"; then
            _xs_say "the session bus did not start within $XS_LIMIT s"
            sed 's/^/  dbus-daemon: /' "$_xs_dir/bus.log" >&2
            return 1
        fi
        DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$_xs_dir/bus")
        export DBUS_SESSION_BUS_ADDRESS
    fi
    ((wm)) || return 0

    openbox --sm-disable >"$_xs_dir/openbox.log" 2>&1 </dev/null &
    openbox=$!
    _xs_pids+=("$openbox")
    if ! xs_poll "$XS_LIMIT" _xs_wm_ready "$openbox" || ! _xs_alive "$openbox"; then
        _xs_say "openbox did not start on $DISPLAY within $XS_LIMIT s"
        sed 's/^/  openbox: /' "$_xs_dir/openbox.log" >&2
        return 1
    fi
}

# Ends what xs_start started, last started first, and waits for each. An
# entry "-PID" is a process group, ended whole.
xs_stop() {
    local i pid
    for ((i = ${#_xs_pids[@]} - 1; i >= 0; i--)); do
        pid=${_xs_pids[i]}
        kill -- "$pid" 2>/dev/null || true
        wait "${pid#-}" 2>/dev/null || true
    done
    _xs_pids=()
    [[ -n "$_xs_dir" ]] && rm -rf "$_xs_dir"
    _xs_dir=
}

# Prints the id of the first visible window whose title matches the
# extended regular expression, once there is one; false after the limit.
xs_wait_window() { # REGEX [LIMIT]
    local limit=${2:-$XS_LIMIT} found
    # xdotool reads titles through the C library's locale.
    found=$(LC_ALL=C.UTF-8 timeout "$limit" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
        head -n 1) || true
    if [[ -z "$found" ]]; then
        _xs_say "no visible window named /$1/ within $limit s"
        return 1
    fi
    echo "$found"
}

_xs_other_window() { # REGEX EXCEPT OUT
    LC_ALL=C.UTF-8 xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vxF "$2" >"$3"
}

# Prints the id of a visible window whose title matches the regular
# expression, other than the window given, once there is one (a message box
# that takes its owner's title); false after the limit.
xs_wait_other_window() { # REGEX EXCEPT_WINDOW [LIMIT]
    local out
    out=$(mktemp "${TMPDIR:-/tmp}/xwin.XXXXXX")
    if xs_poll "${3:-$XS_LIMIT}" _xs_other_window "$1" "$2" "$out"; then
        head -n 1 "$out"
        rm -f "$out"
        return 0
    fi
    rm -f "$out"
    _xs_say "no other visible window named /$1/ within ${3:-$XS_LIMIT} s"
    return 1
}

# True while no visible window's title matches the regular expression.
xs_no_window() { # REGEX
    ! LC_ALL=C.UTF-8 xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

xs_window_title() { LC_ALL=C.UTF-8 xdotool getwindowname "$1"; }

# Plain pixels with their size: equal looks give equal files.
_xs_capture() { # WINDOW FRAME OUT
    import -silent ${2:+-frame} -window "$1" "ppm:$3" 2>/dev/null
}

# Saves a PNG of a window (or "root", the whole screen) once what it shows
# has settled: captured until a capture equals one taken before (a window
# still being drawn changes from one capture to the next; a blinking caret
# repeats itself). --frame takes the window manager's frame along.
xs_screenshot() { # WINDOW|root FILE [--frame]
    local window=$1 file=$2 frame="" n=0 last=-1 end i dir status
    [[ "${3:-}" == --frame ]] && frame=1
    dir=$(mktemp -d "${TMPDIR:-/tmp}/xshot.XXXXXX")
    end=$((SECONDS + XS_LIMIT))
    while :; do
        if _xs_capture "$window" "$frame" "$dir/$n.ppm"; then
            last=$n
            for ((i = 0; i < n; i++)); do
                cmp -s "$dir/$i.ppm" "$dir/$n.ppm" && break 2
            done
            n=$((n + 1))
        fi
        if ((SECONDS >= end)); then
            _xs_say "window $window did not settle within $XS_LIMIT s; its last look is kept"
            break
        fi
        sleep 0.2
    done
    status=1
    if ((last >= 0)); then
        mkdir -p "$(dirname "$file")"
        convert "ppm:$dir/$last.ppm" "png:$file" && status=0
    else
        _xs_say "no capture of window $window"
    fi
    rm -rf "$dir"
    return $status
}
