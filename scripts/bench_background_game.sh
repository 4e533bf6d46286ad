#!/usr/bin/env bash
# What a game whose window outlives its shell (`xmessage ... &`) costs the launcher while the
# launcher waits for that window to go: the launcher's CPU (all its threads, the scheduler's own
# count) over SECONDS_RUN seconds (60 unless set), as a share of one core. Under openbox in its own
# Xvfb; BUILD=dir picks the build.
source "$(dirname "$0")/lib_bench_wm.sh" bench_background_game
source "$(dirname "$0")/lib_cpu_sums.sh"
seconds=${SECONDS_RUN:-60}
mkdir -p "$work/run"
printf '%-30s%-30s' "Background" "xmessage -name gbench bench &" >"$work/run/MERRYMKR.DAT"
(cd "$work/run" && exec "$merry" 2) >/dev/null 2>"$work/merry.err" &
merry_pid=$!
win=$(wait_window)
sleep 1
xdotool key --window "$win" --delay 80 space 1 Return y
sleep 0.3
xdotool key --window "$win" Return 2>/dev/null || true
xdotool keyup Return
game=""
for _ in $(seq 200); do
  game=$(xdotool search --onlyvisible --classname '^gbench$' 2>/dev/null | head -n 1 || true)
  [ -n "$game" ] && break
  sleep 0.05
done
[ -n "$game" ] || { echo "bench_background_game: the game's window did not appear" >&2; exit 1; }
sleep 2  # the shell has ended long since: the launcher looks at the game's windows now
[ -z "$(visible_window)" ] || { echo "bench_background_game: the menu came back" >&2; exit 1; }
c0=$(cpu_ns "$merry_pid")
t0=$(now_ns)
sleep "$seconds"
c1=$(cpu_ns "$merry_pid")
t1=$(now_ns)
[ -z "$(visible_window)" ] || { echo "bench_background_game: the menu came back" >&2; exit 1; }
awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v s="$seconds" \
  'BEGIN { printf "launcher while a background game runs (%d s): %.4f%% of a core\n", s, 100 * c / t }'
kill "$(pgrep -P "$merry_pid" -x xmessage || true)" 2>/dev/null || true

