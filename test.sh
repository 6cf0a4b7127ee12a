#!/usr/bin/env bash
# Sets everything up, then builds and tests every preset: the Windows builds
# (x86_64 and i686) under Wine with their installer and archive, the normal
# build with its Debian package (installed, started, removed), the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the web
# page with the core compiled to WebAssembly, under Node and in headless
# browsers (Chromium, Firefox ESR, WebKit); last the
# release (scripts/release.sh): every package made from the trees just
# built and tested, into build/release/, checked against its SHA256SUMS.
#
#   ./test.sh               every preset, then the release
#   ./test.sh PRESET...     only these presets' builds and tests
#
# The builds run one after another; a preset's tests start once its build
# is done, while the next preset builds (the Windows tests mostly wait on
# Wine and the X server). One preset's tests run at a time. Each part's
# output goes to build/logs/ (win64-build.log, …) and is shown whole when
# the part ends, with its wall and processor time; a failed build stops the
# builds after it, a failed suite does not stop the others, and the status
# is 1 when anything failed.
set -euo pipefail
cd "$(dirname "$0")"

# Built in this order: the longest-waiting suite starts first. A preset
# added here needs configure, build and test presets of that name.
presets=(win64 default asan web win32)
release=1
if (($#)); then
    presets=("$@")
    release=0
fi

logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.times "$logs/results" "$logs/queue" "$logs/build-failed"
mkfifo "$logs/queue"

# Runs a part with its output in its log; the log is shown whole when the
# part ends, never in the middle of another's. Records the time and result.
# Its processor time is what the part's processes used, user and system.
part() { # NAME COMMAND...
    local name=$1 start=$SECONDS result=ok cpu log
    shift
    log=$logs/${name//: /-}
    echo "=== $name: started"
    (
        status=0
        "$@" || status=$?
        # Not in a pipe, whose own subshell times would count instead.
        times >"$log.times"
        exit $status
    ) >"$log.log" 2>&1 || result=FAILED
    # Its second line: the children's user and system time, as 1m2.345s.
    cpu=$(awk 'NR == 2 { gsub(/[ms]/, " "); printf "%.0f", $1 * 60 + $2 + $3 * 60 + $4 }' "$log.times")
    {
        flock 9
        cat "$log.log"
        echo "=== $name: $((SECONDS - start)) s, processor $cpu s, $result"
        printf '%-20s %6d s %6d s  %s\n' "$name" $((SECONDS - start)) "$cpu" "$result" >>"$logs/results"
    } 9>>"$logs/lock"
    [[ $result == ok ]]
}

# The test lane: each preset named on the queue, in turn; then the release,
# when everything before it passed (its packages come from these trees, so
# no suite may still be packing in them).
tests_lane() {
    local preset failed=0
    while read -r preset; do
        part "$preset: test" ctest --preset "$preset" || failed=1
    done <"$logs/queue"
    if ((release && !failed)) && [[ ! -e "$logs/build-failed" ]]; then
        part "release" scripts/release.sh || failed=1
    fi
    return $failed
}

part "packages" scripts/setup.sh --install-only

tests_lane &
tester=$!
exec 3>"$logs/queue"
for preset in "${presets[@]}"; do
    # Not the queue's write end: a build's Wine server and its services
    # outlive it by minutes, and the test lane would wait for them.
    if ! part "$preset: build" scripts/setup.sh "$preset" 3>&-; then
        touch "$logs/build-failed"
        break
    fi
    echo "$preset" >&3
done
exec 3>&-
status=0
wait "$tester" || status=1
[[ -e "$logs/build-failed" ]] && status=1
rm -f "$logs/queue" "$logs/build-failed"

# The Wine servers of the trees' prefixes wait minutes for another client;
# nothing of this run needs them now.
for prefix in build/*/wineprefix; do
    [[ -d "$prefix" ]] && WINEPREFIX=$(realpath "$prefix") /usr/lib/wine/wineserver -k 2>/dev/null || true
done

echo "=== parts: wall time, processor time (the tests overlap the next build)"
cat "$logs/results"
echo "=== all parts: $SECONDS s"
exit $status
