#!/usr/bin/env bash
# Checks the Debian package made from a build directory (by the CTest
# fixture package.cpack_deb, into BUILD_DIR/packages) as a user would meet it:
#   1. every shared library the program links is declared in Depends, and
#      every library it pulls in comes with the declared packages;
#   2. the package installs (apt-get, as root or through sudo);
#   3. the installed /usr/bin/pocherkon starts under Xvfb and shows its main
#      window "Почеркон" (screenshot: BUILD_DIR/screenshots/package-main-window.png);
#   4. every file the running program has mapped (libraries, Qt plugins, Qt's
#      translation, fonts) belongs to a package the declared dependencies
#      bring in, and each runtime-only dependency is really used.
# The package is removed again at the end, also after a failure. Without
# root, or sudo that asks no password, the check is skipped (status 77).
# Usage: scripts/package_check.sh [BUILD_DIR]      (default: build/default)
set -euo pipefail
export LC_ALL=C.UTF-8
# shellcheck source=SCRIPTDIR/lib/xsession.sh
source "$(dirname "$0")/lib/xsession.sh"

build=$(realpath "${1:-$(dirname "$0")/../build/default}")
# Loaded at run time rather than linked, so dpkg-shlibdeps cannot see them.
runtime_only=(qt6-translations-l10n fonts-liberation)
# Qt's X11 plugin opens libXcursor (which brings libXrender) by itself when it
# is there, for themed cursors, and uses the core X cursors when it is not.
optional=(libxcursor1 libxrender1)

sudo=()
if ((EUID != 0)); then
    sudo -n true 2>/dev/null || { echo "package_check: installing needs root or sudo without a password"; exit 77; }
    sudo=(sudo -n)
fi
# Another user of the package database (on a shared machine) is waited for.
apt=(apt-get -o DPkg::Lock::Timeout=600)
work=$(mktemp -d)
installed=0
pid=
cleanup() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    xs_stop
    if ((installed)); then
        echo "=== package: removing pocherkon"
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove -y -q pocherkon >/dev/null ||
            echo "package_check: could not remove pocherkon" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Owning package of each given file, as "path package" lines; "path -" when
# no package owns it. dpkg knows some files by their /lib path and others by
# /usr/lib, so both spellings are asked for.
owners() {
    local p q
    local -A owner=()
    local -a ask=()
    for p in "$@"; do
        ask+=("$p")
        case $p in
        /usr/lib/* | /usr/bin/* | /usr/sbin/*) ask+=("${p#/usr}") ;;
        esac
    done
    while IFS= read -r line; do
        [[ "$line" == *": /"* ]] || continue
        [[ "$line" == diversion* ]] && continue
        pkgs=${line%%: /*}
        q=$(realpath -m "/${line#*: /}")
        owner[$q]=${pkgs%%,*}
        owner[$q]=${owner[$q]%%:*}
    done < <(dpkg-query -S "${ask[@]}" 2>/dev/null || true)
    for p in "$@"; do
        echo "$p ${owner[$p]:--}"
    done
}

[[ -x "$build/pocherkon" ]] || { echo "package_check: $build/pocherkon not built" >&2; exit 1; }
debs=("$build"/packages/pocherkon_*.deb)
deb=${debs[0]}
[[ -f "$deb" ]] || { echo "package_check: no package in $build/packages (made by: ctest -L package)" >&2; exit 1; }
dpkg-deb -I "$deb"

# Declared dependencies: every alternative of every entry, without versions.
mapfile -t declared < <(dpkg-deb -f "$deb" Depends | tr ',|' '\n' |
    sed -e 's/(.*)//' -e 's/:any//' -e 's/[[:space:]]//g' | sed '/^$/d' | sort -u)
# What those bring in on a fresh system: apt takes the first alternative of
# each dependency (the first provider of a virtual package), so only that one
# counts. The essential packages every Debian system has are added.
first_choices() {
    apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "$@" 2>/dev/null | awk '
        /^[^ ]/ { fresh = 1; want_provider = 0; next }
        /^    / { if (want_provider) { print $1; want_provider = 0 } next }
        /^ [ |](Pre)?Depends: / {
            name = $2
            if (fresh) {
                if (name ~ /^</) want_provider = 1; else print name
            }
            fresh = ($0 !~ /^ \|/)
        }' | sed 's/:any$//'
}
declare -A seen=()
frontier=()
for pkg in "${declared[@]}"; do
    seen[$pkg]=1
    frontier+=("$pkg")
done
while ((${#frontier[@]})); do
    next=()
    while read -r pkg; do
        [[ -n "${seen[$pkg]:-}" ]] && continue
        seen[$pkg]=1
        next+=("$pkg")
    done < <(first_choices "${frontier[@]}")
    frontier=("${next[@]}")
done
mapfile -t closure < <({
    printf '%s\n' "${!seen[@]}"
    dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }'
} | sort -u)
echo "  Depends brings in ${#closure[@]} packages (essential ones included)"
in_list() {
    local want=$1 x
    shift
    for x in "$@"; do [[ "$x" == "$want" ]] && return 0; done
    return 1
}

echo "=== package: linked libraries of the built program"
for pkg in "${runtime_only[@]}"; do
    in_list "$pkg" "${declared[@]}" || fail "Depends lacks $pkg"
done
mapfile -t needed < <(objdump -p "$build/pocherkon" | awk '$1 == "NEEDED" { print $2 }')
mapfile -t resolved < <(ldd "$build/pocherkon" | awk '$3 ~ /^\// { print $1, $3 }')
direct=()
all=()
for entry in "${resolved[@]}"; do
    soname=${entry%% *}
    path=$(realpath "${entry#* }")
    all+=("$path")
    in_list "$soname" "${needed[@]}" && direct+=("$path")
done
while read -r path pkg; do
    if [[ "$pkg" == - ]]; then
        fail "no package owns $path"
    elif in_list "$path" "${direct[@]}"; then
        in_list "$pkg" "${declared[@]}" || fail "$path (linked directly) is from $pkg, not in Depends"
        echo "  $pkg: $path"
    else
        in_list "$pkg" "${closure[@]}" || fail "$path is from $pkg, which Depends does not bring in"
    fi
done < <(owners "${all[@]}")

echo "=== package: installing $(basename "$deb")"
export DEBIAN_FRONTEND=noninteractive
installed=1
if ! "${sudo[@]}" "${apt[@]}" install -y -q --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1; then
    # A fresh machine may not have package lists yet.
    "${sudo[@]}" "${apt[@]}" update -q >/dev/null
    "${sudo[@]}" "${apt[@]}" install -y -q --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; exit 1; }
fi
dpkg -L pocherkon | grep -E '^/usr/(bin|share/(applications|metainfo|icons/hicolor/[^/]+/apps))/[^/]+$'

echo "=== package: starting /usr/bin/pocherkon under Xvfb"
# A private home keeps caches and settings of this run out of the user's.
mkdir -p "$work/home"
mkdir -m 700 "$work/run"
shot=$build/screenshots/package-main-window.png
rm -f "$shot"
xs_start --size 1280x1024
HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb /usr/bin/pocherkon >"$work/app.log" 2>&1 &
pid=$!
if window=$(xs_wait_window '^Почеркон$'); then
    # Once it has drawn itself the program must still be running; what it
    # has mapped by then is what a user's start needs.
    xs_screenshot "$window" "$shot" || fail "no screenshot of the main window"
    if kill -0 "$pid" 2>/dev/null; then
        awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u >"$work/maps"
        echo "  main window shown: \"$(xs_window_title "$window")\"; screenshot: $shot"
        # Desktops on X11 tie the window to its menu entry (name, icon)
        # through the WM_CLASS instance name.
        desktop=$(dpkg -L pocherkon | grep -m1 '^/usr/share/applications/.*\.desktop$')
        wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)".*/\1/p')
        startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
        if [[ -n "$wm_class" && "$wm_class" == "$startup_class" ]]; then
            echo "  WM_CLASS instance \"$wm_class\" = StartupWMClass of $desktop"
        else
            fail "window WM_CLASS instance \"$wm_class\" differs from StartupWMClass \"$startup_class\" of $desktop"
        fi
    else
        fail "the program ended right after showing its window"
    fi
else
    fail "no visible window named Почеркон"
fi
if [[ ! -s "$work/maps" ]]; then
    sed 's/^/  program: /' "$work/app.log" >&2 || true
fi
# Ended as there is no window manager to close it politely.
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
xs_stop

if [[ -s "$work/maps" ]]; then
    echo "=== package: files the running program uses"
    mapfile -t mapped < <(grep -v -e '^/dev/' -e '^/memfd:' -e '^/tmp/' -e '^/proc/' \
        -e ' (deleted)$' "$work/maps" | xargs -r realpath -e 2>/dev/null | sort -u)
    used=()
    while read -r path pkg; do
        case $pkg in
        -) [[ "$path" == /var/cache/* || "$path" == /usr/lib/locale/* || "$path" == "$work"/* ]] ||
            fail "no package owns $path" ;;
        pocherkon) ;;
        *)
            in_list "$pkg" "${used[@]}" || used+=("$pkg")
            in_list "$pkg" "${closure[@]}" "${optional[@]}" ||
                fail "$path is from $pkg, which Depends does not bring in"
            ;;
        esac
    done < <(owners "${mapped[@]}")
    echo "  ${#mapped[@]} files from ${#used[@]} packages: $(printf '%s\n' "${used[@]}" | sort | tr '\n' ' ')"
    for pkg in "${runtime_only[@]}"; do
        in_list "$pkg" "${used[@]}" || fail "declared $pkg, but the running program used none of its files"
    done
fi

if ((failures)); then
    echo "=== package: $failures check(s) failed" >&2
    exit 1
fi
echo "=== package: all checks passed"
