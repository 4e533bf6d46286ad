#!/usr/bin/env bash
# A game that fails at once (no game data) is told on the text screen with the last line it wrote
# to standard error, which also reaches the launcher's log, until a key; one that fails after a
# while, and one that ends with 0, bring the menu back at once.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/shot.png"
mkdir -p "$E2E_DIR/work"
printf '%-30s%-30s%-30s%-30s%-30s%-30s' \
  "No data" 'echo no ROMs found>&2;exit 1' "Late" 'sleep 3;exit 1' "Fine" 'exit 0' \
  >"$E2E_DIR/work/MERRYMKR.DAT"

# The menu of style 2 is drawn where the text screen is black. The launcher's standard error is
# a file, as from the desktop: the game's is seen.
start_merry 2
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
choose_game_for_notice "$win" 1 "$shot" "the failure"
win=$NOTICE_WIN
# Rows of 8 pixels: the notice, the game's line, the prompt, then nothing.
prompted() { screenshot "$shot"; [ "$(frame_region_max "$shot" 0 16 640 8 640 200)" -gt 100 ]; }
waits_for 5 prompted || true
for row in 0 1 2; do
  [ "$(frame_region_max "$shot" 0 $((row * 8)) 640 8 640 200)" -gt 100 ] ||
    fail "row $((row + 1)) of the notice is empty"
done
[ "$(frame_region_max "$shot" 0 24 640 8 640 200)" -lt 50 ] || fail "the notice has a fourth row"
grep -qx "no ROMs found" "$E2E_DIR/merry.err" || fail "the game's line is not in the launcher's log"
press_last "$win" space
# The menu once drawn (the notice's text screen is black there), then its window: the notice's
# may stay shown a moment while the launcher starts again.
wait_not_black "$shot" 4 100 640 200
win=$(merry_window)

# Failed after three seconds, and ended with 0: the menu comes back by itself.
for game in 2 3; do
  choose_game "$win" $game
  win=$(merry_window)
  wait_not_black "$shot" 4 100 640 200
done
press_last "$win" q
expect_exit 0
echo "PASS"
