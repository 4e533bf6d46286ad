#!/usr/bin/env bash
# A game started by a launcher that runs in a terminal has that terminal: it reads a line typed
# there, and Ctrl+C typed there ends the game and not the launcher, whose menu comes back; Ctrl+Z
# does not leave the game stopped behind the hidden launcher. The terminal is a pseudo-terminal
# of the test's own (terminal.py), and the launcher the real one in Xvfb.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/shot.png"
work="$E2E_DIR/work"
mkdir -p "$work"
shown="$E2E_DIR/shown"
typed="$E2E_DIR/typed"
mkfifo "$typed"
# Commands of at most 30 characters, the catalogue's field.
# shellcheck disable=SC2016  # $l is the game's, expanded when it runs
printf '%-30s%-30s%-30s%-30s%-30s%-30s' \
  "Reader" 'echo ready;read l;echo $l>got' \
  "Sleeper" 'echo zz;sleep 300;touch on' \
  "Stopper" 'echo reading;read l;echo $l>g2' >"$work/MERRYMKR.DAT"

(cd "$work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  exec "$E2E_PYTHON" "$E2E_HERE/terminal.py" "$shown" "$typed" "$MERRY_BIN" 2) \
  2>"$E2E_DIR/merry.err" &
MERRY_PID=$!
exec 3>"$typed"
# Typing into a terminal whose launcher has ended fails the test instead of killing it.
trap '' PIPE
type_in() { printf '%b' "$1" >&3 || fail "the terminal is gone: the launcher has ended"; }

# Waits until the terminal has shown the text $1.
wait_shown() {
  wait_until 10 "the terminal did not show \"$1\"" grep -q "$1" "$shown"
}

# The menu of style 2 is drawn where the text screen is black.
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
choose_game "$win" 1
wait_shown ready
type_in 'typed words\n'
wait_for_file "$work/got"
[ "$(cat "$work/got")" = "typed words" ] || fail "the game read \"$(cat "$work/got")\""
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200

choose_game "$win" 2
wait_shown zz
own_pid_of "sleep 300" >/dev/null
# Again until the menu is back: one that comes while the game's shell starts its next command
# is the shell's to lose.
back=""
for _ in $(seq 10); do
  type_in '\003'
  waits_for 1 merry_shown && { back=yes; break; }
done
[ -n "$back" ] || fail "the menu did not come back after Ctrl+C"
kill -0 "$MERRY_PID" 2>/dev/null || fail "Ctrl+C ended the launcher"
[ ! -e "$work/on" ] || fail "the game went on after Ctrl+C"
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200

choose_game "$win" 3
wait_shown reading
# The line typed after Ctrl+Z waits in the terminal until the launcher has let the game go on.
type_in '\032'
type_in 'after the stop\n'
wait_for_file "$work/g2"
[ "$(cat "$work/g2")" = "after the stop" ] || fail "the game read \"$(cat "$work/g2")\""
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
press_last "$win" q
expect_exit 0
echo "PASS"
