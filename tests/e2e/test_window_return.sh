#!/usr/bin/env bash
# Coming back from a game under a window manager: the launcher returns as the user left it (full
# screen, or a window at its place and size), in front and with the keyboard, while the game had
# the screen to itself; the state handed to the new run never reaches the game, and a damaged or
# stale one leaves the usual placement.
source "$(dirname "$0")/lib.sh"
start_x
start_wm

WORK="$E2E_DIR/work"
mkdir -p "$WORK"
# The game notes that it runs and what it was given, then waits until the test lets it end.
cat >"$WORK/game.sh" <<'EOF'
env >game.env
touch started
while [ ! -e go ]; do sleep 0.05; done
rm -f go started
EOF
printf '%-30s%-30s' "Waiting Game" "sh game.sh" >"$WORK/MERRYMKR.DAT"

# Inner geometry of a window as "WxH+X+Y".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}
# The geometry once the window manager has done with the window: the same twice in a row,
# 0.2 s apart.
settled_geometry() {
  local last="" now
  for _ in $(seq 50); do
    now=$(geometry "$1")
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
    sleep 0.2   # the pace of the looks for a window that holds still
  done
  fail "the window does not hold still: $now"
}
is_full_screen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }

# Waits until the window's geometry is $2 (the window manager answers a request in its own time).
geometry_is() { [ "$(geometry "$1")" = "$2" ]; }
wait_geometry() {
  waits_for 5 geometry_is "$1" "$2" || fail "the window is $(geometry "$1"), expected $2"
}

no_visible_window() { ! merry_shown; }

# Chooses the game in window $1 and waits until it runs with the launcher's window out of the way;
# runs the command $2 (if any) while the game runs, then ends the game. The window that comes back
# is the new run's: the old one is never shown again.
play_game() {
  local win=$1
  choose_game "$win" 1
  wait_for_file "$WORK/started"
  no_visible_window || fail "the launcher's window is still shown while the game runs"
  grep -q '^MERRY20_WINDOW_STATE=' "$WORK/game.env" && fail "the game was handed the window state"
  [ -z "${2:-}" ] || eval "$2"
  touch "$WORK/go"
}

# Full screen with Alt+Enter: back in full screen.
start_merry 2
win=$(merry_window)
xdotool key --window "$win" alt+Return
wait_geometry "$win" "1280x1024+0+0"
play_game "$win"
win=$(merry_window)
wait_geometry "$win" "1280x1024+0+0"
is_full_screen "$win" || fail "the launcher came back as a window, not in full screen"
wait_not_black "$E2E_DIR/full.png" 4 100 640 200   # the menu is drawn, not only a window

# Back to a window, resized and moved: back at that place and size, twice over (no creeping).
windowed() { ! is_full_screen "$1"; }
xdotool key --window "$win" alt+Return
waits_for 5 windowed "$win" || true
xdotool windowsize --sync "$win" 800 600
xdotool windowmove --sync "$win" 150 120
placed=$(settled_geometry "$win")
[ "${placed%%+*}" = "800x600" ] || fail "the window could not be resized for the test: $placed"
for round in 1 2; do
  play_game "$win"
  win=$(merry_window)
  wait_geometry "$win" "$placed"
  is_full_screen "$win" && fail "the window came back in full screen (round $round)"
done

# Full screen from that window, a game: back in full screen, and leaving it gives that window back.
xdotool key --window "$win" alt+Return
wait_geometry "$win" "1280x1024+0+0"
play_game "$win"
win=$(merry_window)
wait_geometry "$win" "1280x1024+0+0"
xdotool key --window "$win" alt+Return
wait_geometry "$win" "$placed"

press_last "$win" q
expect_exit 0

# Started with --fullscreen, switched to a window: back as a window; the flag was for the start.
start_merry --fullscreen 2
win=$(merry_window)
wait_geometry "$win" "1280x1024+0+0"
xdotool key --window "$win" alt+Return
waits_for 5 windowed "$win" || true
placed=$(settled_geometry "$win")
play_game "$win"
win=$(merry_window)
wait_geometry "$win" "$placed"
is_full_screen "$win" && fail "the launcher came back in full screen after leaving it"

# The other program's window, when it is shown.
other_shown() { xdotool search --onlyvisible --name '^Other$' 2>/dev/null | head -n 1 | grep .; }
# Whether window $1 has the keyboard.
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Focus: another window is clicked while the game runs; afterwards a key typed to whatever has the
# keyboard (no window named) reaches the menu: Q ends the launcher.
other_window() {
  xmessage -geometry 300x100+900+800 -title Other "another program" >/dev/null 2>&1 &
  OTHER_PID=$!
  local other=""
  waits_for 5 other_shown >/dev/null || true
  other=$(other_shown || true)
  [ -n "$other" ] || fail "the other window did not appear"
  xdotool mousemove --window "$other" 20 20 click 1
  wait_until 5 "the other window did not take the keyboard" focus_is "$other"
}
quit_by_unaimed_key() {
  local win=$1
  wait_not_black "$E2E_DIR/back.png" 4 100 640 200
  # As a person would: typed once the window shows that it has the keyboard.
  local focused=""
  waits_for 5 focus_is "$win" || true
  focused=$(xdotool getwindowfocus 2>/dev/null || true)
  [ "$focused" = "$win" ] ||
    fail "the menu came back without the keyboard ($(xdotool getwindowname "$focused" 2>/dev/null) has it)"
  xdotool key q
  expect_exit 0
  kill "$OTHER_PID" 2>/dev/null || true
}
play_game "$win" other_window
quit_by_unaimed_key "$(merry_window)"

# The same under a window manager that gives new windows no focus by itself.
kill "$WM_PID"
wait "$WM_PID" 2>/dev/null || true
sed 's|<focusNew>yes</focusNew>|<focusNew>no</focusNew>|' /etc/xdg/openbox/rc.xml >"$E2E_DIR/rc.xml"
start_wm openbox --config-file "$E2E_DIR/rc.xml"
start_merry 2
win=$(merry_window)
xdotool windowfocus --sync "$win"
play_game "$win" other_window
quit_by_unaimed_key "$(merry_window)"

# Damaged and stale states: the usual 960x720 window in the middle (or full screen for the flag),
# a note on standard error, and the value is gone from the game's environment. PID in a value is
# the launcher's own process id.
start_merry_with_state() {
  local state=$1
  shift
  (cd "$WORK" && state=${state//PID/$BASHPID} &&
    MERRY20_WINDOW_STATE=$state SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$MERRY_BIN" "$@") \
    >"$E2E_DIR/merry.out" 2>"$E2E_DIR/merry.err" &
  MERRY_PID=$!
}
start_merry 2
default=$(settled_geometry "$(merry_window)")
press_last "$(merry_window)" q
expect_exit 0
for state in "1 PID window 0 150 120 80x0 600" "garbage" "1 1 window 0 150 120 800 600" \
  "1 PID window 0 5000 4000 800 600" "1 PID window 0 0 0 3000 2000" "1 PID window 2 10 10 800 600"; do
  start_merry_with_state "$state" 2
  win=$(merry_window)
  wait_geometry "$win" "$default"
  grep -q 'merry20: .*as usual' "$E2E_DIR/merry.err" || fail "no note on the unusable state \"$state\""
  play_game "$win"
  win=$(merry_window)
  wait_geometry "$win" "$default"   # this restart's own state is the default place again
  press_last "$win" q
  expect_exit 0
done
start_merry_with_state "1 PID window 0 150 120 x" --fullscreen 2
wait_geometry "$(merry_window)" "1280x1024+0+0"
press_last "$(merry_window)" q
expect_exit 0
echo "PASS"
