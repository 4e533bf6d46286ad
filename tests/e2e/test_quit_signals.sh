#!/usr/bin/env bash
# The launcher asked to end by a signal at the worst moments: 100 SIGTERMs at random moments 0 to
# 50 ms after a game ended (while the launcher winds down and starts itself again), SIGHUPs in the
# menu and at random moments during a game. Every run must end with status 0, none by the signal,
# none still running. Rounds run side by side on five displays.
source "$(dirname "$0")/lib.sh"
for _ in 1 2 3 4 5; do start_another_x; done

# Waits up to 10 s for the launcher $1, a child of this shell, to end; puts how it ended into
# ENDING: its exit status, or "running".
ending_of() {
  local pid=$1 status=0
  if ! waits_for 10 ended "$pid"; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    ENDING=running
    return
  fi
  wait "$pid" || status=$?
  ENDING=$status
}

# One run in $dir: signal $2 sent by the game's own background child $3 ms after `when`
# ("after": the game has ended; "during": the game still runs for 60 ms more) or in the menu.
one_run() {
  local dir=$1 signal=$2 delay=$3 when=$4 pid win
  mkdir -p "$dir"
  rm -f "$dir"/*
  # Read by the shell that runs the game, whose parent is the launcher.
  # shellcheck disable=SC2016  # $PPID is the game shell's, expanded when it runs
  case $when in
    after) printf '(sleep 0.%03d; kill -%s $PPID) &\n' "$delay" "$signal" >"$dir/ender" ;;
    during) printf '(sleep 0.%03d; kill -%s $PPID) &\nsleep 0.11\n' "$delay" "$signal" \
      >"$dir/ender" ;;
  esac
  printf '%-30s%-30s' "Ender" ". ./ender" >"$dir/MERRYMKR.DAT"
  start_merry_in "$dir"
  pid=$(cat "$dir/pid")
  win=$(merry_window)
  if [ "$when" = menu ]; then
    sleep "$(printf '0.%03d' "$delay")"   # the random moment of the signal
    kill "-$signal" "$pid"
  else
    choose_game "$win" 1
  fi
  ending_of "$pid"
  echo "$signal $when ${delay}ms: $ENDING" >>"$dir/../endings"
}

# `runs` runs of signal $3 at moment $4 on display $1, in folder $2.
runs_on() {
  export DISPLAY=$1

  for _ in $(seq "$5"); do one_run "$2/run" "$3" $((RANDOM % 51)) "$4"; done
}

declare -A plan=(
  [0]="TERM after 20" [1]="TERM after 20" [2]="TERM after 20" [3]="TERM after 20"
  [4]="TERM after 20"
)
waiting=()
for i in 0 1 2 3 4; do
  read -r signal when count <<<"${plan[$i]}"
  mkdir -p "$E2E_DIR/d$i"
  runs_on "${E2E_DISPLAYS[$i]}" "$E2E_DIR/d$i" "$signal" "$when" "$count" &
  waiting+=($!)
done
for pid in "${waiting[@]}"; do wait "$pid" || fail "a round did not finish"; done
# SIGHUP in the menu and during a game, on two displays side by side.
runs_on "${E2E_DISPLAYS[0]}" "$E2E_DIR/d0" HUP menu 10 &
menu_runs=$!
runs_on "${E2E_DISPLAYS[1]}" "$E2E_DIR/d1" HUP during 10 &
during_runs=$!
wait "$menu_runs" || fail "a round did not finish"
wait "$during_runs" || fail "a round did not finish"

cat "$E2E_DIR"/d*/endings >"$E2E_DIR/all"
total=$(wc -l <"$E2E_DIR/all")
[ "$total" -eq 120 ] || fail "$total runs instead of 120"
if grep -v ': 0$' "$E2E_DIR/all" >&2; then
  fail "$(grep -vc ': 0$' "$E2E_DIR/all") of $total runs did not end with status 0"
fi
echo "PASS"
