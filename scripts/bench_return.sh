#!/usr/bin/env bash
# How long the user waits for the menu after a game: from the moment the game's command ends to
# the launcher's new window being mapped, and to its picture showing (a screenshot that is no
# longer black). Runs ROUNDS games (5 unless set) under openbox in its own Xvfb; prints each round
# and the medians. BUILD=dir picks the build.
source "$(dirname "$0")/lib_bench_wm.sh" bench_return
rounds=${ROUNDS:-5}

mkdir -p "$work/run"
# The game notes the moment it ends.
printf '%-30s%-30s' "Quick" "date +%s%N >ended" >"$work/run/MERRYMKR.DAT"
(cd "$work/run" && exec "$merry" 2) >/dev/null 2>"$work/merry.err" &
merry_pid=$!
win=""
for _ in $(seq 100); do win=$(visible_window); [ -n "$win" ] && break; sleep 0.05; done
[ -n "$win" ] || { echo "bench_return: no window" >&2; cat "$work/merry.err" >&2; exit 1; }
sleep 1

mapped=() shown=()
for round in $(seq "$rounds"); do
  rm -f "$work/run/ended"
  xdotool key --window "$win" --delay 80 space 1 Return y
  sleep 0.3
  xdotool key --window "$win" Return 2>/dev/null || true
  xdotool keyup Return
  for _ in $(seq 1000); do [ -s "$work/run/ended" ] && break; sleep 0.005; done
  [ -s "$work/run/ended" ] || { echo "bench_return: the game did not run" >&2; exit 1; }
  ended=$(cat "$work/run/ended")
  # The old window was hidden when the game started and never shows again; the first visible
  # one is the new run's (it may well get the old one's id, so the id tells nothing).
  new=$(wait_window)
  at_map=$(now_ns)
  at_picture=$(picture_shown_ns "$new")
  mapped+=($(((at_map - ended) / 1000000)))
  shown+=($(((at_picture - ended) / 1000000)))
  printf '  round %d: mapped after %4d ms, picture after %4d ms\n' "$round" "${mapped[-1]}" "${shown[-1]}"
  win=$new
  sleep 1
done
echo "game's end to the menu's window mapped:   $(median "${mapped[@]}") ms (median of $rounds)"
echo "game's end to the menu's picture shown:   $(median "${shown[@]}") ms (median of $rounds; a screenshot takes some of it)"
xdotool key --window "$win" q 2>/dev/null || xdotool keyup q
wait "$merry_pid" || true
merry_pid=""
