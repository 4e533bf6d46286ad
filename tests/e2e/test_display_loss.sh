#!/usr/bin/env bash
# Losing the display: the launcher's X server is killed 50 times at a random moment, in the menu,
# while a name is typed into the add dialog, and in the bonus game. Every time the launcher ends
# with status 1 and one line on standard error that names the display, never by a signal, and
# the catalogue is as it was. Then 10 times during a game: the game is ended first (SIGHUP, and
# SIGKILL 3 seconds later for one that ignores it), and nothing of it runs on unseen. The runs go
# in LANES lanes side by side, each with X servers and a folder of its own.
source "$(dirname "$0")/lib.sh"
write_twelve_games "$E2E_DIR/catalogue"
RUNS=${RUNS:-50}
GAME_RUNS=${GAME_RUNS:-10}
LANES=${LANES:-5}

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

# A lane's start: its folder $1, and an end that takes its X server and launcher along when it
# fails (the test's own cleanup knows only those of the test's shell).
lane_start() {
  mkdir -p "$1"
  trap 'kill "$XVFB_PID" "$MERRY_PID" 2>/dev/null || true' EXIT
}

# Starts the launcher in the lane's folder $1 with the arguments that follow.
lane_merry() {
  start_merry_in "$@"
  MERRY_PID=$(cat "$1/pid")
}

# Waits for the lane's launcher to end within $1 seconds; fails with $2 unless it ended with
# status 1 and said only the line that names the lost display ($3 holds its standard error).
expect_lost_display() {
  local status=0 expected="merry20: lost the connection to the display (DISPLAY=$DISPLAY)"
  waits_for "$1" ended "$MERRY_PID" || fail "$2: the launcher did not end"
  wait "$MERRY_PID" || status=$?
  MERRY_PID=""
  [ "$status" -eq 1 ] || fail "$2: exit status $status, expected 1"
  [ "$(cat "$3")" = "$expected" ] ||
    fail "$2: standard error is not the one line \"$expected\": $(cat "$3")"
}

# The runs $1, $1 + LANES, ... of the 50 in the menu, the dialog and the bonus game.
loss_runs() {
  local dir="$E2E_DIR/lane$1" run scene signal typing win
  lane_start "$dir"
  for ((run = $1; run < RUNS; run += LANES)); do
    cp "$E2E_DIR/catalogue" "$dir/MERRYMKR.DAT"
    start_x
    case $((run % 3)) in
      0) scene=menu; lane_merry "$dir" 1,S ;;
      1) scene=dialog; lane_merry "$dir" ;;
      2) scene=bonus; lane_merry "$dir" BONUS ;;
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
    expect_lost_display 5 "run $run ($scene, SIG$signal)" "$dir/merry.err"
    cmp -s "$dir/MERRYMKR.DAT" "$E2E_DIR/catalogue" || fail "run $run ($scene): the catalogue changed"
  done
}

# The game runs $1, $1 + LANES, ... of GAME_RUNS: the X server is lost while a game runs.
game_runs() {
  local dir="$E2E_DIR/games$1" run win group left
  lane_start "$dir"
  # shellcheck disable=SC2016  # the game's $$, expanded when it runs
  printf '%-30s%-30s%-30s%-30s' "Sleeper" 'echo $$>g;sleep 300' \
    "Deaf" "trap '' HUP;echo \$\$>g;sleep 300" >"$dir/MERRYMKR.DAT"
  for ((run = $1; run < GAME_RUNS; run += LANES)); do
    rm -f "$dir/g"
    start_x
    lane_merry "$dir"
    win=$(merry_window)
    choose_game "$win" $((run % 2 + 1))
    wait_for_file "$dir/g"
    group=$(cat "$dir/g")
    sleep "0.$((RANDOM % 50 + 5))"   # the random moment of the loss
    kill_x KILL
    # The game is ended first: SIGKILL 3 s after SIGHUP for the one that ignores it.
    waits_for 7.5 ended "$MERRY_PID" || fail "game run $run: the launcher did not end"
    left=no
    group_alive "$group" && left=yes
    if [ "$left" = yes ]; then
      kill -KILL -- "-$group" 2>/dev/null || true
      fail "game run $run: the launcher ended while its game ran on"
    fi
    expect_lost_display 1 "game run $run" "$dir/merry.err"
  done
}

# Runs the lanes of $1 (loss_runs or game_runs) side by side; fails when one of them failed.
in_lanes() {
  local lanes=() lane result=0
  for ((lane = 0; lane < LANES; lane++)); do
    "$1" "$lane" &
    lanes+=($!)
  done
  for lane in "${lanes[@]}"; do wait "$lane" || result=1; done
  [ "$result" -eq 0 ] || fail "a lane of $1 failed"
}

in_lanes loss_runs
in_lanes game_runs
echo "PASS"
