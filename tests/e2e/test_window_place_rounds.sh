#!/usr/bin/env bash
# The window's place across full screen and games, to the pixel, under two window managers side by
# side with the machine kept busy. On a 1280x800 screen the usual window in the middle reaches
# 10 pixels into icewm's panel: icewm maps no window there and moves one asked to go there, but
# gives that place back to a window that leaves full screen unless the window asks for its place
# again. Each window manager gets 30 rounds in three launchers started with --fullscreen; a round
# leaves full screen (the window must be where a launcher started as a window puts it), plays a
# game from the window (back at the same place), and enters full screen again; every other round
# also plays a game from full screen, so that the next round leaves a full screen made after a
# restart. Before them, games from a launcher started as a window, which never is full screen.
source "$(dirname "$0")/lib.sh"
export XVFB_SCREEN=1280x800x24
start_another_x
start_another_x

# Inner geometry of a window as "WxH+X+Y".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}
# The geometry once the window manager has done with the window: the same three times in a row.
settled_geometry() {
  local last="" now same=0
  for _ in $(seq 50); do
    now=$(geometry "$1")
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && { echo "$now"; return 0; }
    else
      same=0
    fi
    last=$now
    sleep 0.15   # the pace of the looks for a window that holds still
  done
  echo "moving:$now"
}
# Whether window $1 is (or, $2 = no, is not) full screen now.
full_screen_now_is() {
  if [[ "$(xprop -id "$1" _NET_WM_STATE)" == *_NET_WM_STATE_FULLSCREEN* ]]; then [ "$2" = yes ]
  else [ "$2" = no ]; fi
}
# The same, given a moment for the window manager.
full_screen_is() { waits_for 5 full_screen_now_is "$1" "$2"; }

# Whether the game in $1 has run $2 times.
games_ran() { [ -e "$1/runs" ] && [ "$(wc -l <"$1/runs")" -ge "$2" ]; }
# Whether the launcher $1 has ended or shows its window.
back_or_ended() { ended "$1" || merry_shown; }

# Chooses the game in the launcher of $dir (process $pid) and waits for the menu of the new run:
# game number $games.
play_game() {
  choose_game "$1" 1
  waits_for 10 games_ran "$dir" "$games" || true
  waits_for 10 back_or_ended "$pid" || true
  merry_shown && return 0
  sed 's/^/  merry20: /' "$dir/merry.err" >&2
  fail "$WM_NAME: no menu after game $games"
}

# Three games from the window of the launcher in $dir, which is at $1: back there after each.
windowed_games() {
  local place
  for _ in 1 2 3; do
    games=$((games + 1))
    play_game "$(merry_window)"
    place=$(settled_geometry "$(merry_window)")
    [ "$place" = "$1" ] || fail "$WM_NAME: the window left at $1 came back at $place (no full screen)"
  done
}

# All rounds under window manager $1 on display $2.
rounds_under() {
  export DISPLAY=$2 WM_NAME=$1
  local dir="$E2E_DIR/$1" usual place win run round games=0 pid
  start_wm "$1"
  mkdir -p "$dir"
  printf '%-30s%-30s' "Quick Game" "sleep 0.2;echo>>runs" >"$dir/MERRYMKR.DAT"
  # Where the window manager puts the launcher started as a window; games from that window and
  # from one moved elsewhere, never full screen, come back there.
  start_merry_in "$dir" 2
  pid=$(cat "$dir/pid")
  win=$(merry_window)
  usual=$(settled_geometry "$win")
  windowed_games "$usual"
  win=$(merry_window)
  xdotool windowmove "$win" 90 20
  place=$(settled_geometry "$win")
  [ "$place" != "$usual" ] || fail "$1: the window could not be moved for the test"
  windowed_games "$place"
  press_last "$(merry_window)" q
  wait "$pid" || true
  for run in 1 2 3; do
    start_merry_in "$dir" --fullscreen 2
    pid=$(cat "$dir/pid")
    for round in $(seq $((run * 10 - 9)) $((run * 10))); do
      win=$(merry_window)
      full_screen_is "$win" yes || fail "$1: round $round did not begin in full screen"
      press "$win" alt+Return
      full_screen_is "$win" no || fail "$1: Alt+Enter did not leave full screen (round $round)"
      place=$(settled_geometry "$win")
      [ "$place" = "$usual" ] ||
        fail "$1: leaving full screen put the window at $place, a window starts at $usual (round $round)"
      games=$((games + 1))
      play_game "$win"
      win=$(merry_window)
      place=$(settled_geometry "$win")
      [ "$place" = "$usual" ] || fail "$1: the window left at $usual came back at $place (round $round)"
      full_screen_is "$win" no || fail "$1: the window came back in full screen (round $round)"
      press "$win" alt+Return
      full_screen_is "$win" yes || fail "$1: Alt+Enter did not enter full screen (round $round)"
      if [ $((round % 2)) -eq 1 ]; then
        games=$((games + 1))
        play_game "$win"
      fi
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  kill "$WM_PID"
  echo "$1: 30 rounds and 6 games from a window, $games games in all, the window where it was left after each"
}

rounds_under_both_wms_loaded "the window was not where it was left"
echo "PASS"
