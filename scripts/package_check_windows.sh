#!/usr/bin/env bash
# Checks the Windows installer and portable archive that cpack made from a
# Windows build directory (the CTest fixture package.cpack, into
# BUILD_DIR/packages) as a user would meet them:
#   contents: the installer is a program of the build's architecture with
#      its own version information and carries the exe and the uninstaller
#      only; the archive holds the same exe and ПРОЧТИ.txt (UTF-8 with a
#      byte-order mark, CR LF, its name flagged as UTF-8);
#   install: under Wine, in a fresh prefix, on an X server of its own with a
#      window manager: the installer's first page shows (screenshot); a
#      silent install for the current user puts the program, the Start-menu
#      shortcut and the "Programs and Features" entry in place; the program
#      started from the shortcut shows its main window "Почеркон"
#      (screenshot) and ends when it is closed; the entry's
#      QuietUninstallString removes it all, and after the restart that
#      deletes the uninstaller's own temporary copy not a file, folder or
#      registry key is left; then the same for an installation for all users.
# Where 32-bit code runs only under qemu, installing, starting and
# uninstalling the i686 packages take over ten minutes: "install" is skipped
# there (status 77) and says so; the contents are checked all the same.
# Screenshots go to BUILD_DIR/screenshots/.
# Usage: scripts/package_check_windows.sh contents|install BUILD_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
root=$(realpath "$(dirname "$0")/..")
# shellcheck source=SCRIPTDIR/lib/xsession.sh
source "$root/scripts/lib/xsession.sh"

mode=${1:-}
[[ ("$mode" == contents || "$mode" == install) && $# == 2 ]] || {
    echo "usage: package_check_windows.sh contents|install BUILD_DIR" >&2
    exit 2
}
build=$(realpath "$2")
title="Почеркон"
wineserver=/usr/lib/wine/wineserver

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if ((failures)); then
        echo "=== windows $arch $mode: $failures check(s) failed" >&2
        exit 1
    fi
    echo "=== windows $arch $mode: all checks passed"
}

# Value of a variable in the build's CPackConfig.cmake.
cpack_var() {
    sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$build/CPackConfig.cmake"
}
[[ -f "$build/CPackConfig.cmake" ]] || { echo "$build is not a configured Windows build" >&2; exit 1; }
if [[ "$(cpack_var CPACK_POCHERKON_X64)" == 1 ]]; then
    arch=x86_64 machine=x86-64 pe="PE32+"
else
    arch=i686 machine="Intel 80386" pe="PE32"
fi
version=$(cpack_var CPACK_PACKAGE_VERSION)
vendor=$(cpack_var CPACK_PACKAGE_VENDOR)
file_name=$(cpack_var CPACK_PACKAGE_FILE_NAME)
setup=$build/packages/$file_name-setup.exe
zip=$build/packages/$file_name.zip
[[ -f "$setup" && -f "$zip" ]] || { echo "no $setup and $zip (made by: ctest -L package)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The version information as 7-Zip renders it; the text is UTF-16.
version_info() { # EXE DIR
    7zz x -y -tPE -o"$2" "$1" '.rsrc/version.txt' '.rsrc/*/version.txt' >/dev/null 2>&1 || true
    find "$2" -name version.txt -exec iconv -f UTF-16 -t UTF-8 {} \; 2>/dev/null | tr -d '\r' || true
}

# The exe as the archive carries it.
top=$(basename "$zip" .zip)
exe=$work/zip/$top/pocherkon.exe
7zz x -y -o"$work/zip" "$zip" >/dev/null || fail "7-Zip cannot unpack the archive"

check_contents() {
    local entries readme
    echo "  $(basename "$setup"): $(stat -c %s "$setup") bytes"
    echo "  $(basename "$zip"): $(stat -c %s "$zip") bytes"

    echo "=== windows $arch: the installer"
    local out=$work
    file -b "$setup" | grep -q "^$pe executable (GUI) $machine" ||
        fail "installer: $(file -b "$setup")"
    version_info "$setup" "$out/setup-rsrc" >"$out/setup-version.txt"
    local want
    for want in "FILEVERSION    ${version//./,}" "\"ProductName\", *\"$title\"" \
        "\"ProductVersion\", *\"$version\"" "\"CompanyName\", *\"$vendor\"" "\"FileDescription\", *\"Установка программы «$title»\""; do
        grep -qE "$want" "$out/setup-version.txt" || fail "installer version information lacks $want"
    done
    grep -E '"(ProductName|ProductVersion|CompanyName)"' "$out/setup-version.txt" | sed 's/^ */  /'
    # Its payload, apart from NSIS's own plug-ins.
    7zz x -y -o"$out/setup" "$setup" >/dev/null || fail "7-Zip cannot unpack the installer"
    # shellcheck disable=SC2016 # NSIS's own folder name
    entries=$(cd "$out/setup" && find . -type f ! -path './$PLUGINSDIR/*' | sort | tr '\n' ' ')
    [[ "$entries" == "./pocherkon.exe ./uninstall.exe " ]] || fail "installer payload: $entries"

    echo "=== windows $arch: the portable archive"
    entries=$(cd "$out/zip" && find . -mindepth 1 | sort | tr '\n' ' ')
    [[ "$entries" == "./$top ./$top/pocherkon.exe ./$top/ПРОЧТИ.txt " ]] || fail "archive holds: $entries"
    readme=$out/zip/$top/ПРОЧТИ.txt
    # Explorer reads a name as UTF-8 only with the entry's UTF-8 flag.
    # Read whole before it is searched: an early exit would break the pipe
    # under pipefail.
    listing=$(7zz l -slt "$zip")
    awk -v n="$top/ПРОЧТИ.txt" '$0 == "Path = " n { f = 1 } f && /^Characteristics/ { print; exit }' <<<"$listing" |
        grep -qw UTF8 || fail "the archive's ПРОЧТИ.txt entry lacks the UTF-8 name flag"
    if [[ -f "$exe" ]]; then
        file -b "$exe" | grep -q "^$pe executable (GUI) $machine" || fail "archive's exe: $(file -b "$exe")"
        cmp -s "$exe" "$out/setup/pocherkon.exe" || fail "installer and archive carry different exes"
        version_info "$exe" "$out/exe-rsrc" >"$out/exe-version.txt"
        grep -qE "\"ProductName\", *\"$title\(Rus\)\"" "$out/exe-version.txt" &&
            grep -q "FILEVERSION    ${version//./,}" "$out/exe-version.txt" ||
            fail "the packaged exe lacks its version information"
        echo "  pocherkon.exe: $(file -b "$exe" | cut -d, -f1), $(stat -c %s "$exe") bytes"
    fi
    if [[ -f "$readme" ]]; then
        [[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" == efbbbf ]] ||
            fail "ПРОЧТИ.txt does not start with the UTF-8 byte-order mark"
        iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "ПРОЧТИ.txt is not UTF-8"
        grep -q -e $'[^\r]$' -e '^$' "$readme" && fail "ПРОЧТИ.txt has lines not ended by CR LF"
        grep -q 'pocherkon\.exe' "$readme" || fail "ПРОЧТИ.txt does not name pocherkon.exe"
    fi
}

if [[ "$mode" == contents ]]; then
    check_contents
    finish
    exit 0
fi

# ---------------------------------------------------------------------------
# install

if [[ "$arch" == i686 ]] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "=== windows $arch: NOT RUN under Wine (32-bit Wine runs only under qemu here); contents checked only"
    exit 77
fi
# Wine takes the Windows locale from the Unix one.
grep -qix 'ru_RU.utf-\?8' <<<"$(locale -a)" || { fail "the ru_RU.UTF-8 locale is missing (Debian package locales-all)"; finish; }
shots=$build/screenshots
mkdir -p "$shots"
rm -f "$shots"/installer-first-page-"$arch".png "$shots"/program-from-shortcut-"$arch".png
packaged_exe=$exe

prefix=$work/prefix
export WINEPREFIX=$prefix
# A Russian-speaking user's Windows: Russian locale, OEM code page 866
# for console programs such as reg.exe.
export LC_ALL=ru_RU.UTF-8
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Pocherkon'

wr() { "$root/scripts/wine-run.sh" --arch="$arch" --prefix="$prefix" "$@"; }
# The server is stopped between the steps so that the registry files on
# disk are complete; the next run starts it again.
stop_wine() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
}
trap 'stop_wine; xs_stop; rm -rf "$work"' EXIT
# Windows programs running in the prefix, apart from Wine's own.
programs() {
    local d cmd
    for d in /proc/[0-9]*; do
        { tr '\0' '\n' <"$d/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" || continue
        cmd=$({ tr '\0' ' ' <"$d/cmdline"; } 2>/dev/null) || continue
        case $cmd in
        *:\\*) ;;
        *) continue ;;
        esac
        case ${cmd,,} in
        *'\windows\'*) continue ;;
        esac
        echo "${d#/proc/} $cmd"
    done
}
no_programs() { [[ -z "$(programs)" ]]; }
wait_programs_end() { xs_poll "$XS_LIMIT" no_programs; }
# One value of the uninstall entry, as reg.exe shows it.
reg_value() {
    sed -n "s/^    $1    REG_[A-Z_]*    //p" "$work/entry.txt" | tr -d '\r'
}
query_entry() { # ROOT
    wr reg query "$1\\$key" >"$work/entry.raw" 2>&1 || return 1
    iconv -f CP866 -t UTF-8 "$work/entry.raw" >"$work/entry.txt"
}
hex() { od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/ $//'; }
unix_path() { wr winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_var() { wr cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

# Files and registry, to compare after the uninstallation. Wine keeps
# time stamps in the registry files; they are left out.
snapshot() { # NAME
    stop_wine
    (cd "$prefix" && find drive_c | sort) >"$work/$1.files"
    for hive in user system; do
        grep '^\[' "$prefix/$hive.reg" | sed 's/\] [0-9]*$/]/' | sort >"$work/$1.$hive.keys"
        grep -v -e '^\[' -e '^#time=' "$prefix/$hive.reg" | sort -u >"$work/$1.$hive.values"
    done
}
# How the program's names appear in Wine's registry files: ASCII as is,
# other characters as \x escapes of their UTF-16 code.
reg_escaped=$(printf '%s' "$title" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx2 --endian=big |
    tr -s ' \n' ' ' | sed -e 's/^ //' -e 's/ $//' -e 's/ 0*/\\x/g' -e 's/^0*/\\x/')
leftovers_since() { # NAME
    local hive
    snapshot after
    if ! diff "$work/$1.files" "$work/after.files" >"$work/files.diff"; then
        fail "files left or changed after the uninstallation:"
        sed 's/^/  /' "$work/files.diff" >&2
    fi
    for hive in user system; do
        comm -13 "$work/$1.$hive.keys" "$work/after.$hive.keys" >"$work/keys.new"
        if [[ -s "$work/keys.new" ]]; then
            fail "registry keys left in $hive.reg:"
            sed 's/^/  /' "$work/keys.new" >&2
        fi
        comm -13 "$work/$1.$hive.values" "$work/after.$hive.values" |
            grep -i -F -e pocherkon -e "$reg_escaped" -e uninstall.exe -e '~nsu' >"$work/values.new" || true
        if [[ -s "$work/values.new" ]]; then
            fail "registry values naming the program left in $hive.reg:"
            sed 's/^/  /' "$work/values.new" >&2
        fi
    done
}
# Checks the installation found through the uninstall entry under ROOT.
check_installed() { # ROOT EXPECTED_FOLDER EXPECTED_SHORTCUT_FOLDER EXPECTED_WORKING_FOLDER
    local dir size listed
    if ! query_entry "$1"; then
        fail "no uninstall entry $1\\$key"
        cat "$work/entry.raw" >&2
        return 1
    fi
    sed 's/^/  /' "$work/entry.txt" | tr -d '\r' | sed '/^  $/d'
    dir=$(reg_value InstallLocation)
    [[ "$dir" == "$2" ]] || fail "installed into \"$dir\", expected \"$2\""
    [[ "$(reg_value DisplayName)" == "$title" ]] || fail "DisplayName \"$(reg_value DisplayName)\""
    [[ "$(reg_value DisplayVersion)" == "$version" ]] || fail "DisplayVersion \"$(reg_value DisplayVersion)\""
    [[ "$(reg_value Publisher)" == "$vendor" ]] || fail "Publisher \"$(reg_value Publisher)\""
    [[ "$(reg_value DisplayIcon)" == "$dir\\pocherkon.exe,0" ]] || fail "DisplayIcon \"$(reg_value DisplayIcon)\""
    [[ "$(reg_value UninstallString)" == "\"$dir\\uninstall.exe\"" ]] ||
        fail "UninstallString \"$(reg_value UninstallString)\""
    [[ "$(reg_value QuietUninstallString)" == "\"$dir\\uninstall.exe\" /S" ]] ||
        fail "QuietUninstallString \"$(reg_value QuietUninstallString)\""

    installed=$(unix_path "$dir")
    listed=$(cd "$installed" && find . -mindepth 1 | sort | tr '\n' ' ')
    [[ "$listed" == "./pocherkon.exe ./uninstall.exe " ]] || fail "the program's folder holds: $listed"
    cmp -s "$installed/pocherkon.exe" "$packaged_exe" ||
        fail "the installed pocherkon.exe differs from the archive's"
    # Size in KiB as "Programs and Features" shows it: the folder's files.
    size=$(($(cat "$installed"/* | wc -c) / 1024))
    [[ "$(($(reg_value EstimatedSize)))" == "$size" ]] ||
        fail "EstimatedSize $(($(reg_value EstimatedSize))) KiB, the folder holds $size KiB"

    shortcut=$(unix_path "$3\\$title.lnk")
    if [[ -f "$shortcut" ]]; then
        echo "  shortcut: $3\\$title.lnk"
        # The link holds its target's path in UTF-16.
        target=$(printf '%s' "$dir\\pocherkon.exe" | iconv -f UTF-8 -t UTF-16LE | hex)
        [[ "$(hex <"$shortcut")" == *"$target"* ]] ||
            fail "the shortcut does not point at $dir\\pocherkon.exe"
        # Started in the user's documents, so that reports are not saved
        # into the program's folder by default.
        workdir=$(printf '%s' "$4" | iconv -f UTF-8 -t UTF-16LE | hex)
        [[ "$(hex <"$shortcut")" == *"$workdir"* ]] || fail "the shortcut does not start in $4"
        echo "  starts in: $4"
    else
        fail "no Start-menu shortcut $3\\$title.lnk"
    fi
}
uninstall() { # ROOT
    local command exe args
    query_entry "$1" || { fail "no uninstall entry to uninstall with"; return 1; }
    command=$(reg_value QuietUninstallString)
    exe=${command#\"}
    exe=${exe%%\"*}
    read -ra args <<<"${command#"\"$exe\""}"
    # The uninstaller starts a copy of itself from %TEMP% and ends; the
    # copy does the work.
    wr "$(unix_path "$exe")" "${args[@]}" >"$work/uninstall.log" 2>&1 ||
        fail "the uninstaller ended with status $?"
    wait_programs_end || fail "the uninstaller still runs after $XS_LIMIT s: $(programs)"
    if query_entry "$1"; then fail "the uninstall entry is still there"; fi
    [[ ! -e "$installed" ]] || fail "the program's folder is still there: $(ls -A "$installed")"
    [[ ! -e "$shortcut" ]] || fail "the shortcut is still there"
    # Windows deletes that copy when it restarts; Wine's restart does the same.
    wr wineboot -r >/dev/null 2>&1 || fail "wineboot -r failed"
}

xs_start --wm

echo "=== windows $arch: fresh Wine prefix"
start=$SECONDS
if ! wr cmd /c exit >"$work/prefix.log" 2>&1; then
    if [[ "$arch" == i686 ]]; then
        line=$(head -1 "$work/prefix.log")
        echo "  32-bit Wine does not start on this machine${line:+: $line}"
        exit 77
    fi
    cat "$work/prefix.log" >&2
    exit 1
fi
local_appdata=$(win_var LOCALAPPDATA)
appdata=$(win_var APPDATA)
program_files=$(win_var ProgramFiles)
program_data=$(win_var ProgramData)
echo "  made in $((SECONDS - start)) s; LOCALAPPDATA=$local_appdata"
snapshot before

echo "=== windows $arch: the installer's first page"
wr "$setup" >"$work/setup-ui.log" 2>&1 &
setup_pid=$!
if window=$(xs_wait_window "$title"); then
    xs_screenshot root "$shots/installer-first-page-$arch.png"
    echo "  window \"$(xs_window_title "$window")\""
    echo "  screenshot: $shots/installer-first-page-$arch.png"
    # Cancelled as a user cancels it: Escape, then "Да" in the question
    # whether to leave, once that question shows.
    xdotool windowactivate --sync "$window" key Escape 2>/dev/null || true
    if question=$(xs_wait_other_window "$title" "$window"); then
        xdotool windowactivate --sync "$question" key Return 2>/dev/null || true
    else
        fail "no question whether to leave the installer"
    fi
    wait_programs_end || fail "the installer did not end when cancelled: $(programs)"
else
    fail "the installer showed no window"
fi
stop_wine
wait "$setup_pid" 2>/dev/null || true

echo "=== windows $arch: silent installation for the current user"
start=$SECONDS
if wr "$setup" /S >"$work/install.log" 2>&1; then
    wait_programs_end || fail "the installer still runs after $XS_LIMIT s"
    echo "  installed in $((SECONDS - start)) s"
    check_installed HKCU "$local_appdata\\Programs\\$title" "$appdata\\Microsoft\\Windows\\Start Menu\\Programs" \
        "$(win_var USERPROFILE)\\Documents" || true

    echo "=== windows $arch: the program started from its shortcut"
    wr start /unix "$shortcut" >"$work/start.log" 2>&1 || fail "start of the shortcut failed"
    if window=$(xs_wait_window "^$title\$"); then
        xs_screenshot root "$shots/program-from-shortcut-$arch.png"
        echo "  main window \"$(xs_window_title "$window")\""
        running=$(programs)
        grep -qiF "\\Programs\\$title\\pocherkon.exe" <<<"$running" ||
            fail "the window is not the installed program's: $running"
        echo "  screenshot: $shots/program-from-shortcut-$arch.png"
        # Closed as a user closes it.
        xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
        wait_programs_end || fail "the program did not end when its window was closed: $(programs)"
    else
        fail "no visible window named $title"
    fi
    stop_wine

    echo "=== windows $arch: silent uninstallation"
    uninstall HKCU && leftovers_since before
else
    fail "the silent installation ended with status $?"
    cat "$work/install.log" >&2
fi

echo "=== windows $arch: silent installation for all users"
if wr "$setup" /S /ALLUSERS >"$work/install-all.log" 2>&1; then
    wait_programs_end || fail "the installer still runs after $XS_LIMIT s"
    check_installed HKLM "$program_files\\$title" "$program_data\\Microsoft\\Windows\\Start Menu\\Programs" \
        "%USERPROFILE%\\Documents" || true
    echo "=== windows $arch: silent uninstallation for all users"
    uninstall HKLM && leftovers_since before
else
    fail "the silent installation for all users ended with status $?"
    cat "$work/install-all.log" >&2
fi
finish
