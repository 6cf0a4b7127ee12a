#!/usr/bin/env bash
# Installs the build into a scratch root (as the Debian package does, under
# /usr) and checks that exactly the program and its desktop integration land
# where desktop environments and software centres look for them.
# Usage: check_install_tree.sh BUILD_DIR APP_ID ICON_NAME APPSTREAM_OVERRIDES CONTACT_EMAIL
set -euo pipefail
export LC_ALL=C.UTF-8

build=$1 app_id=$2 icon=$3 overrides=$4 contact=$5
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

sizes=(32 48 64 128 256)
expected=(
    usr/bin/pocherkon
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$icon.svg"
    usr/share/doc/pocherkon/copyright
    usr/share/doc/pocherkon/changelog.gz
    usr/share/man/man1/pocherkon.1.gz
    usr/share/man/ru/man1/pocherkon.1.gz
    usr/share/lintian/overrides/pocherkon
)
for s in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${s}x${s}/apps/$icon.png")
done

failures=0
fail() {
    echo "$*" >&2
    failures=$((failures + 1))
}

# Nothing missing and nothing else (no libraries or headers of the build).
actual=$(cd "$root" && find . -type f -printf '%P\n' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
if [[ "$actual" != "$want" ]]; then
    fail "installed files differ from the expected list:"
    diff <(echo "$want") <(echo "$actual") >&2 || true
fi

[[ -x "$root/usr/bin/pocherkon" ]] || fail "usr/bin/pocherkon is not executable"

# Each hicolor size directory holds a picture of that size.
for s in "${sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${s}x${s}/apps/$icon.png"
    [[ -f "$png" ]] || continue
    file -b "$png" | grep -q "PNG image data, $s x $s," ||
        fail "${s}x${s}/apps/$icon.png is $(file -b "$png")"
done

# The desktop entry starts the installed program and names the installed icon.
desktop="$root/usr/share/applications/$app_id.desktop"
if [[ -f "$desktop" ]]; then
    grep -qx "Exec=pocherkon" "$desktop" || fail "desktop entry: Exec is not pocherkon"
    grep -qx "Icon=$icon" "$desktop" || fail "desktop entry: Icon is not $icon"
    desktop-file-validate "$desktop" || fail "desktop-file-validate failed on the installed entry"
fi

# The manual pages: compressed without the name and time of the plain file
# (the same bytes from every build), read by man without a complaint, and
# naming the options, the report file's encoding and where to write.
for page in usr/share/man/man1/pocherkon.1.gz usr/share/man/ru/man1/pocherkon.1.gz; do
    [[ -f "$root/$page" ]] || continue
    # Header: flags (byte 3) without FNAME, then a zero modification time.
    header=$(head -c 8 "$root/$page" | od -An -tx1 | tr -d ' \n')
    [[ "$header" == 1f8b08000000000* ]] || fail "$page: gzip header $header records a name or a time"
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/$page" 2>&1 >"$root/page.txt") ||
        fail "$page: man failed"
    [[ -z "$warnings" ]] || fail "$page: man warns: $warnings"
    for want in '--help' '--version' 'Windows-1251' 'CR LF' 'Диагноз.txt' "$contact"; do
        grep -qF -- "$want" "$root/page.txt" || fail "$page does not mention $want"
    done
    rm -f "$root/page.txt"
done

# AppStream's own check of an installed tree: metainfo, the desktop entry it
# launches, and the icons, as a software centre would collect them.
appstreamcli validate-tree --no-net --strict "--override=$overrides" "$root" || fail "appstreamcli validate-tree failed"

((failures == 0)) || exit 1
echo "install tree OK"
