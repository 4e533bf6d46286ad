#!/usr/bin/env bash
# When the menu comes back: when the game is over, not when its shell has ended. A game whose
# window outlives its shell (started with &, by a script that ends, by setsid -f) keeps the menu
# away until that window is gone; what a game leaves behind without a window (a sleep, a daemon
# of its own session) neither keeps the menu away nor is ended, and is reaped when it ends;
# Back+Start held ends a background game with all it started. The stand-in game is xmessage,
# each with a word of its own to be found by.
# WM=openbox or WM=icewm runs it under that window manager, ROUNDS=n repeats the window cases.
source "$(dirname "$0")/lib.sh"
start_x
ROUNDS=${ROUNDS:-1}
[ -z "${WM:-}" ] || start_wm "$WM"
shot="$E2E_DIR/shot.png"
work="$E2E_DIR/work"
mkdir -p "$work"
printf 'xmessage -name gscript script &\n' >"$work/w.sh"
# Commands of at most 30 characters, the catalogue's field.
printf '%-30s%-30s%-30s%-30s%-30s%-30s%-30s%-30s%-30s%-30s%-30s%-30s' \
  "Amp" "xmessage -name gamp amp &" \
  "Script" "sh w.sh" \
  "Setsid" "setsid -f xmessage setsid" \
  "Leaver" "sleep 600 & sleep 0.3" \
  "Daemon" "setsid -f sleep 601" \
  "Held" "xmessage -name gheld held &" >"$work/MERRYMKR.DAT"
mkfifo "$E2E_DIR/pad"
exec 3<>"$E2E_DIR/pad"
export MERRY_TEST_PAD_FIFO="$E2E_DIR/pad"
pad() { echo "$*" >&3; }

# Waits up to $1 seconds for the menu's window; false when it did not come.
wait_menu() { waits_for "$1" merry_shown; }
# Whether xmessage with the word $1 has its window up.
xmessage_shown() { xdotool search --onlyvisible --classname "^$1\$" >/dev/null 2>&1; }
# Waits until it has.
wait_xmessage_window() {
  wait_until 10 "the window of \"$1\" did not appear" xmessage_shown "$1"
}
# Chooses game $1 in the menu once it is drawn.
start_game() {
  win=$(merry_window)
  wait_not_black "$shot" 4 100 640 200
  choose_game "$win" "$1"
}

start_merry 2

# Windows that outlive the shell: the menu stays away for as long as they are up.
for ((round = 0; round < ROUNDS; round++)); do
  for game in "1 gamp xmessage -name gamp amp" "2 gscript xmessage -name gscript script" \
    "3 xmessage xmessage setsid"; do
    read -r number word command <<<"$game"
    start_game "$number"
    wait_xmessage_window "$word"
    # While the game's window stays up no menu comes (watched for 1.5 s).
    ! wait_menu 1.5 || fail "round $round, game $number: the menu came back while the game's window was up"
    kill "$(own_pid_of "$command")"
    wait_menu 3 || fail "round $round, game $number: the menu did not come back within 3 s of the window's end"
  done
done

# Left behind without a window: the menu is back within a second of the game's end, and the
# process runs on, collected by the launcher once it ends.
for game in "4 sleep 600" "5 sleep 601"; do
  read -r number command <<<"$game"
  start_game "$number"
  wait_menu 2 || fail "game $number: the menu did not come back within 2 s"
  pid=$(own_pid_of "$command")
  kill -0 "$pid" || fail "game $number: what the game left was ended"
  kill "$pid"
  waits_for 3 test ! -e "/proc/$pid" || true
  [ ! -e "/proc/$pid" ] || fail "game $number: \"$command\" was not reaped: $(cat "/proc/$pid/stat")"
done

# Back+Start held while the background game's window is up: it ends and the menu is back.
start_game 6
wait_xmessage_window gheld
pid=$(own_pid_of "xmessage -name gheld held")
pad press back
pad press start
sleep 1.2   # the hold that ends a game lasts a second
pad release back
pad release start
wait_menu 5 || fail "the menu did not come back after Back+Start"
waits_for 3 ended "$pid" || fail "Back+Start left the game's window up"
win=$(merry_window)
press_last "$win" q
expect_exit 0
echo "PASS"
