#!/usr/bin/env bash
# Reads the built Windows program's headers with MinGW's objdump: a PE32+
# (x86_64) or PE32 (i686) executable for the GUI subsystem that imports only
# DLLs every Windows has, so it runs with nothing installed beside it; then
# checks the version resource linked into it.
# Usage: check_executable.sh OBJDUMP WINDRES EXE x86_64|i686 AUTHOR_NAME
set -euo pipefail
export LC_ALL=C.UTF-8

objdump=$1 windres=$2 exe=$3 arch=$4 author=$5
headers=$("$objdump" -p "$exe")
failures=0
fail() {
    echo "$exe: $*" >&2
    failures=$((failures + 1))
}

case "$arch" in
x86_64) magic='020b	(PE32+)' format=pei-x86-64 ;;
i686) magic='010b	(PE32)' format=pei-i386 ;;
*) fail "unknown architecture $arch" ;;
esac
grep -q "file format $format\$" <<<"$headers" || fail "not in the $format format"
grep -qF "Magic			$magic" <<<"$headers" || fail "optional header is not $magic"
grep -qF "Subsystem		00000002	(Windows GUI)" <<<"$headers" || fail "not a GUI program"

# System DLLs only: the C++ runtime, libgcc and winpthread are linked in.
mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
((${#dlls[@]})) || fail "no imports found"
for dll in "${dlls[@]}"; do
    case "${dll,,}" in
    kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | comctl32.dll | shell32.dll | \
        advapi32.dll | ole32.dll | oleaut32.dll | msvcrt.dll | shlwapi.dll | uxtheme.dll | \
        dwmapi.dll | shcore.dll | version.dll | imm32.dll | winmm.dll) ;;
    *) fail "imports $dll, which Windows does not ship" ;;
    esac
done
echo "imports: ${dlls[*]}"

"$(dirname "$0")/../packaging/check_version_resource.sh" "$windres" "$exe" "$author" ||
    failures=$((failures + 1))

((failures == 0)) || exit 1
echo "executable OK"
