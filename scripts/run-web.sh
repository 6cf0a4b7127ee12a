#!/usr/bin/env bash
# ./run.sh --web: sets up what the web page needs, builds it into
# build/web/site and serves it on 127.0.0.1 with Python's static server.
# With a display it opens the page in the user's browser and serves it
# until Enter or Ctrl+C; without one it saves a screenshot of the page from
# headless Chromium to build/screenshots/web-run.png. Either way the server
# and the browser it started are stopped and it exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --parts=web web web_site
site="$PWD/build/web/site"

work=$(mktemp -d)
server=''
cleanup() {
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

# Port 0: the system picks a free one, which the server then names.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
server=$!
port=''
for ((i = 0; i < 600; i++)); do
    port=$(sed -n 's/^Serving HTTP on [0-9.]* port \([0-9]*\).*/\1/p' "$work/server.log")
    [[ -n "$port" ]] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$port" ]]; then
    echo "run: the static server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
fi
url="http://127.0.0.1:$port/"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run: Почеркон at $url"
    xdg-open "$url" >/dev/null 2>&1 || echo "run: open $url in a browser"
    read -r -p "run: press Enter to stop the server " _ || true
    exit 0
fi

echo "run: no display; a screenshot from headless Chromium"
mkdir -p build/screenshots
shot="$PWD/build/screenshots/web-run.png"
rm -f "$shot"
sandbox=()
((EUID == 0)) && sandbox=(--no-sandbox)
chromium --headless ${sandbox[@]+"${sandbox[@]}"} --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --lang=ru-RU --window-size=1280,800 \
    --screenshot="$shot" "$url" >"$work/chromium.log" 2>&1 || true
if [[ ! -s "$shot" ]]; then
    echo "run: no screenshot:" >&2
    cat "$work/chromium.log" >&2
    exit 1
fi
echo "run: saved $shot"
