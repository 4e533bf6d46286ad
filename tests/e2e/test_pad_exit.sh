#!/usr/bin/env bash
# Back+Start held on a pad for a second ends the running game with everything it started, and the
# launcher comes back: a game that ends on SIGTERM at once, one that ignores it after 3 seconds.
# The pad is the launcher's test-only virtual one, fed through the FIFO its variable names.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/shot.png"
mkdir -p "$E2E_DIR/work"
printf '%-30s%-30s%-30s%-30s' "Sleepers" "sh -c 'sleep 300 & sleep 300'" \
  "Stubborn" "trap '' 15;sleep 300&sleep 300" >"$E2E_DIR/work/MERRYMKR.DAT"
mkfifo "$E2E_DIR/pad"
exec 3<>"$E2E_DIR/pad"  # kept open, so that every run of the launcher reads on where it was
export MERRY_TEST_PAD_FIFO="$E2E_DIR/pad"
pad() { echo "$*" >&3; }

# The process group of the game the launcher runs now: that of its child, the shell.
game_group() {
  wait_until 5 "no game runs" pgrep -P "$MERRY_PID" >/dev/null
  ps -o pgid= -p "$(pgrep -P "$MERRY_PID" | head -n 1)" | tr -d ' '
}
# Whether group $1 runs both sleeps of its game: the game's shell has done all it had to do
# before them (set its trap too).
both_sleeping() { [ "$(ps -e -o pgid=,stat=,comm= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ && $3 == "sleep"' | wc -l)" -eq 2 ]; }
# Waits up to $2 seconds until no process of group $1 runs.
group_gone() { ! group_alive "$1"; }
wait_group_gone() {
  waits_for "$2" group_gone "$1" ||
    fail "a process of the game's group $1 is left: $(ps -e -o pid=,pgid=,args= | awk -v g="$1" '$2 == g')"
}
# Holds Back and Start for 1.2 s: the hold that ends a game lasts a second.
hold_back_start() {
  pad press back
  pad press start
  sleep 1.2
  pad release back
  pad release start
}
# The launcher is back: its window shown, the menu drawn (style 2: blue where the text screen is
# black).
menu_back() {
  win=$(merry_window)
  wait_not_black "$shot" 4 100 640 200
}

start_merry 2
menu_back
choose_game "$win" 1
group=$(game_group)
[ "$group" != "$(ps -o pgid= -p "$MERRY_PID" | tr -d ' ')" ] || fail "the game runs in the launcher's group"
wait_until 5 "the game did not run" both_sleeping "$group"
hold_back_start
wait_group_gone "$group" 4
menu_back
kill -0 "$MERRY_PID" || fail "the launcher ended"

# The next key reaches the menu: it chooses the game that ignores SIGTERM.
choose_game "$win" 2
group=$(game_group)
wait_until 5 "the game did not run" both_sleeping "$group"
started=$(date +%s%N)
hold_back_start
sleep 2.5  # the hold completed 1 s in: SIGTERM, ignored; 3 s on comes SIGKILL, not before
group_alive "$group" || fail "the game that ignores SIGTERM ended before 3 s"
wait_group_gone "$group" 4
gone_ms=$((($(date +%s%N) - started) / 1000000))
[ "$gone_ms" -ge 3900 ] || fail "killed $gone_ms ms after the press, before 1 + 3 s"
menu_back
press_last "$win" q
expect_exit 0
echo "PASS"
