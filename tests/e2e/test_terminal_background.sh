#!/usr/bin/env bash
# The launcher started in the background of an interactive shell (`merry20 &`), in a terminal of
# the test's own: a game that reads the terminal is stopped by it (SIGTTIN), since the terminal
# is the shell's and not the launcher's to give. SIGTERM to the launcher then ends the game and
# the launcher with status 0. 30 rounds (ROUNDS), with three busy loops keeping the machine
# loaded.
source "$(dirname "$0")/lib.sh"
start_x
work="$E2E_DIR/work"
mkdir -p "$work"
ROUNDS=${ROUNDS:-30}
# shellcheck disable=SC2016  # the game's $$ and $l, expanded when it runs
printf '%-30s%-30s' "Reader" 'echo $$>g;read l;echo $l>got' >"$work/MERRYMKR.DAT"

load=()
for _ in 1 2 3; do
  (while :; do :; done) &
  load+=($!)
done
trap 'kill "${load[@]}" 2>/dev/null || true; e2e_cleanup' EXIT

# Processes of group $1 in a state that matches $2 (a zombie waiting for its reaper is none).
group_in_state() { ps -e -o pgid=,stat= | awk -v g="$1" -v s="$2" '$1 == g && $2 ~ s' | grep -q .; }

for ((round = 0; round < ROUNDS; round++)); do
  rm -f "$work"/{g,got,merrypid,status} "$E2E_DIR/shown" "$E2E_DIR/typed"
  echo "round $round" >>"$E2E_DIR/merry.err"  # a failure shows the launcher's lines of each round
  mkfifo "$E2E_DIR/typed"
  # shellcheck disable=SC2016  # expanded by the interactive shell
  (cd "$work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    exec "$E2E_PYTHON" "$E2E_HERE/terminal.py" "$E2E_DIR/shown" "$E2E_DIR/typed" \
    bash --norc --noprofile -i -c '"$0" 2 2>>"$1" & echo $! >merrypid; wait $!; echo $? >status' \
    "$MERRY_BIN" "$E2E_DIR/merry.err") &
  terminal=$!
  wait_for_file "$work/merrypid"
  MERRY_PID=$(cat "$work/merrypid")
  win=$(merry_window)
  wait_not_black "$E2E_DIR/shot.png" 4 100 640 200
  choose_game "$win" 1
  wait_for_file "$work/g"
  group=$(cat "$work/g")
  waits_for 5 group_in_state "$group" '^T' ||
    fail "round $round: the game that reads the terminal was not stopped"
  kill -TERM "$MERRY_PID"
  if ! waits_for 15 ended "$terminal"; then
    kill -KILL "$MERRY_PID" 2>/dev/null || true
    kill -KILL -- "-$group" 2>/dev/null || true
    fail "round $round: the launcher did not end after SIGTERM while its game was stopped"
  fi
  wait "$terminal" || true
  MERRY_PID=""
  [ "$(cat "$work/status")" = 0 ] || fail "round $round: exit status $(cat "$work/status"), expected 0"
  ! group_in_state "$group" '^[^Z]' || fail "round $round: a process of the game's group is left"
  [ ! -e "$work/got" ] || fail "round $round: the game read a line nobody typed"
done
echo "PASS"
