#!/usr/bin/env bash
# Runs a program whose one use of the core is saving a new report, in an
# empty folder on drive C: (the prefix's own) and on drive Z: (the Unix
# root), and checks the file it leaves: the report in Windows-1251 with
# CR LF endings, and nothing else beside it.
#   first_save.sh WORK_DIR PREFIX RUNNER... PROGRAM
set -euo pipefail
work=$1 prefix=$2
shift 2
expected=$(mktemp)
trap 'rm -f "$expected"' EXIT
printf 'Почерк\r\nнажим\r\n' | iconv -f UTF-8 -t CP1251 >"$expected"
name=$(basename "${!#}" .exe)
for folder in "$prefix/drive_c/users/Public/$name" "$work/$name"; do
    rm -rf "$folder"
    mkdir -p "$folder"
    status=0
    (cd "$folder" && "$@") || status=$?
    if ((status != 0)); then
        echo "first_save: $name in $folder ended with status $status" >&2
        exit 1
    fi
    left=$(ls -A "$folder")
    if [[ "$left" != "Диагноз.txt" ]]; then
        echo "first_save: $name left in $folder: ${left:-nothing}" >&2
        exit 1
    fi
    cmp "$expected" "$folder/Диагноз.txt"
    rm -rf "$folder"
done
echo "$name saved a new report on C: and Z:"
