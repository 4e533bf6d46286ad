#!/usr/bin/env bash
# The gamepad's cost and its way out of a game, on the launcher's test-only virtual pad (a FIFO,
# MERRY_TEST_PAD_FIFO) under openbox in its own Xvfb: from the moment Back+Start has been held one
# second to the menu's window mapped and its picture shown again (median of ROUNDS, 10 unless
# set), for a game that ends on SIGTERM; and the launcher's CPU (all its threads) over WINDOW
# seconds (10) at the idle menu and while a game runs, with the pad and with none. BUILD=dir picks
# the build. The pad is the test program's: merry20 itself has none.
bench_program=merry20-test-pad
source "$(dirname "$0")/lib_bench_wm.sh" bench_pad_exit
source "$(dirname "$0")/lib_cpu_sums.sh"
rounds=${ROUNDS:-10}
window=${WINDOW:-10}

# The share of a core (in per cent) the launcher used over the measuring window.
cpu_share() {
  local before after
  before=$(cpu_ns "$merry_pid")
  sleep "$window"
  after=$(cpu_ns "$merry_pid")
  awk -v d=$((after - before)) -v w="$window" 'BEGIN { printf "%.3f", d / (w * 1e9) * 100 }'
}
choose_game() {
  xdotool key --window "$1" --delay 80 space 1 Return y
  xdotool key --window "$1" Return 2>/dev/null || true
  xdotool keyup Return
}
game_running() {
  for _ in $(seq 200); do pgrep -P "$merry_pid" >/dev/null && return 0; sleep 0.01; done
  echo "bench_pad_exit: the game did not start" >&2
  exit 1
}
start_launcher() {
  (cd "$work/run" && exec "$merry" 2) >/dev/null 2>"$work/merry.err" &
  merry_pid=$!
  win=$(wait_window)
  sleep 1
}
quit_launcher() {
  xdotool key --window "$(wait_window)" q 2>/dev/null || xdotool keyup q
  wait "$merry_pid" || true
  merry_pid=""
}

mkdir -p "$work/run"
printf '%-30s%-30s' "Sleeper" "sleep 300" >"$work/run/MERRYMKR.DAT"

# No pad: the launcher as without this feature's reading (a look for a new pad once a second).
start_launcher
menu_none=$(cpu_share)
choose_game "$win"
game_running
sleep 0.5
game_none=$(cpu_share)
pkill -TERM -P "$merry_pid"
quit_launcher

mkfifo "$work/pad"
exec 3<>"$work/pad"
export MERRY_TEST_PAD_FIFO="$work/pad"
start_launcher
menu_pad=$(cpu_share)
mapped=() shown=()
for round in $(seq "$rounds"); do
  choose_game "$win"
  game_running
  sleep 0.5
  [ "$round" = 1 ] && game_pad=$(cpu_share)
  pressed=$(now_ns)
  echo "press back" >&3
  echo "press start" >&3
  held=$((pressed + 1000000000))
  # The old window never shows again; the first visible one is the new run's.
  while [ -n "$(visible_window)" ]; do sleep 0.002; done
  new=$(wait_window)
  at_map=$(now_ns)
  at_picture=$(picture_shown_ns "$new")
  echo "release back" >&3
  echo "release start" >&3
  mapped+=($(((at_map - held) / 1000000)))
  shown+=($(((at_picture - held) / 1000000)))
  printf '  round %d: mapped %4d ms, picture %4d ms after the hold completed\n' "$round" \
    "${mapped[-1]}" "${shown[-1]}"
  win=$new
  sleep 1
done
quit_launcher

echo "hold completed to the menu's window mapped: $(median "${mapped[@]}") ms (median of $rounds)"
echo "hold completed to the menu's picture shown: $(median "${shown[@]}") ms (median of $rounds; a screenshot takes some of it)"
echo "launcher CPU at the idle menu:   no pad ${menu_none}%, one pad ${menu_pad}% of a core (${window} s)"
echo "launcher CPU while a game runs:  no pad ${game_none}%, one pad ${game_pad}% of a core (${window} s)"
