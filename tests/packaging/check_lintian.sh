#!/usr/bin/env bash
# Runs lintian on the Debian package in PACKAGES_DIR: any error or warning
# fails, and so does an override without a comment giving its reason.
# Usage: check_lintian.sh LINTIAN PACKAGES_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
lintian=$1
debs=("$2"/pocherkon_*.deb)
[[ -f "${debs[0]}" ]] || { echo "no package in $2" >&2; exit 1; }
# Status 2: a tag at the --fail-on levels was reported, counting the
# overridden ones --show-overrides lists; the lines tell which.
status=0
out=$("$lintian" --fail-on error,warning --show-overrides "${debs[0]}" 2>&1) || status=$?
sed 's/^/  /' <<<"$out"
if ((status != 0 && status != 2)); then
    echo "lintian failed (status $status)" >&2
    exit 1
fi
if grep -q '^[EW]: ' <<<"$out"; then
    echo "lintian reports errors or warnings" >&2
    exit 1
fi
# Each override's comment comes as N: lines right before its O: line.
previous=
while IFS= read -r line; do
    if [[ "$line" == O:* && "$previous" != N:* ]]; then
        echo "override without a reason: $line" >&2
        exit 1
    fi
    previous=$line
done <<<"$out"
echo "lintian: no error or warning in ${debs[0]##*/}"
