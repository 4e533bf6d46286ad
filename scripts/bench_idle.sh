#!/usr/bin/env bash
# What the launcher costs, side by side in one run under Xvfb with the floor of presenting
# without a GPU (bench/xshm_put.cpp: a 960x720 image put through XShm at the same rate, every
# pixel rewritten, or the same image again) and with a bare SDL program (bench/bare_presenter.cpp:
# the default renderer, the same window and rate), and with what waking and a tiny put cost alone
# (bench/wake_floor.cpp, bench/xshm_put.cpp tiny). CPU of the program plus the X server at the
# menu (plain and with the background that turns the most of it), in the bonus game and in a still
# dialog with an audio device open; the wake-ups of all the launcher's threads (voluntary context
# switches); the time the window surface path spends on each frame it presents, live; peak
# memory; start to the first frame that is not black; the end of a launched game to the menu seen
# again; a key press to the frame that shows it (median of 20 presses at random moments). Each CPU
# figure is the median of ROUNDS (3) windows of WINDOW (4) seconds. Needs Xvfb and xdotool;
# starts its own X server unless DISPLAY is set (the X server's CPU is then not counted). BUILD=dir
# picks the build. With pulseaudio installed, the menu (plain and with its music, S) and the bonus
# game also play through a private sound server with a null sink, whose CPU is counted beside
# ours; OLD_BUILD=dir measures another build's launcher there too, side by side in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib_xvfb.sh
source scripts/lib_cpu_sums.sh
source scripts/lib_sound_server.sh
build=$(readlink -f "${BUILD:-build}")
merry="$build/merry20"
[ -x "$merry" ] || { echo "bench_idle: no $merry (build first)" >&2; exit 1; }
work=$(mktemp -d)
xvfb=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  stop_sound_server
  rm -rf "$work"
}
trap cleanup EXIT
# A device that takes sound and throws it away: an open audio device must cost nothing while
# nothing plays. SDL_AUDIODRIVER=none measures without one (the steady-clock time base keeps the clock).
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
rounds=${ROUNDS:-3}
window_s=${WINDOW:-4}

if [ -z "${DISPLAY:-}" ]; then
  start_bench_xvfb bench_idle
fi

# The probe that notes presents, the bare presenter and the floors, built with the launcher
# (bench/CMakeLists.txt).
for program in present_probe.so bare_presenter xshm_put wake_floor; do
  [ -e "$build/bench/$program" ] ||
    { echo "bench_idle: no $build/bench/$program (build first)" >&2; exit 1; }
done
export LD_PRELOAD="$build/bench/present_probe.so"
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

xserver_ns() { if [ -n "$xvfb" ]; then cpu_ns "$xvfb"; else echo 0; fi; }

# One window of `seconds`: "cpu_s xserver_s switches frames"; the CPU by kind of thread goes to
# $work/threads.
measure_once() {  # pid probe-file seconds
  local pid=$1 probe=$2 seconds=$3 c0 c1 x0 x1 v0 v1 f0 f1
  thread_ticks "$pid" >"$work/threads.before"
  c0=$(cpu_ns "$pid"); x0=$(xserver_ns); v0=$(voluntary_switches "$pid"); f0=$(probe_field "$probe" 2)
  sleep "$seconds"
  c1=$(cpu_ns "$pid"); x1=$(xserver_ns); v1=$(voluntary_switches "$pid"); f1=$(probe_field "$probe" 2)
  thread_ticks "$pid" >"$work/threads.after"
  awk -v t="$ticks_per_s" 'NR == FNR { before[$1] = $3; next }
    { kind = $2; sub(/-[0-9]+$/, "", kind); used[kind] += $3 - before[$1] }
    END { for (k in used) if (used[k] > 0) printf "%s %.2f\n", k, used[k] / t }' \
    "$work/threads.before" "$work/threads.after" | sort -k2 -n -r >"$work/threads"
  awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v v=$((v1 - v0)) -v f=$((f1 - f0)) \
    'BEGIN { printf "%.4f %.4f %d %d\n", c / 1e9, x / 1e9, v, f }'
}

# The median of each figure over `rounds` windows, per second: "cpu% xserver% switches/s fps".
measure() {  # pid probe-file
  for _ in $(seq "$rounds"); do measure_once "$1" "$2" "$window_s"; done >"$work/windows"
  local column
  for column in 1 2 3 4; do
    awk -v c="$column" '{ print $c }' "$work/windows" | median
  done | tr '\n' ' ' | awk -v s="$window_s" '{ printf "%.3f %.3f %.1f %.2f\n", $1 * 100 / s, $2 * 100 / s, $3 / s, $4 / s }'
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

# ---- The launcher at rest: the menu on the plain background and on one that fills the screen,
# and the bonus game past its intro, each in a run of its own that says at its end what the
# window surface path spent on its frames.
mkdir -p "$work/run"
printf '%-30s%-30s' "Timer" "date +%s%N >ended" >"$work/run/MERRYMKR.DAT"
start_launcher() {  # name words...: starts the launcher and waits for its first picture
  local name=$1
  shift
  (cd "$work/run" && MERRY_PRESENT_TIMES=1 MERRY_PRESENT_PROBE="$work/$name.probe" \
    MERRY_PROBE_LOG="$work/$name.log" exec "$merry" "$@") >/dev/null 2>"$work/$name.err" &
  launcher_pid=$!
  pids+=("$launcher_pid")
  wait_probe "$work/$name.probe" || { cat "$work/$name.err" >&2; exit 1; }
}
drawing_figures() {  # name: what the run said at its end of drawing its frames
  sed -n 's/.*: \([0-9.]*\) us drawing and \([0-9.]*\) window pixels put a frame, in \([0-9.]*\) rectangles/\1 \2 \3/p' \
    "$work/$1.err" | tail -n 1 | grep . || echo "- - -"
}
declare -A cpu xcpu switches fps draw_us rows puts threads
measure_resting() {  # name words...
  local name=$1
  start_launcher "$@"
  sleep 2
  if [ "$name" = bonus ]; then
    xdotool key --window "$(xdotool search --sync --onlyvisible --name '^Merrymakers$' | head -n 1)" space
    sleep 2
  fi
  read -r "cpu[$name]" "xcpu[$name]" "switches[$name]" "fps[$name]" < <(measure "$launcher_pid" "$work/$name.probe")
  threads[$name]=$(threads_line)
  # Ended as a quit signal does; it says its drawing figures on the way out.
  kill -TERM "$launcher_pid" 2>/dev/null || true
  wait "$launcher_pid" 2>/dev/null || true
  read -r "draw_us[$name]" "rows[$name]" "puts[$name]" < <(drawing_figures "$name")
}
measure_resting menu
# No background turns every pixel of the window each frame; the suns (10) turn the most (about a
# third of the window's pixels a frame, against a fifth for the blue one).
measure_resting backdrop 10
measure_resting bonus BONUS

# ---- The floor: XShm puts of a whole 960x720 image at the menu's and the bonus game's rates.
measure_put() {  # name fps changing|still
  "$build/bench/xshm_put" "$2" 60 "$3" &
  local put_pid=$!
  pids+=("$put_pid")
  sleep 2
  read -r "cpu[$1]" "xcpu[$1]" "switches[$1]" _ < <(measure "$put_pid" /dev/null)
  kill "$put_pid" 2>/dev/null || true
  wait "$put_pid" 2>/dev/null || true
}
# ---- What waking alone costs: two threads woken once a frame each, drawing nothing.
"$build/bench/wake_floor" "${fps[menu]}" 60 &
floor_pid=$!
pids+=("$floor_pid")
sleep 1
read -r "cpu[floor]" _ "switches[floor]" _ < <(measure "$floor_pid" /dev/null)
kill "$floor_pid" 2>/dev/null || true
wait "$floor_pid" 2>/dev/null || true
# And a put of a tiny image a frame: what the X server spends on a frame however little it puts.
measure_put put_tiny "${fps[menu]}" tiny
measure_put put "${fps[menu]}" changing
measure_put put_still "${fps[menu]}" still
measure_put put_bonus "${fps[bonus]}" changing

# ---- The launcher in use: start, key presses, the still dialog, a game and the way back.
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
sleep 1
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
read -r "cpu[dialog]" "xcpu[dialog]" "switches[dialog]" "fps[dialog]" < <(measure "$merry_pid" "$probe")
threads[dialog]=$(threads_line)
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

# ---- The bare SDL presenter at the menu's rate, with key presses.
bare_probe="$work/bare.probe"
bare_log="$work/bare.log"
start=$(now_ns)
MERRY_PRESENT_PROBE="$bare_probe" MERRY_PROBE_LOG="$bare_log" "$build/bench/bare_presenter" "${fps[menu]}" 60 &
bare_pid=$!
pids+=("$bare_pid")
wait_probe "$bare_probe"
bare_first_ms=$(awk -v s="$start" -v f="$(probe_field "$bare_probe" 3)" 'BEGIN { printf "%.1f", (f - s) / 1e6 }')
bare_win=$(xdotool search --sync --onlyvisible --name '^Bare presenter$' | head -n 1)
sleep 2
read -r "cpu[bare]" "xcpu[bare]" "switches[bare]" _ < <(measure "$bare_pid" "$bare_probe")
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

# ---- Through a sound server: the launcher's CPU, the X server's and the sound server's, for this
# build and OLD_BUILD's, one after the other in the same run.
declare -A scpu sx ssrv swake slat
# The sound server's queue before the launcher's stream reaches the sink's output, as the server
# reports it (its buffer for the stream and the sink's own latency), in ms; nothing without a
# stream.
stream_queue_ms() {
  pactl list sink-inputs 2>/dev/null |
    awk '/Buffer Latency:/ { b = $3 } /Sink Latency:/ { s = $3 } END { if (b != "") printf "%.1f\n", (b + s) / 1000 }'
}
measure_sound_once() {  # pid seconds: "cpu_s xserver_s server_s switches"
  local pid=$1 seconds=$2 c0 c1 x0 x1 s0 s1 v0 v1
  c0=$(cpu_ns "$pid"); x0=$(xserver_ns); s0=$(cpu_ns "$sound_server"); v0=$(voluntary_switches "$pid")
  sleep "$seconds"
  c1=$(cpu_ns "$pid"); x1=$(xserver_ns); s1=$(cpu_ns "$sound_server"); v1=$(voluntary_switches "$pid")
  awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v s=$((s1 - s0)) -v v=$((v1 - v0)) \
    'BEGIN { printf "%.4f %.4f %.4f %d\n", c / 1e9, x / 1e9, s / 1e9, v }'
}
measure_sound() {  # key program words...
  local key=$1 program=$2 column
  shift 2
  (cd "$work/run" && MERRY_PRESENT_PROBE="$work/$key.probe" exec "$program" "$@") \
    >/dev/null 2>"$work/$key.err" &
  local pid=$!
  pids+=("$pid")
  wait_probe "$work/$key.probe" || { cat "$work/$key.err" >&2; exit 1; }
  sleep 2
  if [ "$*" = BONUS ]; then
    xdotool key --window "$(xdotool search --sync --onlyvisible --name '^Merrymakers$' | head -n 1)" space
    sleep 2
  fi
  for _ in $(seq "$rounds"); do measure_sound_once "$pid" "$window_s"; done >"$work/windows"
  slat[$key]=$(for _ in 1 2 3 4 5 6 7; do stream_queue_ms; sleep 0.2; done | median)
  read -r "scpu[$key]" "sx[$key]" "ssrv[$key]" "swake[$key]" < <(
    for column in 1 2 3 4; do awk -v c="$column" '{ print $c }' "$work/windows" | median; done |
      tr '\n' ' ' | awk -v s="$window_s" '{ printf "%.3f %.3f %.3f %.1f\n", $1 * 100 / s, $2 * 100 / s, $3 * 100 / s, $4 / s }')
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
sound_builds=(new)
if command -v pulseaudio >/dev/null && start_sound_server "$work/sound-server.log"; then
  old_merry=""
  if [ -n "${OLD_BUILD:-}" ]; then
    old_merry="$(readlink -f "$OLD_BUILD")/merry20"
    [ -x "$old_merry" ] && sound_builds+=(old) || echo "bench_idle: no $old_merry" >&2
  fi
  for b in "${sound_builds[@]}"; do
    program=$merry
    [ "$b" = old ] && program=$old_merry
    SDL_AUDIODRIVER=pulseaudio measure_sound "$b.menu" "$program"
    SDL_AUDIODRIVER=pulseaudio measure_sound "$b.music" "$program" S
    SDL_AUDIODRIVER=pulseaudio measure_sound "$b.bonus" "$program" BONUS
  done
  stop_sound_server
else
  sound_builds=()
fi

# ---- The figures.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
both() { awk -v a="${cpu[$1]}" -v b="${xcpu[$1]}" 'BEGIN { printf "%.3f", a + b }'; }
cost() { printf '%s+%s%%' "${cpu[$1]}" "${xcpu[$1]}"; }
case "$merry_path" in
  S) path_name="window surface, put by SDL" ;;
  X) path_name="window surface, put by its own XShm" ;;
  *) path_name="renderer" ;;
esac
echo "launcher (presenting through the $path_name, audio driver $SDL_AUDIODRIVER); CPU of a core, program + X server, median of $rounds x $window_s s; load $(cut -d' ' -f1-3 /proc/loadavg):"
printf '  %-34s %13s %13s %7s %7s   %s\n' "" launcher "XShm put" ratio "(still)" goal
row() {  # label name put goal
  printf '  %-34s %13s %13s %7s %7s   %s\n' "$1" "$(cost "$2")" "$(cost "$3")" \
    "$(ratio "$(both "$2")" "$(both "$3")")" "$(ratio "$(both "$2")" "$(both put_still)")" "$4"
}
row "menu, plain (${fps[menu]} fps)" menu put "at most 0.8"
row "menu, background 10 (${fps[backdrop]} fps)" backdrop put "at most 1.2"
row "bonus game (${fps[bonus]} fps)" bonus put_bonus "at most 1.2"
printf '  %-34s %13s %13s %7s %7s   %s\n' "still dialog, audio device open" "$(cost dialog)" "" "" "" "under 0.1% of a core (${fps[dialog]} fps)"
printf '  %-34s %13s %13s %7s %7s   %s\n' "wake-ups at the menu (/s)" "${switches[menu]}" "${switches[put]}" "" "" "at most 40 (background 10: ${switches[backdrop]}, bonus: ${switches[bonus]}, dialog: ${switches[dialog]})"
printf '  %-34s %13s %13s %7s %7s   %s\n' "drawing a frame, live (us)" "${draw_us[menu]}" "" "" "" "background 10: ${draw_us[backdrop]} us, bonus: ${draw_us[bonus]} us"
printf '  %-34s %13s %13s %7s %7s   %s\n' "window pixels put a frame" "${rows[menu]}" 691200 "" "" "background 10: ${rows[backdrop]}, bonus: ${rows[bonus]}"
printf '  %-34s %13s %13s %7s %7s   %s\n' "rectangles put a frame" "${puts[menu]}" 1 "" "" "background 10: ${puts[backdrop]}, bonus: ${puts[bonus]}"
printf '  %-34s %13s %13s %7s %7s   %s\n' "floors: waking, a tiny put" "${cpu[floor]}%" "$(cost put_tiny)" "" "" "two threads woken once a frame each (${switches[floor]}/s); the X server's own part of a frame"
echo "and beside the bare SDL presenter (the default renderer at the menu's rate):"
printf '  %-34s %13s %13s %7s\n' "" launcher bare ratio
printf '  %-34s %13s %13s %7s\n' "menu CPU" "$(cost menu)" "$(cost bare)" "$(ratio "$(both menu)" "$(both bare)")"
printf '  %-34s %13s %13s %7s   %s\n' "peak memory (MiB)" "$((merry_peak / 1024))" "$((bare_peak / 1024))" "$(ratio "$merry_peak" "$bare_peak")" "at most 0.3"
printf '  %-34s %13s %13s %7s   %s\n' "start to first frame (ms)" "$first_ms" "$bare_first_ms" "" "under 100 ms"
printf '  %-34s %13s %13s %7s   %s\n' "game end to menu (ms)" "$return_median" "" "" "under 150 ms (each: $returns_ms)"
printf '  %-34s %13s %13s %7s   %s\n' "key to frame, median (ms)" "$merry_key_ms" "$bare_key_ms" \
  "$(awk -v a="$merry_key_ms" -v b="$bare_key_ms" 'BEGIN { printf "%+.1f", a - b }')" "at most +5 ms over bare"
echo "  CPU by thread at the menu:        ${threads[menu]}"
echo "  CPU by thread, background 10:     ${threads[backdrop]}"
echo "  CPU by thread in the bonus game:  ${threads[bonus]}"
echo "  CPU by thread in the dialog:      ${threads[dialog]}"
if [ ${#sound_builds[@]} -gt 0 ]; then
  sound_total() { awk -v a="${scpu[$1]}" -v b="${sx[$1]}" -v c="${ssrv[$1]}" 'BEGIN { printf "%.3f", a + b + c }'; }
  sound_cost() { printf '%s+%s+%s=%s%%' "${scpu[$1]}" "${sx[$1]}" "${ssrv[$1]}" "$(sound_total "$1")"; }
  echo "through a sound server (PulseAudio, null sink); CPU of a core, launcher + X server + sound server, median of $rounds x $window_s s:"
  printf '  %-26s %26s %26s %7s   %s\n' "" "this build" "${OLD_BUILD:+OLD_BUILD}" "${OLD_BUILD:+ratio}" goal
  sound_row() {  # label key goal
    local old="" r=""
    if [ ${#sound_builds[@]} -gt 1 ]; then
      old=$(sound_cost "old.$2")
      r=$(ratio "$(sound_total "new.$2")" "$(sound_total "old.$2")")
    fi
    printf '  %-26s %26s %26s %7s   %s\n' "$1" "$(sound_cost "new.$2")" "$old" "$r" "$3"
  }
  sound_row "menu" menu "no worse"
  sound_row "menu with its music (S)" music "at most 0.5"
  sound_row "bonus game" bonus "at most 0.5"
  echo "  launcher's wake-ups (/s): menu ${swake[new.menu]}, with music ${swake[new.music]}, bonus ${swake[new.bonus]}${OLD_BUILD:+ (OLD_BUILD: ${swake[old.menu]:-}, ${swake[old.music]:-}, ${swake[old.bonus]:-})}"
  echo "  the server's queue after the stream (its buffer + the sink's latency, ms, median of 7): with music ${slat[new.music]:-none}, bonus ${slat[new.bonus]:-none}${OLD_BUILD:+ (OLD_BUILD: ${slat[old.music]:-none}, ${slat[old.bonus]:-none})}"
fi
