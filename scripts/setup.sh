#!/usr/bin/env bash
# Installs the Debian packages of the chosen parts of scripts/packages.txt
# that are missing, then configures and builds the given CMake preset
# (default: "default"): everything, or only the targets named after it.
# Quick when all is in place.
#   setup.sh [--parts=PART[,PART...]] [PRESET [TARGET...]]
#   setup.sh --print-packages PART...
# Without --parts every part is installed and the tests and benchmarks are
# configured too; a choice without "test" configures the program alone,
# whose build needs none of the test packages.
set -euo pipefail
cd "$(dirname "$0")/.."

list=scripts/packages.txt

# Every part named in the list, in order.
all_parts() { sed -n 's/^\[\([a-z0-9-]*\)\][[:space:]]*$/\1/p' "$list"; }

# The packages of the given parts, each once, in the list's order.
packages_of() { # PART...
    local wanted=" $* "
    sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$list" |
        awk -v wanted="$wanted" '
            /^\[.*\]$/ { part = substr($0, 2, length($0) - 2); next }
            index(wanted, " " part " ") && !seen[$0]++ { print }'
}

check_parts() { # PART...
    local part known
    known=" $(all_parts | tr '\n' ' ') "
    for part in "$@"; do
        [[ "$known" == *" $part "* ]] && continue
        echo "setup: no part \"$part\" in $list; its parts: $(all_parts | tr '\n' ' ')" >&2
        exit 2
    done
}

if [[ "${1:-}" == --print-packages ]]; then
    shift
    (($#)) || { echo "usage: setup.sh --print-packages PART..." >&2; exit 2; }
    check_parts "$@"
    packages_of "$@"
    exit 0
fi

parts=()
if [[ "${1:-}" == --parts=* ]]; then
    IFS=, read -r -a parts <<<"${1#--parts=}"
    shift
    check_parts "${parts[@]}"
else
    mapfile -t parts < <(all_parts)
fi
preset="${1:-default}"
targets=("${@:2}")

sudo=()
((EUID == 0)) || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

mapfile -t wanted < <(packages_of "${parts[@]}")

# Packages of another architecture (wine32:i386) need it enabled first.
if printf '%s\n' "${wanted[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: enabling the i386 architecture"
    "${sudo[@]}" dpkg --add-architecture i386
fi

# What installed packages provide counts as installed: a Node.js from
# elsewhere provides npm and conflicts with Debian's.
provided=" $(dpkg-query -W -f='${db:Status-Status}\t${Provides}\n' 2>/dev/null |
    awk -F'\t' '$1 == "installed" && $2 != "" {
        n = split($2, names, /, */)
        for (i = 1; i <= n; i++) { sub(/ .*/, "", names[i]); sub(/:any$/, "", names[i]); print names[i] }
    }' | tr '\n' ' ') "
missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == installed || "$provided" == *" $pkg "* ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

configure=()
[[ " ${parts[*]} " == *" test "* ]] || configure=(-DPOCHERKON_PROGRAM_ONLY=ON)
cmake --preset "$preset" ${configure[@]+"${configure[@]}"} >/dev/null
cmake --build --preset "$preset" ${targets[@]+--target "${targets[@]}"}
