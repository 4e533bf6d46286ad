#!/usr/bin/env bash
# The launcher as a process: started with standard error closed and no sound device it still
# shows the menu and Q ends it; a quit asked for while a game runs (SIGTERM) ends it after the
# game with status 0 instead of starting it again; without a display it says which one it tried.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/menu.png"
mkdir -p "$E2E_DIR/work"

# Standard error closed, and an audio driver that has no device: the "no sound" line must not go
# into the display connection, which would otherwise have taken descriptor 2.
(cd "$E2E_DIR/work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=no-such-driver exec "$MERRY_BIN" 2,S 2>&-) \
  >"$E2E_DIR/merry.out" &
MERRY_PID=$!
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200   # the background of style 2: the window is drawn
press_last "$win" q
expect_exit 0

# SIGTERM while the game (sleep 2) runs: the game runs to its end, then the launcher ends.
printf '%-30s%-30s' "Sleeper" "touch started;sleep 2;>done" >"$E2E_DIR/work/MERRYMKR.DAT"
start_merry
win=$(merry_window)
choose_game "$win" 1
wait_for_file "$E2E_DIR/work/started"
kill -TERM "$MERRY_PID"
sleep 0.5   # time for the signal to be taken: the launcher must run on all the same
[ -e "$E2E_DIR/work/done" ] && fail "the game had ended before the signal came"
kill -0 "$MERRY_PID" 2>/dev/null || fail "the launcher ended at the signal, while the game ran"
expect_exit 0
[ -e "$E2E_DIR/work/done" ] || fail "the launcher ended before the game did"
[ ! -s "$E2E_DIR/merry.err" ] || fail "the launcher wrote to standard error"

# No display: the message names the display that was tried, or says that none is set.
free=""
for n in $(seq 189 240); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || { free=$n; break; }
done
[ -n "$free" ] || fail "no free display number"
status=0
message=$(cd "$E2E_DIR/work" && env -u WAYLAND_DISPLAY DISPLAY=":$free" "$MERRY_BIN" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "exit status $status without a display, expected 1"
echo "$message" | grep -qx "merry20: no display: nothing answers at DISPLAY=:$free" ||
  fail "the message does not name DISPLAY=:$free: $message"
status=0
message=$(cd "$E2E_DIR/work" && env -u DISPLAY -u WAYLAND_DISPLAY "$MERRY_BIN" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "exit status $status without a display, expected 1"
echo "$message" | grep -qx "merry20: no display: neither DISPLAY nor WAYLAND_DISPLAY is set" ||
  fail "the message does not say that no display is set: $message"
echo "PASS"
