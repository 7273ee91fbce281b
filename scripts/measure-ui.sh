#!/usr/bin/env bash
# Whole-process figures of Ombrel beside a bare Qt Quick window (bench/bare_window, a plain
# list of 1,000 text rows; once on Qt's default renderer and once, "bare, sw", on the
# software renderer), in one run, in a private X display, home folder and catalogue:
# memory (RSS), idle CPU with the list shown and with the window unmapped, and the frame
# intervals while the list is wheel-scrolled from its first row to its end. Ombrel shows
# the Servers tab's community list with 1,000 proxies (50 pages merged on the way).
# All three run at once for the idle figures, so all see the same machine load.
#
# Needs Xvfb and xdotool (apt-get install xvfb xdotool).
# Usage: scripts/measure-ui.sh [build] [port]
#   port: where this run's catalogue service listens (default: the built-in one). Where the
#   system allows it the run has its own network namespace, so a `make run` beside it keeps
#   its service and this run never reaches it.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
DEV_PORT=$(grep -oP 'devPort = \K[0-9]+' "$BUILD/generated/build_settings.h")
PORT=${2:-$DEV_PORT}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
for exe in bin/ombrel bin/ombrel-catalogue bench/bare_window; do
  [ -x "$BUILD/$exe" ] || { echo "missing $BUILD/$exe (build ombrel, ombrel-catalogue, bare_window)" >&2; exit 1; }
done

if [ -z "${MEASURE_UI_ISOLATED:-}" ]; then
  export MEASURE_UI_ISOLATED=1
  args=(-n)
  [ "$(id -u)" -eq 0 ] || args=(-r -n)
  if unshare "${args[@]}" true 2>/dev/null; then
    exec unshare "${args[@]}" bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$BUILD" "$PORT"
  fi
  echo "note: no private network namespace; the built-in catalogue addresses are those of this machine" >&2
fi

if (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; then
  echo "port $PORT is in use; name another: scripts/measure-ui.sh $BUILD <port>" >&2
  exit 1
fi

WORK=$(mktemp -d)
DISPLAY_NO=90
while [ -e /tmp/.X$DISPLAY_NO-lock ]; do DISPLAY_NO=$((DISPLAY_NO + 1)); done
export DISPLAY=:$DISPLAY_NO HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/config \
  XDG_CACHE_HOME=$WORK/home/cache XDG_DATA_HOME=$WORK/home/data OMBREL_SECRET_STORE=file
mkdir -p "$XDG_CONFIG_HOME/ombrel"
PREFS='"ombrel_onboarding_done":{"t":"b","v":true}'
# Off the built-in port the app finds this run's service as the server it used last time.
[ "$PORT" = "$DEV_PORT" ] || PREFS="$PREFS,\"domain\":{\"t\":\"s\",\"v\":\"http://127.0.0.1:$PORT/\"}"
echo "{$PREFS}" >"$XDG_CONFIG_HOME/ombrel/preferences.json"

PIDS=()
cleanup() { kill "${PIDS[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1280x1000x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
# No update notice: its banner would move the controls the clicks below aim at.
"$BUILD/bin/ombrel-catalogue" --port "$PORT" --seed large --update none --encrypt --db "$WORK/catalogue.sqlite" \
  >"$WORK/service.log" 2>&1 &
PIDS+=($!)
sleep 1

# Every frame with the time it was swapped, whatever render loop the program runs.
export QSG_RENDER_TIMING=1 QT_LOGGING_RULES='qt.scenegraph.time.renderloop=true' \
  QT_MESSAGE_PATTERN='%{time process} %{message}'

rss() { awk '/VmRSS/ {printf "%.0f", $2 / 1024}' /proc/"$1"/status; }
peak() { awk '/VmHWM/ {printf "%.0f", $2 / 1024}' /proc/"$1"/status; }
ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }
proxy_pages() { grep -c 'POST /api/proxies 200' "$WORK/service.log" || true; }
# Frame intervals (ms) in lines FROM… of a log: median, p90, p99, and how many were slow.
frame_times() {
  sed -n "$2,\$p" "$1" | grep -i 'frame rendered' | awk '{print $1 * 1000}' |
    awk 'NR > 1 { print $1 - last } { last = $1 }' | sort -n |
    awk '{ v[NR] = $1 } $1 > 33 { slow++ } $1 > 50 { stall++ }
      END { printf "%d frames, median %d ms, p90 %d ms, p99 %d ms, over 33 ms: %d, over 50 ms: %d",
            NR, v[int(NR * 0.5) + 1], v[int(NR * 0.9) + 1], v[int(NR * 0.99) + 1], slow, stall }'
}
# CPU of the three programs over the same 10 s, in tenths of a percent of one core.
cpu_all() {
  local a1 b1 c1 a2 b2 c2 hz
  hz=$(getconf CLK_TCK)
  a1=$(ticks "$APP") b1=$(ticks "$BARE") c1=$(ticks "$SOFT")
  sleep 10
  a2=$(ticks "$APP") b2=$(ticks "$BARE") c2=$(ticks "$SOFT")
  echo "$(((a2 - a1) * 1000 / hz / 10))" "$(((b2 - b1) * 1000 / hz / 10))" "$(((c2 - c1) * 1000 / hz / 10))"
}
tenths() { printf "%d.%d" $(($1 / 10)) $(($1 % 10)); }

# A first start registers the installation; the measured one is a later start, which also
# loads the promotions, news and update notice.
"$BUILD/bin/ombrel" >/dev/null 2>&1 &
FIRST=$!
sleep 12
kill $FIRST; wait $FIRST 2>/dev/null || true

"$BUILD/bin/ombrel" >"$WORK/app.log" 2>&1 &
APP=$!
PIDS+=($APP)
sleep 12
WINDOW=$(xdotool search --pid $APP --name '^Ombrel$' | head -1)
# The promotions' pop-up notice of this start stands in front of the list: close it.
xdotool mousemove --window "$WINDOW" 210 20 click 1
xdotool key Escape
sleep 1
echo "Ombrel after start (My Proxy list): RSS $(rss $APP) MB"
xdotool mousemove --window "$WINDOW" 306 112 click 1 # the Community segment
sleep 3
xdotool mousemove --window "$WINDOW" 210 500
# Page 1 is in; the other 49 arrive as the list nears its end. Short bursts keep the idle
# tail after the last page (frames of the slow pulse only) out of the figures.
BASE=$(($(proxy_pages) - 1))
FROM=$(wc -l <"$WORK/app.log")
BURSTS=0
for _ in $(seq 1 400); do
  [ $(($(proxy_pages) - BASE)) -ge 50 ] && break
  xdotool click --repeat 40 --delay 16 5
  BURSTS=$((BURSTS + 1))
done
xdotool click --repeat 40 --delay 16 5
echo "community pages loaded: $(($(proxy_pages) - BASE)) of 50 (20 proxies each), in $BURSTS bursts of 40 notches"
APP_FRAMES=$(frame_times "$WORK/app.log" "$FROM") || true

# The bare window twice: on Qt's default renderer, and on the software renderer Ombrel
# picks where OpenGL is itself software (as under Xvfb).
start_bare() { # log file, x, scroll? → "pid window first-log-line"
  local pid win=""
  "$BUILD/bench/bare_window" --rows 1000 >"$1" 2>&1 &
  pid=$!
  sleep 3
  for _ in $(seq 1 20); do
    win=$(xdotool search --pid $pid --name '^Bare window$' | head -1)
    [ -n "$win" ] && break
    sleep 0.5
  done
  [ -n "$win" ] || { echo "no bare window appeared ($1)" >&2; win=0; }
  xdotool windowmove "$win" "$2" 0
  sleep 1
  xdotool mousemove --window "$win" 210 500
  local from
  from=$(wc -l <"$1")
  # The same number of notches reaches the end of 1,000 rows of 48 px and more.
  [ "$3" = scroll ] && for _ in $(seq 1 $((BURSTS + 1))); do xdotool click --repeat 40 --delay 16 5; done
  echo "$pid $win $from"
}
read -r BARE BARE_WINDOW FROM < <(start_bare "$WORK/bare.log" 430 scroll)
PIDS+=($BARE)
BARE_FRAMES=$(frame_times "$WORK/bare.log" "$FROM") || true
# Not scrolled: beside the other bare window the wheel never reaches it under Xvfb. A
# list view keeps only the rows in view, so its memory hardly depends on where it stands.
read -r SOFT SOFT_WINDOW FROM < <(QT_QUICK_BACKEND=software start_bare "$WORK/soft.log" 860 no)
PIDS+=($SOFT)
sleep 15

read -r APP_CPU BARE_CPU SOFT_CPU < <(cpu_all)
APP_RSS=$(rss $APP) BARE_RSS=$(rss $BARE) SOFT_RSS=$(rss $SOFT)
for w in "$WINDOW" "$BARE_WINDOW" "$SOFT_WINDOW"; do xdotool windowunmap "$w"; done
sleep 2
read -r APP_HIDDEN BARE_HIDDEN SOFT_HIDDEN < <(cpu_all)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
printf '\n%-32s %-9s %-12s %-12s %s\n' "at the end of the list" "Ombrel" "bare window" "bare, sw" \
  "Ombrel ÷ bare window, ÷ bare sw"
printf '%-32s %-9s %-12s %-12s %s\n' "RSS (MB)" "$APP_RSS" "$BARE_RSS" "$SOFT_RSS" \
  "$(ratio "$APP_RSS" "$BARE_RSS"), $(ratio "$APP_RSS" "$SOFT_RSS")"
printf '%-32s %-9s %-12s %-12s\n' "peak RSS (MB)" "$(peak $APP)" "$(peak $BARE)" "$(peak $SOFT)"
printf '%-32s %-9s %-12s %-12s\n' "idle CPU, shown (% of a core)" "$(tenths "$APP_CPU")" "$(tenths "$BARE_CPU")" \
  "$(tenths "$SOFT_CPU")"
printf '%-32s %-9s %-12s %-12s\n' "idle CPU, unmapped" "$(tenths "$APP_HIDDEN")" "$(tenths "$BARE_HIDDEN")" \
  "$(tenths "$SOFT_HIDDEN")"
echo "frames while scrolling, Ombrel:      $APP_FRAMES"
echo "frames while scrolling, bare window: $BARE_FRAMES"
