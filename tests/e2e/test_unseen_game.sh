#!/usr/bin/env bash
# A game with neither a window nor a terminal (the launcher started without one, as from the
# desktop, and a game made for a terminal) is not a black screen for good: a few seconds on the
# launcher's window comes back with a text screen that names the command. Esc ends the game, and
# the menu is back; any other key leaves the game running, hidden, and the menu comes back when
# it ends. Either way the menu that comes back takes a game's number typed into its choose dialog,
# whichever answer came first. WM=icewm runs it under icewm instead of openbox.
source "$(dirname "$0")/lib.sh"
start_x
start_wm "${WM:-openbox}"
shot="$E2E_DIR/shot.png"
work="$E2E_DIR/work"
mkdir -p "$work"
# shellcheck disable=SC2016  # the game's $$, expanded when it runs
printf '%-30s%-30s%-30s%-30s' "Waiter" 'echo $$>g;read x;sleep 40' \
  "Ender" 'echo $$>g;read x;sleep 41' >"$work/MERRYMKR.DAT"
(cd "$work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec setsid "$MERRY_BIN" 2) \
  </dev/null >"$E2E_DIR/merry.out" 2>"$E2E_DIR/merry.err" &
MERRY_PID=$!

# Chooses game $1 from the menu once it is drawn (the menu of the launcher's new run: the
# question's text screen is black there) and waits until the game has noted its pid; $2 says
# what came before, for the failure. choose_game has seen the window go.
start_game() {
  rm -f "$work/g"
  wait_not_black "$shot" 4 100 640 200
  win=$(merry_window)
  choose_game "$win" "$1"
  wait_until 10 "game $1, its number typed $2, did not start" test -s "$work/g"
}
# Waits up to 8 s for the launcher's window to show the question while the game ($1) still runs.
wait_question() {
  waits_for 8 merry_shown || fail "no question came about the game that shows no window"
  kill -0 "$1" 2>/dev/null || fail "the window came back once the game had ended, not with a question"
}

group_gone() { ! group_alive "$1"; }

# Esc on the question ends the game, and the menu is back.
answer_esc() {
  local game win
  game=$(cat "$work/g")
  wait_question "$game"
  win=$(merry_window)
  press_last "$win" Escape
  waits_for 5 group_gone "$game" || fail "Esc did not end the game"
}
# Any other key: the game runs on, hidden; the menu comes back once it has ended. The key makes
# the window go, so it is pressed as the last key (released again for the display).
answer_other_key() {
  local game win
  game=$(cat "$work/g")
  wait_question "$game"
  win=$(merry_window)
  watch_window_goes "$win"
  press_last "$win" x
  wait_window_gone "a key that is not Esc"
  # Gone for good while the game runs: for a second no window comes back.
  ! waits_for 1 merry_shown || fail "the window came back after a key that is not Esc"
  group_alive "$game" || fail "a key that is not Esc ended the game"
  kill -- "-$game"
}

start_game 2 "at the start"
answer_other_key
start_game 1 "after a game left to run hidden"
answer_esc
start_game 2 "after a game ended with Esc"
answer_other_key
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
kill -TERM "$MERRY_PID"
expect_exit 0

echo "PASS"
