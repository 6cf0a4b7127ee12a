#!/usr/bin/env bash
# Runs the Windows writer's full-drive test on a drive that is really full:
# a 64 KiB tmpfs given a free drive letter in the test's Wine prefix.
#   full_drive.sh PREFIX COMMAND... (the emulator and core_tests.exe)
# Mounting needs root; without it the test is skipped (77).
set -euo pipefail
prefix=$1
shift
if ((EUID != 0)); then
    echo "full_drive: needs root to mount a small file system"
    exit 77
fi
mnt=$(mktemp -d)
link=
cleanup() {
    [[ -n "$link" ]] && rm -f "$link"
    umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
    rmdir "$mnt" 2>/dev/null || true
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=64k,mode=0777 tmpfs "$mnt"; then
    echo "full_drive: cannot mount a tmpfs here"
    exit 77
fi
for letter in p q r s t u v w x y; do
    # ln -s fails if another run took the letter meanwhile: try the next.
    if ln -s "$mnt" "$prefix/dosdevices/$letter:" 2>/dev/null; then
        link="$prefix/dosdevices/$letter:"
        break
    fi
done
if [[ -z "$link" ]]; then
    echo "full_drive: no free drive letter in $prefix"
    exit 1
fi
# The test must have run, not been skipped or filtered away.
output=$(POCHERKON_FULL_DRIVE="$letter:" "$@" \
    --gtest_filter='FullDrive.KeepsTheOldFile' 2>&1) || status=$?
echo "$output"
[[ "${status:-0}" == 0 ]] || exit "$status"
grep -q '^\[  PASSED  \] 1 test' <<<"$output" && ! grep -q '^\[  SKIPPED \]' <<<"$output"
