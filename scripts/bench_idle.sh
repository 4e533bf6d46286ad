#!/usr/bin/env bash
# What the launcher costs, side by side with a bare SDL program (bench/bare_presenter.cpp: the
# default renderer, the same window, the same frame rate) in one run under Xvfb: CPU at the menu,
# in the bonus game and in a still dialog; peak memory; start to the first frame that is not
# black; the end of a launched game to the menu seen again; a key press to the frame that shows
# it (median of 20 presses at random moments). Needs Xvfb and xdotool; starts its own X server
# unless DISPLAY is set. BUILD=dir picks the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib_xvfb.sh
build=$(readlink -f "${BUILD:-build}")
merry="$build/merry20"
[ -x "$merry" ] || { echo "bench_idle: no $merry (build first)" >&2; exit 1; }
work=$(mktemp -d)
xvfb=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# No audio device, as on the machines this is about: the silent time base keeps the clock. Set
# SDL_AUDIODRIVER=dummy for a device that takes sound and throws it away.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-none}"

if [ -z "${DISPLAY:-}" ]; then
  start_bench_xvfb bench_idle
fi

# The probe that notes presents, and the bare presenter, built here from bench/.
# shellcheck disable=SC2046  # pkg-config gives one word per flag
cc -O2 -shared -fPIC -o "$work/present_probe.so" bench/present_probe.c $(pkg-config --cflags sdl2) -ldl
# shellcheck disable=SC2046  # pkg-config gives one word per flag
c++ -O2 -std=c++20 -o "$work/bare_presenter" bench/bare_presenter.cpp $(pkg-config --cflags --libs sdl2)
export LD_PRELOAD="$work/present_probe.so"
# The key bar's stretch that the choose dialog's prompt inks and the menu leaves black; the bare
# presenter flips the same stretch on every key.
export MERRY_PROBE_RECT=72,169,60,6

ticks_per_s=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
probe_field() { awk -v f="$2" '{ print $f }' "$1" 2>/dev/null || echo 0; }
now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# CPU ticks of each thread of a process, as "tid name ticks" lines.
thread_ticks() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(tr ' ' '_' <"$t/comm") $(awk '{ print $14 + $15 }' "$t/stat")"
  done 2>/dev/null
}

# CPU seconds a process used over `seconds`, and the frames it presented meanwhile; the CPU by
# kind of thread goes to $work/threads.
measure() {  # pid probe-file seconds -> "cpu_s frames"
  local pid=$1 probe=$2 seconds=$3 c0 c1 f0 f1
  thread_ticks "$pid" >"$work/threads.before"
  c0=$(cpu_ticks "$pid"); f0=$(probe_field "$probe" 2)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); f1=$(probe_field "$probe" 2)
  thread_ticks "$pid" >"$work/threads.after"
  awk -v t="$ticks_per_s" 'NR == FNR { before[$1] = $3; next }
    { kind = $2; sub(/-[0-9]+$/, "", kind); used[kind] += $3 - before[$1] }
    END { for (k in used) if (used[k] > 0) printf "%s %.2f\n", k, used[k] / t }' \
    "$work/threads.before" "$work/threads.after" | sort -k2 -n -r >"$work/threads"
  awk -v c=$((c1 - c0)) -v t="$ticks_per_s" -v f=$((f1 - f0)) 'BEGIN { printf "%.3f %d\n", c / t, f }'
}
threads_line() { awk '{ printf "%s%s %s s", (NR > 1 ? ", " : ""), $1, $2 }' "$work/threads"; }

wait_probe() {  # file: until the program has presented a frame that is not black
  for _ in $(seq 250); do
    [ "$(probe_field "$1" 3)" != "0" ] && [ -s "$1" ] && return 0
    sleep 0.02
  done
  echo "bench_idle: nothing was presented" >&2
  return 1
}

# Milliseconds from a key press to the first present at which the probed stretch turns to
# `want` (1 inked, 0 black), as the probe's log tells.
key_to_frame() {  # window key want log
  local window=$1 key=$2 want=$3 log=$4 sent seen
  sent=$(now_ns)
  xdotool key --window "$window" "$key"
  for _ in $(seq 200); do
    seen=$(awk -v s="$sent" -v w="$want" '$1 > s && $2 == w { print $1; exit }' "$log" 2>/dev/null)
    [ -n "$seen" ] && { awk -v a="$sent" -v b="$seen" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }'; return 0; }
    sleep 0.005
  done
  echo "bench_idle: key $key never showed" >&2
  return 1
}
random_pause() { sleep "0.$((RANDOM % 400 + 250))"; }

# ---- The launcher: start, menu, key presses, the still dialog, a game and the way back.
mkdir -p "$work/run"
printf '%-30s%-30s' "Timer" "date +%s%N >ended" >"$work/run/MERRYMKR.DAT"
probe="$work/merry.probe"
log="$work/merry.log"
start=$(now_ns)
(cd "$work/run" && MERRY_PRESENT_PROBE="$probe" MERRY_PROBE_LOG="$log" exec "$merry") \
  >/dev/null 2>"$work/merry.err" &
merry_pid=$!
pids+=("$merry_pid")
wait_probe "$probe" || { cat "$work/merry.err" >&2; exit 1; }
first_ms=$(awk -v s="$start" -v f="$(probe_field "$probe" 3)" 'BEGIN { printf "%.1f", (f - s) / 1e6 }')
merry_path=$(probe_field "$probe" 4)
win=$(xdotool search --sync --onlyvisible --name '^Merrymakers$' | head -n 1)
sleep 2
read -r menu_cpu menu_frames < <(measure "$merry_pid" "$probe" 10)
menu_threads=$(threads_line)
menu_fps=$(awk -v f="$menu_frames" 'BEGIN { printf "%.2f", f / 10 }')
: >"$work/merry.keys"
for _ in $(seq 20); do
  random_pause
  key_to_frame "$win" space 1 "$log" >>"$work/merry.keys"
  random_pause
  key_to_frame "$win" Escape 0 "$log" >/dev/null
done
merry_key_ms=$(median <"$work/merry.keys")
xdotool key --window "$win" space
sleep 1
read -r dialog_cpu dialog_frames < <(measure "$merry_pid" "$probe" 10)
dialog_threads=$(threads_line)
xdotool key --window "$win" Escape
merry_peak=$(peak_kib "$merry_pid")
# Three games, each ending at once: from its end (the time it writes) to the new run's first
# frame that is not black.
: >"$work/returns"
for _ in 1 2 3; do
  random_pause
  rm -f "$work/run/ended"
  xdotool key --window "$win" space
  sleep 0.3
  xdotool type --window "$win" --delay 40 1
  xdotool key --window "$win" Return
  sleep 0.2
  xdotool type --window "$win" --delay 40 y
  xdotool key --window "$win" Return 2>/dev/null || true
  xdotool keyup Return
  for _ in $(seq 250); do [ -s "$work/run/ended" ] && break; sleep 0.02; done
  ended=$(cat "$work/run/ended" 2>/dev/null || echo 0)
  for _ in $(seq 250); do
    [ "$(probe_field "$probe" 3)" -gt "$ended" ] 2>/dev/null && break
    sleep 0.02
  done
  awk -v a="$ended" -v b="$(probe_field "$probe" 3)" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }' >>"$work/returns"
  win=$(xdotool search --sync --onlyvisible --name '^Merrymakers$' | head -n 1)
  sleep 0.5
done
returns_ms=$(tr '\n' ' ' <"$work/returns")
return_median=$(median <"$work/returns")
xdotool key --window "$win" q 2>/dev/null || true
xdotool keyup q
wait "$merry_pid" || true

# ---- The bonus game, past its intro.
bonus_probe="$work/bonus.probe"
(cd "$work/run" && MERRY_PRESENT_PROBE="$bonus_probe" exec "$merry" BONUS) >/dev/null 2>&1 &
bonus_pid=$!
pids+=("$bonus_pid")
wait_probe "$bonus_probe"
bwin=$(xdotool search --sync --onlyvisible --name '^Merrymakers$' | head -n 1)
sleep 0.5
xdotool key --window "$bwin" space
sleep 2
read -r bonus_cpu bonus_frames < <(measure "$bonus_pid" "$bonus_probe" 10)
bonus_threads=$(threads_line)
bonus_fps=$(awk -v f="$bonus_frames" 'BEGIN { printf "%.2f", f / 10 }')
kill "$bonus_pid" 2>/dev/null || true
wait "$bonus_pid" 2>/dev/null || true

# ---- The bare presenter at the menu's rate (with key presses), then at the bonus game's.
bare_probe="$work/bare.probe"
bare_log="$work/bare.log"
start=$(now_ns)
MERRY_PRESENT_PROBE="$bare_probe" MERRY_PROBE_LOG="$bare_log" "$work/bare_presenter" "$menu_fps" 40 &
bare_pid=$!
pids+=("$bare_pid")
wait_probe "$bare_probe"
bare_first_ms=$(awk -v s="$start" -v f="$(probe_field "$bare_probe" 3)" 'BEGIN { printf "%.1f", (f - s) / 1e6 }')
bare_win=$(xdotool search --sync --onlyvisible --name '^Bare presenter$' | head -n 1)
sleep 2
read -r bare_cpu _ < <(measure "$bare_pid" "$bare_probe" 10)
bare_threads=$(threads_line)
: >"$work/bare.keys"
want=1
for _ in $(seq 20); do
  random_pause
  key_to_frame "$bare_win" space "$want" "$bare_log" >>"$work/bare.keys"
  want=$((1 - want))
done
bare_key_ms=$(median <"$work/bare.keys")
bare_peak=$(peak_kib "$bare_pid")
kill "$bare_pid" 2>/dev/null || true
wait "$bare_pid" 2>/dev/null || true
bonus_bare_probe="$work/bare-bonus.probe"
MERRY_PRESENT_PROBE="$bonus_bare_probe" "$work/bare_presenter" "$bonus_fps" 14 &
bare_pid=$!
pids+=("$bare_pid")
wait_probe "$bonus_bare_probe"
sleep 2
read -r bare_bonus_cpu _ < <(measure "$bare_pid" "$bonus_bare_probe" 10)
wait "$bare_pid" 2>/dev/null || true

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
percent() { awk -v a="$1" 'BEGIN { printf "%.2f%%", a * 10 }'; }  # CPU seconds over 10 s
path_name=$([ "$merry_path" = S ] && echo "window surface" || echo "renderer")
echo "launcher (presenting through the $path_name, audio driver $SDL_AUDIODRIVER) and bare presenter, 10 s each, load $(cut -d' ' -f1-3 /proc/loadavg):"
printf '  %-28s %9s %9s %9s   %s\n' "" launcher bare ratio goal
printf '  %-28s %9s %9s %9s   %s\n' "menu CPU ($menu_fps fps)" "$(percent "$menu_cpu")" "$(percent "$bare_cpu")" "$(ratio "$menu_cpu" "$bare_cpu")" "at most 0.3"
printf '  %-28s %9s %9s %9s   %s\n' "bonus game CPU ($bonus_fps fps)" "$(percent "$bonus_cpu")" "$(percent "$bare_bonus_cpu")" "$(ratio "$bonus_cpu" "$bare_bonus_cpu")" "at most 0.3"
printf '  %-28s %9s %9s %9s   %s\n' "peak memory (MiB)" "$((merry_peak / 1024))" "$((bare_peak / 1024))" "$(ratio "$merry_peak" "$bare_peak")" "at most 0.3"
printf '  %-28s %9s %9s %9s   %s\n' "still dialog CPU" "$(percent "$dialog_cpu")" "" "" "under 0.1% ($dialog_frames frames)"
printf '  %-28s %9s %9s %9s   %s\n' "start to first frame (ms)" "$first_ms" "$bare_first_ms" "" "under 100 ms"
printf '  %-28s %9s %9s %9s   %s\n' "game end to menu (ms)" "$return_median" "" "" "under 150 ms (each: $returns_ms)"
printf '  %-28s %9s %9s %9s   %s\n' "key to frame, median (ms)" "$merry_key_ms" "$bare_key_ms" \
  "$(awk -v a="$merry_key_ms" -v b="$bare_key_ms" 'BEGIN { printf "%+.1f", a - b }')" "at most +5 ms over bare"
echo "  CPU by thread at the menu:      $menu_threads"
echo "  CPU by thread in the dialog:    $dialog_threads"
echo "  CPU by thread in the bonus game: $bonus_threads"
echo "  CPU by thread, bare presenter:  $bare_threads"
