#!/usr/bin/env bash
# How long the user waits for the menu after a game: from the moment the game's command ends to
# the launcher's new window being mapped, and to its picture showing (a screenshot that is no
# longer black). Runs ROUNDS games (5 unless set) under openbox in its own Xvfb; prints each round
# and the medians. BUILD=dir picks the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib_xvfb.sh
build=$(readlink -f "${BUILD:-build}")
merry="$build/merry20"
rounds=${ROUNDS:-5}
[ -x "$merry" ] || { echo "bench_return: no $merry (build first)" >&2; exit 1; }
work=$(mktemp -d)
xvfb="" wm="" merry_pid=""
cleanup() {
  if [ -n "$merry_pid" ]; then kill "$merry_pid" 2>/dev/null || true; fi
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER=x11

start_bench_xvfb bench_return
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

now_ns() { date +%s%N; }
visible_window() { xdotool search --onlyvisible --name '^Merrymakers$' 2>/dev/null | head -n 1 || true; }
# The colour at the middle of the left edge of the window's picture (style 2: blue, not black).
edge_colour() {
  local size h
  size=$(xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  h=${size#* }
  import -window "$1" -crop "1x1+4+$((h / 2))" -depth 8 txt:- 2>/dev/null |
    tail -n 1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 || true
}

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
  new=""
  for _ in $(seq 2000); do
    new=$(visible_window)
    [ -n "$new" ] && break
    sleep 0.002
  done
  [ -n "$new" ] || { echo "bench_return: the menu did not come back" >&2; exit 1; }
  at_map=$(now_ns)
  at_picture=""
  for _ in $(seq 200); do
    colour=$(edge_colour "$new")
    if [ -n "$colour" ] && [ "$colour" != "#000000" ]; then at_picture=$(now_ns); break; fi
  done
  [ -n "$at_picture" ] || { echo "bench_return: the menu stayed black" >&2; exit 1; }
  mapped+=($(((at_map - ended) / 1000000)))
  shown+=($(((at_picture - ended) / 1000000)))
  printf '  round %d: mapped after %4d ms, picture after %4d ms\n' "$round" "${mapped[-1]}" "${shown[-1]}"
  win=$new
  sleep 1
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "game's end to the menu's window mapped:   $(median "${mapped[@]}") ms (median of $rounds)"
echo "game's end to the menu's picture shown:   $(median "${shown[@]}") ms (median of $rounds; a screenshot takes some of it)"
xdotool key --window "$win" q 2>/dev/null || xdotool keyup q
wait "$merry_pid" || true
merry_pid=""
