#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds
# the given CMake preset (default: "default"): everything, or only the
# targets named after the preset. Quick when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
targets=("${@:2}")

sudo=()
((EUID == 0)) || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Packages of another architecture (wine32:i386) need it enabled first.
if grep -q ':i386' scripts/packages.txt && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: enabling the i386 architecture"
    "${sudo[@]}" dpkg --add-architecture i386
fi

mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" ${targets[@]+--target "${targets[@]}"}
