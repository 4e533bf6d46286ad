#!/usr/bin/env bash
# Games launched from full screen, the way a game menu is used, under two window managers side by
# side and with the machine kept busy: the launcher must be alive after every game with its menu
# back. Each window manager gets 30 rounds: 15 in a launcher started with --fullscreen, 15 in one
# made full screen with Alt+Enter, which leaves and enters full screen again before every choice.
# The launcher outlives a request the display refuses, but hiding the window for a game is meant
# to make none: one told on standard error fails the rounds even though the launcher went on.
source "$(dirname "$0")/lib.sh"
start_another_x
start_another_x

full_screen_now() { [[ "$(xprop -id "$1" _NET_WM_STATE)" == *_NET_WM_STATE_FULLSCREEN* ]]; }
windowed_now() { ! full_screen_now "$1"; }
# Whether window $1 is full screen, given a moment for the window manager to get there.
is_full_screen() { waits_for 5 full_screen_now "$1"; }
# Whether window $1 is managed: the window manager has put its state on it.
managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }

# Whether the game in $1 has run $2 times.
games_ran() { [ -e "$1/runs" ] && [ "$(wc -l <"$1/runs")" -ge "$2" ]; }
# Whether the launcher $1 has ended or shows its window.
back_or_ended() { ended "$1" || merry_shown; }

# Plays `rounds` games in the launcher started in $dir with the arguments that follow; `alt`
# makes the window full screen with Alt+Enter before the first choice, and leaves and enters full
# screen with it before every later one. Every game is chosen from full screen.
play_rounds() {
  local dir=$1 rounds=$2 alt=$3 pid win round
  shift 3
  mkdir -p "$dir"
  printf '%-30s%-30s' "Sleeper" "sleep 0.2;echo>>runs" >"$dir/MERRYMKR.DAT"
  start_merry_in "$dir" "$@"
  pid=$(cat "$dir/pid")
  for round in $(seq "$rounds"); do
    win=$(merry_window)
    waits_for 5 managed "$win" || fail "$WM_NAME: the window manager did not take the window before game $round ($*)"
    if [ "$alt" = alt ]; then
      # The first run opens as a window; the later ones come back full screen.
      if [ "$round" -gt 1 ]; then
        is_full_screen "$win" || fail "$WM_NAME: the window did not come back full screen before game $round ($*)"
        press "$win" alt+Return
        waits_for 5 windowed_now "$win" || fail "$WM_NAME: Alt+Enter did not leave full screen before game $round ($*)"
      fi
      press "$win" alt+Return
    fi
    is_full_screen "$win" || fail "$WM_NAME: the window was not full screen before game $round ($*)"
    choose_game "$win" 1
    waits_for 10 games_ran "$dir" "$round" || true
    # The menu of the new run, or the launcher's end.
    waits_for 10 back_or_ended "$pid" || true
    if ! kill -0 "$pid" 2>/dev/null; then
      sed 's/^/  merry20: /' "$dir/merry.err" >&2
      fail "$WM_NAME: the launcher was gone after game $round ($*)"
    fi
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # One line at most in each run: the launcher tells the first refusal only.
  grep 'the display refused a request' "$dir/merry.err" >"$dir/refused" || true
  echo "$WM_NAME: the display refused requests in $(wc -l <"$dir/refused") of $rounds rounds ($*)"
}

# Fails when a run of play_rounds in $1 was refused a request.
expect_no_refusal() {
  [ -s "$1/refused" ] || return 0
  sed 's/^/  /' "$1/refused" >&2
  fail "$WM_NAME: the display refused a request while the window was hidden for a game"
}

# All rounds under window manager $1 on display $2.
rounds_under() {
  export DISPLAY=$2 WM_NAME=$1
  start_wm "$1"
  play_rounds "$E2E_DIR/$1-flag" 15 no --fullscreen 2
  play_rounds "$E2E_DIR/$1-alt" 15 alt 2
  kill "$WM_PID"
  expect_no_refusal "$E2E_DIR/$1-flag"
  expect_no_refusal "$E2E_DIR/$1-alt"
  echo "$1: 30 rounds, the launcher alive after each"
}

rounds_under_both_wms_loaded "a launcher was gone after a game"
echo "PASS"
