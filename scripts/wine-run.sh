#!/usr/bin/env bash
# Runs a Windows program built here under Wine, in a prefix of its own:
#   wine-run.sh --arch=x86_64|i686 --prefix=DIR [--gtest] PROGRAM [ARGS...]
#   wine-run.sh --arch=x86_64|i686 --prefix=DIR --prepare
#   wine-run.sh --arch=x86_64|i686 --under-qemu
# --prepare only makes the prefix (once; concurrent callers wait for the
# first) and, when it made it, starts its server; the build does it before
# the first test run so that no test's time limit is spent on it. --under-qemu only tells
# (exit 0) whether programs of that architecture would run under qemu here.
# --gtest: PROGRAM is a GoogleTest program, and ending before its tests have
# all run is a failure whatever its exit status (a Wine process torn down
# from outside ends with 0 or 1 and says nothing).
#
# The prefix is quiet and ready for tests: no crash debugger (a crash ends
# the program at once), no Mono or Gecko installers, Wine's own fonts (frame
# buttons, Cyrillic) in its Fonts folder, and a server that stays up between
# the many short runs of a test suite.
#
# i686 programs need the 32-bit Wine loader. Where the kernel cannot run
# 32-bit code, it runs under qemu-i386-static from a folder of our own: Wine
# starts every further process (services, the program's children) by running
# "wine" from the folder its loader lies in, so that folder holds a copy of
# the loader plus a "wine" script that starts it under qemu.
set -euo pipefail

arch=x86_64
prefix=
prepare=0
under_qemu=0
gtest=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --arch=*) arch="${1#--arch=}" ;;
    --prefix=*) prefix="${1#--prefix=}" ;;
    --prepare) prepare=1 ;;
    --under-qemu) under_qemu=1 ;;
    --gtest) gtest=1 ;;
    *) break ;;
    esac
    shift
done
if ((!under_qemu)) && { [[ -z "$prefix" ]] || ((!prepare && $# == 0)); }; then
    echo "usage: wine-run.sh --arch=x86_64|i686 (--prefix=DIR (--prepare | PROGRAM [ARGS...]) | --under-qemu)" >&2
    exit 2
fi
prefix=$(realpath -m "${prefix:-.}")

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers, no desktop menu entries, and no crash
# debugger even while the prefix is being made (it would wait for ever).
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe="
wineserver=/usr/lib/wine/wineserver

# The server outlives its last client by this many seconds, so a test suite's
# runs share one server and its services, and nothing is left running long.
persist=300

i386_runs_natively() {
    # The loader prints its version only when the kernel (or a registered
    # binary format handler) runs 32-bit code.
    /usr/lib/wine/wine --version >/dev/null 2>&1
}

if ((under_qemu)); then
    [[ "$arch" == i686 ]] && ! i386_runs_natively
    exit
fi

# Lays out the folder that runs the 32-bit loader under qemu.
make_qemu_loader() {
    local root=$1
    [[ -x "$root/lib/wine/wine" ]] && return 0
    command -v qemu-i386-static >/dev/null || {
        echo "wine-run.sh: this kernel runs no 32-bit code and qemu-i386-static is missing" >&2
        exit 1
    }
    local new="$root.new.$$"
    rm -rf "$new"
    mkdir -p "$new/lib/wine" "$new/lib/i386-linux-gnu" "$new/share"
    # A copy, not a link: qemu names the program by its real path, and Wine
    # looks for its files relative to that.
    cp /usr/lib/wine/wine "$new/lib/wine/wine.i386"
    ln -s /usr/lib/wine/wineserver "$new/lib/wine/wineserver"
    ln -s /usr/lib/i386-linux-gnu/wine "$new/lib/i386-linux-gnu/wine"
    ln -s /usr/share/wine "$new/share/wine"
    # Without a reserved address space every Wine process under qemu spends
    # about a minute looking for room at start.
    cat >"$new/lib/wine/wine" <<EOF
#!/bin/sh
export QEMU_RESERVED_VA=\${QEMU_RESERVED_VA:-0x82000000}
exec qemu-i386-static -0 "\$0" "$root/lib/wine/wine.i386" "\$@"
EOF
    chmod +x "$new/lib/wine/wine"
    rm -rf "$root"
    mv -T "$new" "$root"
}

case "$arch" in
x86_64)
    export WINEARCH=win64
    wine=/usr/lib/wine/wine64
    ;;
i686)
    export WINEARCH=win32
    [[ -x /usr/lib/wine/wine ]] || {
        echo "wine-run.sh: the 32-bit Wine loader is missing (Debian package wine32:i386)" >&2
        exit 1
    }
    wine=/usr/lib/wine/wine
    if ! i386_runs_natively; then
        wine="$prefix.loader/lib/wine/wine"
        # Made under the prefix's lock below when missing.
    fi
    ;;
*)
    echo "wine-run.sh: unknown architecture $arch" >&2
    exit 2
    ;;
esac

# Succeeds when it started the server, fails when one was running already.
start_server() {
    "$wineserver" "-p$persist" </dev/null >/dev/null 2>&1
}

# One try at making the prefix, each step within a time limit.
make_prefix() {
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
    start_server || true
    timeout 600 "$wine" wineboot -i </dev/null >/dev/null 2>&1 || return 1
    # A crash ends the program at once instead of waiting in the debugger.
    timeout 300 "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1 || return 1
    local fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp -f /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/tahoma*.ttf \
        /usr/share/wine/fonts/ms_sans_serif.ttf /usr/share/wine/fonts/sserife*.fon "$fonts/"
    # The registry reaches the disk when the server ends.
    timeout 300 "$wineserver" -w || return 1
    grep -q '"Debugger"=""' "$prefix/system.reg"
}

made_now=0
if [[ ! -f "$prefix/.pocherkon-ready" || ! -x "$wine" ]]; then
    mkdir -p "$(dirname "$prefix")"
    # Made once; a concurrent run waits here and then finds it ready.
    exec 9>"$prefix.lock"
    flock 9
    if [[ "$wine" == "$prefix.loader/"* ]]; then
        make_qemu_loader "$prefix.loader"
    fi
    if [[ ! -f "$prefix/.pocherkon-ready" ]]; then
        # A prefix left half made by an interrupted run is made anew; so is one
        # whose making hangs (under qemu a Wine process now and then dies
        # while the prefix is being made).
        made=0
        for attempt in 1 2 3; do
            if make_prefix; then
                made=1
                break
            fi
            echo "wine-run.sh: making the prefix in $prefix failed (attempt $attempt)" >&2
        done
        if ((!made)); then
            echo "wine-run.sh: the prefix in $prefix was not made completely" >&2
            exit 1
        fi
        touch "$prefix/.pocherkon-ready"
        made_now=1
    fi
    exec 9>&-
fi

# Preparing a prefix made earlier has nothing left to do: the next program
# starts the server and its services. Every build of the tests' tree
# prepares, and a server started then would outlive the build by the
# server's wait.
((!prepare || made_now)) || exit 0

# The first program after the server starts also starts Wine's services,
# which under qemu takes a minute or more, and which would hold the output
# of the program that started them open until the server ends: a test run
# later than the server's wait after the last one would last that long. So a
# server started here has its services started by a program of its own.
if start_server || ((prepare)); then
    timeout 600 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
((!prepare)) || exit 0
((gtest)) || exec "$wine" "$@"

# GoogleTest makes this file as its tests start and removes it once they
# have all run (Wine sees the Unix root as drive Z:). The program is waited
# for here, so a signal that ends this script is passed on to it.
marker_dir=$(mktemp -d "${TMPDIR:-/tmp}/wine-gtest.XXXXXX")
marker="$marker_dir/running"
TEST_PREMATURE_EXIT_FILE="Z:$marker" "$wine" "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null || true' TERM INT
while :; do
    status=0
    wait "$program" || status=$?
    # A signal ends the wait early: the program's own status comes later.
    kill -0 "$program" 2>/dev/null || break
done
trap - TERM INT
if [[ -e "$marker" ]]; then
    echo "wine-run.sh: $1 ended before its tests had all run (exit status $status)" >&2
    ((status)) || status=1
fi
rm -rf "$marker_dir"
exit "$status"
