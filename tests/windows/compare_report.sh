#!/usr/bin/env bash
# Saves the same report with the Linux and the Windows build of the writer,
# each in a folder of its own, and compares the two files byte for byte.
# Usage: compare_report.sh WORK_DIR LINUX_TOOL WINDOWS_RUNNER... WINDOWS_TOOL
set -euo pipefail
work=$1 linux_tool=$2
shift 2
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
(cd "$work/linux" && "$linux_tool")
(cd "$work/windows" && "$@")
linux_file="$work/linux/Диагноз.txt" windows_file="$work/windows/Диагноз.txt"
ls -A "$work/windows"
cmp "$linux_file" "$windows_file"
# Not two empty files: a whole report in Windows-1251 with CR LF endings.
[[ $(wc -c <"$linux_file") -gt 2000 ]]
[[ $(head -c 2 "$linux_file" | od -An -tx1 | tr -d ' ') == c8f1 ]]
[[ $(tail -c 2 "$linux_file" | od -An -tx1 | tr -d ' ') == 0d0a ]]
echo "$(wc -c <"$linux_file") bytes alike"
