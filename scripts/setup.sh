#!/usr/bin/env bash
# Installs the Debian packages of the chosen parts of scripts/packages.txt
# that are missing, then configures and builds the given CMake preset
# (default: "default"): everything, or only the targets named after it.
# Quick when all is in place.
#   setup.sh [--parts=PART[,PART...]] [PRESET [TARGET...]]
#   setup.sh [--parts=PART[,PART...]] --install-only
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
install_only=0
if [[ "${1:-}" == --install-only ]]; then
    install_only=1
    shift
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

# One query for them all: each dpkg-query reads the whole package database.
# A package of another architecture is named with it (wine32:i386). What
# installed packages provide counts as installed too: a Node.js from
# elsewhere provides npm and conflicts with Debian's.
declare -A installed=()
while read -r name arch state; do
    [[ "$state" == installed ]] && installed[$name]=1 installed[$name:$arch]=1
done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)
while IFS=$'\t' read -r state provides; do
    [[ "$state" == installed && -n "$provides" ]] || continue
    IFS=, read -r -a names <<<"$provides"
    for name in "${names[@]}"; do
        name=${name# }
        name=${name%% *}
        installed[${name%:any}]=1
    done
done < <(dpkg-query -W -f='${db:Status-Status}\t${Provides}\n' 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
    [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    # dpkg unpacks without syncing every file to disk, which a fresh machine
    # installing hundreds of packages waits on; a crash in the middle only
    # leaves the packages to install again.
    "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi
((install_only)) && exit 0

configure=()
[[ " ${parts[*]} " == *" test "* ]] || configure=(-DPOCHERKON_PROGRAM_ONLY=ON)
cmake --preset "$preset" ${configure[@]+"${configure[@]}"} >/dev/null
cmake --build --preset "$preset" ${targets[@]+--target "${targets[@]}"}
