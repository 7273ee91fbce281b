#!/usr/bin/env bash
# Whole-process figures for the Servers tab with 1,000 community proxies, in a private X
# display, home folder and catalogue: memory (RSS), idle CPU with the list shown and with
# the window unmapped, and the frame intervals while the community list is wheel-scrolled
# from its first page to its end (50 pages merged on the way).
# Needs Xvfb and xdotool (apt-get install xvfb xdotool). Usage: scripts/measure-ui.sh [build]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
PORT=$(grep -oP 'devPort = \K[0-9]+' "$BUILD/generated/build_settings.h")
WORK=$(mktemp -d)
DISPLAY_NO=90
while [ -e /tmp/.X$DISPLAY_NO-lock ]; do DISPLAY_NO=$((DISPLAY_NO + 1)); done
export DISPLAY=:$DISPLAY_NO HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/config \
  XDG_CACHE_HOME=$WORK/home/cache XDG_DATA_HOME=$WORK/home/data OMBREL_SECRET_STORE=file
mkdir -p "$XDG_CONFIG_HOME/ombrel"
echo '{"ombrel_onboarding_done":{"t":"b","v":true}}' >"$XDG_CONFIG_HOME/ombrel/preferences.json"

PIDS=()
cleanup() { kill "${PIDS[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1280x1000x24 >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
"$BUILD/bin/ombrel-catalogue" --port "$PORT" --seed large --encrypt --db "$WORK/catalogue.sqlite" \
  >"$WORK/service.log" 2>&1 &
PIDS+=($!)
sleep 1

# A first start registers the installation; the measured one is a later start, which also
# loads the promotions, news and update notice.
"$BUILD/bin/ombrel" >/dev/null 2>&1 &
APP=$!
sleep 12
kill $APP; wait $APP 2>/dev/null || true
QSG_RENDER_TIMING=1 "$BUILD/bin/ombrel" >"$WORK/app.log" 2>&1 &
APP=$!
PIDS+=($APP)
sleep 12
WINDOW=$(xdotool search --pid $APP --name '^Ombrel$' | head -1)

rss() { awk '/VmRSS/ {printf "%.0f MB", $2 / 1024}' /proc/$APP/status; }
cpu_percent() { # over 10 s, of one core
  local t1 t2
  t1=$(awk '{print $14 + $15}' /proc/$APP/stat)
  sleep 10
  t2=$(awk '{print $14 + $15}' /proc/$APP/stat)
  echo $(((t2 - t1) * 100 / $(getconf CLK_TCK) / 10))
}
proxy_pages() { grep -c 'POST /api/proxies 200' "$WORK/service.log" || true; }

echo "after start (My Proxy list): RSS $(rss)"
xdotool mousemove --window "$WINDOW" 306 112 click 1 # the Community segment
sleep 3
xdotool mousemove --window "$WINDOW" 210 500
# Page 1 is in; the other 49 arrive as the list nears its end. Short bursts keep the idle
# tail after the last page (frames of the slow pulse only) out of the figures.
BASE=$(($(proxy_pages) - 1))
FROM=$(wc -l <"$WORK/app.log")
for _ in $(seq 1 400); do
  [ $(($(proxy_pages) - BASE)) -ge 50 ] && break
  xdotool click --repeat 40 --delay 16 5
done
xdotool click --repeat 40 --delay 16 5
TO=$(wc -l <"$WORK/app.log")
echo "community pages loaded: $(($(proxy_pages) - BASE)) of 50 (20 proxies each)"
sed -n "${FROM},${TO}p" "$WORK/app.log" |
  grep -oP 'render thread[^]]*\] syncAndRender: start, elapsed since last call: \K[0-9]+' |
  sort -n | awk '{ v[NR] = $1 } $1 > 33 { slow++ } $1 > 50 { stall++ }
    END { printf "frames while scrolling: %d, interval median %d ms, p90 %d ms, p99 %d ms, over 33 ms: %d, over 50 ms: %d\n",
          NR, v[int(NR * 0.5)], v[int(NR * 0.9)], v[int(NR * 0.99)], slow, stall }'
sleep 15
echo "idle at the end of the list: RSS $(rss), CPU $(cpu_percent)% of one core"
xdotool windowunmap "$WINDOW"
sleep 2
echo "idle with the window unmapped: CPU $(cpu_percent)% of one core"
grep VmHWM /proc/$APP/status | awk '{printf "peak RSS: %.0f MB\n", $2 / 1024}'
