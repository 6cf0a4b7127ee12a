#!/usr/bin/env bash
# Runs the built program with command lines that must be answered on the
# terminal, with no display to reach: a program that tried to open a window
# would fail to connect and end differently.
#   command_line.sh PROGRAM VERSION_LINE
set -uo pipefail
program=$1
version=$2
ulimit -c 0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

failures=0
# args (one string, split on spaces) | exit status | stdout (extended regex,
# whole text; "" = empty) | stderr likewise
cases=(
    "--help|0|^Использование: pocherkon \[ПАРАМЕТР\].*--version.*-platform.*@||"
    "-h|0|^Использование: pocherkon ||"
    "--version|0|^${version}\$||"
    "-platform offscreen --version|0|^${version}\$||"
    "--bogus|2||^Неизвестный параметр: «--bogus».Использование: pocherkon "
    "--help2|2||«--help2»"
    "report.txt|2||«report.txt»"
    "-platform|2||«-platform»"
    "--help|0|pocherkon --measure ФАЙЛ\.\.\..*--measure .*JSON||"
    "--measure|2||^Не указаны файлы для «--measure».Использование: pocherkon "
    "--measure --|2||^Не указаны файлы для «--measure»"
    "--measure a.png --fast|2||^Неизвестный параметр: «--fast».Использование: pocherkon .*--measure ФАЙЛ"
)
for entry in "${cases[@]}"; do
    # shellcheck disable=SC2034 # want_out and want_err are read through ${!want}
    IFS='|' read -r args want_status want_out want_err <<<"$entry"
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" $args >"$out" 2>"$err"
    status=$?
    ok=1
    [[ "$status" == "$want_status" ]] || ok=0
    for stream in out err; do
        want=want_$stream
        text=$(tr '\n' '\001' <"${!stream}" | sed 's/\x01$//')
        if [[ -z "${!want}" ]]; then
            [[ -z "$text" ]] || ok=0
        else
            # A newline is matched by any character in the patterns.
            grep -qE "${!want}" <<<"$(tr '\001' ' ' <<<"$text")" || ok=0
        fi
    done
    if ((ok)); then
        echo "ok: pocherkon $args -> $status, $(wc -l <"$out") line(s) out, $(wc -l <"$err") err"
    else
        echo "FAIL: pocherkon $args -> status $status (want $want_status)" >&2
        sed 's/^/  stdout: /' "$out" >&2
        sed 's/^/  stderr: /' "$err" >&2
        failures=$((failures + 1))
    fi
done

# --measure opens a file by its name's bytes, UTF-8 or not, and writes the
# name as valid UTF-8: what is not UTF-8 becomes U+FFFD. (A text file: the
# verdict shows that it was opened and read.)
dir=$(mktemp -d)
trap 'rm -f "$out" "$err"; rm -rf "$dir"' EXIT
name=$'\xcf\xee\xf7\xe5\xf0\xea.png' # "Почерк" in CP1251
echo "not a picture" >"$dir/$name"
absolute=$(realpath "$program")
(cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$absolute" --measure "$name") >"$out" 2>"$err"
status=$?
fffd=$'\xef\xbf\xbd'
want="{\"file\":\"$fffd$fffd$fffd$fffd$fffd$fffd.png\",\"ok\":false,\"error\":\"not_image\","
if ((status == 1)) && [[ "$(wc -l <"$out")" == 1 ]] && [[ "$(cat "$out")" == "$want"* ]] &&
    iconv -f UTF-8 -t UTF-8 "$out" >/dev/null 2>&1; then
    echo "ok: pocherkon --measure NON-UTF-8-NAME -> $status, $(cat "$out")"
else
    echo "FAIL: pocherkon --measure NON-UTF-8-NAME -> status $status (want 1)" >&2
    sed 's/^/  stdout: /' "$out" >&2
    sed 's/^/  stderr: /' "$err" >&2
    failures=$((failures + 1))
fi

# Qt's own options reach Qt: a platform that does not exist is Qt's error,
# not an unknown option of the program.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -platform no-such-platform >"$out" 2>"$err"
status=$?
if ((status != 0)) && grep -q 'platform plugin "no-such-platform"' "$err" && ! grep -q 'Неизвестный параметр' "$err"; then
    echo "ok: pocherkon -platform no-such-platform -> Qt's own error, status $status"
else
    echo "FAIL: -platform did not reach Qt (status $status)" >&2
    sed 's/^/  stderr: /' "$err" >&2
    failures=$((failures + 1))
fi
exit $((failures > 0))
