#!/usr/bin/env bash
# The program is one static executable: a GUI program that imports only
# DLLs every Windows system has, so nothing needs to lie beside it.
#   check_imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump="$1"
program="$2"
headers=$("$objdump" -p "$program")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || {
    echo "not a GUI program" >&2
    exit 1
}
system='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|msvcrt|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
while read -r dll; do
    if [[ ! "${dll,,}" =~ $system ]]; then
        echo "imports $dll, which is not part of Windows" >&2
        status=1
    fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
"$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: /imports /p'
exit $status
