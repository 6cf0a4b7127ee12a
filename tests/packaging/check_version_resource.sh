#!/usr/bin/env bash
# Compiles the Windows resource script with the MinGW resource compiler, then
# reads the compiled resource back (windres decompiles it to .rc text) and
# checks the version information and the icon that Explorer would show.
# Given a built .exe instead, reads the resources linked into it.
# Usage: check_version_resource.sh WINDRES RC_FILE|EXE AUTHOR_NAME
set -euo pipefail
export LC_ALL=C.UTF-8

windres=$1 rc=$2 author=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The host's C preprocessor stands in for the MinGW one, which comes with the
# MinGW compiler rather than with binutils.
if [[ "$rc" == *.exe ]]; then
    "$windres" -i "$rc" -O rc -o "$work/decompiled.rc"
else
    "$windres" --preprocessor=cpp -O coff -i "$rc" -o "$work/pocherkon.res.o"
    "$windres" -i "$work/pocherkon.res.o" -O rc -o "$work/decompiled.rc"
fi

# windres writes non-ASCII strings as L"\xHHHH..."; turn them back into UTF-8.
decoded=()
while IFS= read -r line; do
    line=${line//L\"/\"}
    line=$(sed 's/\\x\([0-9a-fA-F]\{4\}\)/\\u\1/g' <<<"$line")
    decoded+=("$(printf '%b' "$line" | tr -d '\000' | sed 's/^[[:space:]]*//')")
done < <(grep -v '^[[:space:]]*0x' "$work/decompiled.rc")

failures=0
expect() {
    local want=$1 l
    for l in "${decoded[@]}"; do
        [[ "$l" == "$want" ]] && return 0
    done
    echo "missing in the compiled resource: $want" >&2
    failures=$((failures + 1))
}

expect 'FILEVERSION 1, 0, 0, 0'
expect 'PRODUCTVERSION 1, 0, 0, 0'
expect 'FILETYPE 0x1'
expect 'BLOCK "041904B0"'
expect 'VALUE "FileVersion", "1.0.0.0"'
expect 'VALUE "ProductVersion", "1.0.0.0"'
expect 'VALUE "ProductName", "Почеркон(Rus)"'
expect 'VALUE "Comments", "Инструмент для исследования почерка"'
expect 'VALUE "FileDescription", ""'
expect "VALUE \"CompanyName\", \"$author\""
expect "VALUE \"LegalCopyright\", \"$author\""
expect 'VALUE "Translation", 0x419, 1200'
expect '"IDI_ICON1" 14 /* RT_GROUP_ICON */'
# The 32x32 picture (width and height 32 = octal 040) is among the icon's images.
if ! grep -q '"\\040\\040\\000\\000", 1, 32,' "$work/decompiled.rc"; then
    echo "missing in the compiled resource: a 32x32 32-bit icon image" >&2
    failures=$((failures + 1))
fi

if ((failures)); then
    echo "--- decompiled resource (icon data left out):" >&2
    printf '%s\n' "${decoded[@]}" | grep -v '^"\\' >&2
    exit 1
fi
echo "version resource OK"
