#!/usr/bin/env bash
# Losing the display: the launcher's X server is killed 50 times at a random moment, in the menu,
# while a name is typed into the add dialog, and in the bonus game. Every time the launcher ends
# with status 1 and one line on standard error that names the display, never by a signal, and
# the catalogue is as it was. Then 10 times during a game: the game is ended first (SIGHUP, and
# SIGKILL 3 seconds later for one that ignores it), and nothing of it runs on unseen.
source "$(dirname "$0")/lib.sh"
CATALOGUE="$E2E_DIR/work/MERRYMKR.DAT"
mkdir -p "$E2E_DIR/work"
write_twelve_games "$E2E_DIR/catalogue"
RUNS=${RUNS:-50}

# Ends this run's X server by its PID: a crash (SIGKILL, which leaves its lock file for us to
# remove) or an orderly shutdown (SIGTERM). A server of a test beside this one may take the
# display number as soon as ours has gone: its lock file names it, and then both files are its.
kill_x() {
  local signal=$1 display=${DISPLAY#:} killed=$XVFB_PID
  kill "-$signal" "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  if [ "$(tr -d ' \n' <"/tmp/.X${display}-lock" 2>/dev/null)" = "$killed" ]; then
    rm -f "/tmp/.X${display}-lock" "/tmp/.X11-unix/X${display}"
  fi
}

for ((run = 0; run < RUNS; run++)); do
  cp "$E2E_DIR/catalogue" "$CATALOGUE"
  start_x
  case $((run % 3)) in
    0) scene=menu; start_merry 1,S ;;
    1) scene=dialog; start_merry ;;
    2) scene=bonus; start_merry BONUS ;;
  esac
  win=$(merry_window)
  typing=""
  case $scene in
    dialog)
      press "$win" a
      xdotool type --window "$win" --delay 40 "Lunar Lander" 2>/dev/null &
      typing=$!
      ;;
    bonus) press "$win" space ;;
  esac
  sleep "0.$((RANDOM % 90 + 5))"   # the random moment of the loss
  signal=KILL
  ((run % 2)) && signal=TERM
  kill_x "$signal"
  [ -z "$typing" ] || wait "$typing" 2>/dev/null || true
  status=0
  waits_for 5 ended "$MERRY_PID" || fail "run $run ($scene, SIG$signal): the launcher did not end"
  wait "$MERRY_PID" || status=$?
  MERRY_PID=""
  [ "$status" -eq 1 ] || fail "run $run ($scene, SIG$signal): exit status $status, expected 1"
  expected="merry20: lost the connection to the display (DISPLAY=$DISPLAY)"
  [ "$(cat "$E2E_DIR/merry.err")" = "$expected" ] ||
    fail "run $run ($scene, SIG$signal): standard error is not the one line \"$expected\""
  cmp -s "$CATALOGUE" "$E2E_DIR/catalogue" || fail "run $run ($scene): the catalogue changed"
done

GAME_RUNS=${GAME_RUNS:-10}
# shellcheck disable=SC2016  # the game's $$, expanded when it runs
printf '%-30s%-30s%-30s%-30s' "Sleeper" 'echo $$>g;sleep 300' \
  "Deaf" "trap '' HUP;echo \$\$>g;sleep 300" >"$CATALOGUE"
for ((run = 0; run < GAME_RUNS; run++)); do
  rm -f "$E2E_DIR/work/g"
  start_x
  start_merry
  win=$(merry_window)
  choose_game "$win" $((run % 2 + 1))
  wait_for_file "$E2E_DIR/work/g"
  group=$(cat "$E2E_DIR/work/g")
  sleep "0.$((RANDOM % 50 + 5))"   # the random moment of the loss
  kill_x KILL
  # The game is ended first: SIGKILL 3 s after SIGHUP for the one that ignores it.
  waits_for 7.5 ended "$MERRY_PID" || fail "game run $run: the launcher did not end"
  left=no
  group_alive "$group" && left=yes
  status=0
  wait "$MERRY_PID" || status=$?
  MERRY_PID=""
  if [ "$left" = yes ]; then
    kill -KILL -- "-$group" 2>/dev/null || true
    fail "game run $run: the launcher ended while its game ran on"
  fi
  [ "$status" -eq 1 ] || fail "game run $run: exit status $status, expected 1"
  expected="merry20: lost the connection to the display (DISPLAY=$DISPLAY)"
  [ "$(cat "$E2E_DIR/merry.err")" = "$expected" ] ||
    fail "game run $run: standard error is not the one line \"$expected\""
done
echo "PASS"
