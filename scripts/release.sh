#!/usr/bin/env bash
# Builds a release: the Debian package (preset default), the installer
# and portable archive for x86_64 (win64) and i686 (win32), and the web
# page's archive (web), collected in
# build/release/ with their checksums in SHA256SUMS (`sha256sum -c` format),
# which is then checked against the files.
#
#   scripts/release.sh            build the release of the checked-out commit
#   scripts/release.sh --verify   then build the same commit again from a
#                                 fresh clone in another folder, with the
#                                 compiler cache off, and compare every
#                                 artefact byte for byte (a table; status 1
#                                 when any differs)
#
# Each package comes from the preset's own tree, build/PRESET, brought up to
# date: where ./test.sh has just built and tested it, only cpack runs. A
# preset without a tree, or whose tree holds the program alone (./run.sh),
# gets or keeps one without tests and benchmarks (the next
# scripts/setup.sh PRESET adds them). A tree built
# through a compiler cache is left alone: build/release-PRESET is built
# from scratch without it instead. --verify proves that a tree with the
# tests gives the same bytes as one without.
#
# Everything built records the last commit's time (SOURCE_DATE_EPOCH, unless
# set in the environment) and no path of the folders it was built in, so the
# same commit gives the same bytes wherever and whenever it is built. The
# tools come from scripts/packages.txt (scripts/setup.sh installs them).
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
root=$PWD

verify=0
case "${1:-}" in
"") ;;
--verify) verify=1 ;;
*)
    sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0" >&2
    exit 2
    ;;
esac

presets=(default win64 win32 web)
out=build/release
# ccache's base_dir makes it hand the compiler relative paths, which the
# folder maps do not catch: debug information would then name files as
# "../../core/…" here and "./core/…" in a build without ccache.
export CCACHE_BASEDIR=

step() {
    local name=$1 start=$SECONDS
    shift
    echo "=== release: $name"
    "$@"
    echo "=== release: $name: $((SECONDS - start)) s"
}

# The compiler launcher a tree was configured with, if any.
launcher_of() { # DIR
    sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null
}

build_preset() { # PRESET
    local dir=build/$1 configure=() clean=()
    if [[ -n "$(launcher_of "$dir")" ]]; then
        echo "  $dir is built through $(launcher_of "$dir"): building build/release-$1 from scratch without it"
        dir=build/release-$1
        configure=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DPOCHERKON_PROGRAM_ONLY=ON)
        clean=(--clean-first)
    elif ! grep -qx 'POCHERKON_TREE_HAS_TESTS:INTERNAL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
        # No tree, or one with the program alone (./run.sh's): so it stays.
        configure=(-DPOCHERKON_PROGRAM_ONLY=ON)
    fi
    mkdir -p "$dir"
    cmake --preset "$1" -B "$dir" ${configure[@]+"${configure[@]}"} >"$dir/release-configure.log" 2>&1 ||
        { cat "$dir/release-configure.log" >&2; return 1; }
    grep 'SOURCE_DATE_EPOCH' "$dir/release-configure.log" | sed 's/^-- /  /'
    cmake --build "$dir" ${clean[@]+"${clean[@]}"}
    rm -rf "$dir/release-packages"
    if [[ "$1" == web ]]; then
        # Packed by a target of its own (packaging/web/), in a fixed order.
        cmake --build "$dir" --target web_archive
        mkdir -p "$dir/release-packages"
        cp -p "$dir"/packages/*.zip "$dir/release-packages/"
    else
        (cd "$dir" && cpack --config CPackConfig.cmake -B "$root/$dir/release-packages" >release-cpack.log 2>&1) ||
            { cat "$dir/release-cpack.log" >&2; return 1; }
    fi
    find "$dir/release-packages" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.exe' -o -name '*.zip' \) \
        -exec cp -p {} "$out/" \;
    echo "$1 $dir" >>"$trees"
}

if [[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
    echo "release: uncommitted changes in the working tree: the packages will not match the commit" >&2
fi
mkdir -p build
rm -rf "$out"
mkdir -p "$out"
# Which tree each preset's packages came from: PRESET DIR.
trees=build/release-trees
: >"$trees"
for preset in "${presets[@]}"; do
    step "$preset" build_preset "$preset"
done

# Exactly one of each artefact, then their checksums, checked as a user
# checks a download.
version=$(find "$out" -maxdepth 1 -name "pocherkon_*_amd64.deb" -printf "%f\n" | sed -n "s/^pocherkon_\(.*\)_amd64\.deb$/\1/p")
expected=("pocherkon_${version}_amd64.deb")
for arch in win64 win32; do
    expected+=("pocherkon-$version-$arch-setup.exe" "pocherkon-$version-$arch.zip")
done
expected+=("pocherkon-$version-web.zip")
actual=$(find "$out" -mindepth 1 -maxdepth 1 -printf "%f\n" | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
if [[ -z "$version" || "$actual" != "$want" ]]; then
    echo "release: build/release holds:" >&2
    diff <(echo "$want") <(echo "$actual") >&2 || true
    exit 1
fi
(cd "$out" && sha256sum -- "${expected[@]}" >SHA256SUMS && sha256sum -c SHA256SUMS)
echo "=== release: $root/$out ($(git rev-parse --short HEAD 2>/dev/null || echo 'no git'))"
cat "$out/SHA256SUMS"

((verify)) || exit 0

# The same commit from a fresh clone elsewhere, compiled afresh.
commit=$(git rev-parse HEAD)
other=$(mktemp -d "${TMPDIR:-/tmp}/pocherkon-verify.XXXXXX")
echo "=== release: building $commit again in $other/src"
git clone -q --no-local "$root" "$other/src"
git -C "$other/src" checkout -q --detach "$commit"
CCACHE_DISABLE=1 "$other/src/scripts/release.sh"

# Packages, and the programs inside them as the linker wrote them, here
# and in the clone (whose trees hold the program alone).
tree_of() { # ROOT PRESET
    sed -n "s/^$2 //p" "$1/$trees"
}
declare -A program=([default]=pocherkon [win64]=win32/pocherkon.exe [win32]=win32/pocherkon.exe
    [web]=site/pocherkon.wasm)
pairs=()
for file in "${expected[@]}"; do
    pairs+=("$out/$file" "$out/$file")
done
for preset in "${presets[@]}"; do
    pairs+=("$(tree_of "$root" "$preset")/${program[$preset]}"
        "$(tree_of "$other/src" "$preset")/${program[$preset]}")
done
differ=0
printf '%-45s %-16s %-16s %s\n' artefact here clone same
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    a=$(sha256sum <"$root/${pairs[i]}" | cut -c1-64)
    b=$(sha256sum <"$other/src/${pairs[i + 1]}" | cut -c1-64)
    same=yes
    [[ "$a" == "$b" ]] || { same=NO; differ=1; }
    printf '%-45s %-16s %-16s %s\n' "${pairs[i]#build/}" "${a:0:16}" "${b:0:16}" "$same"
done
if ((differ)); then
    echo "release: the builds differ; both are kept: $root/build and $other/src/build" >&2
    exit 1
fi
rm -rf "$other"
echo "=== release: both builds of $commit are identical"
