#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions are split into words on purpose
# On SDL's native Wayland driver (sway, headless, as an unprivileged user) the launcher's window
# leaves sway's tree while a game chosen with the pad runs, stays away until the game ends, and
# comes back after it with the menu drawn in it. ROUNDS=n plays the game n times (2 by default).
source "$(dirname "$0")/lib.sh"
source "$E2E_HERE/lib_wayland.sh"
ROUNDS=${ROUNDS:-2}
start_sway
work="$WAY_DIR/work"
# The game runs until the test lets it end; the name is the reference picture's one game.
printf '%-30s%-30s' "Marker" "sh g.sh" >"$work/MERRYMKR.DAT"
printf ': >started\nwhile [ ! -e over ]; do sleep 0.05; done\nrm -f started over\n' >"$work/g.sh"
chown -R "$WAY_UID:$WAY_UID" "$work"
open_way_pad

# Whether the game runs and sway has no window of the launcher's.
game_runs_unseen() { [ -e "$work/started" ] && ! has_window; }

start_merry_wayland "$work" MERRY_TEST_PAD_FIFO="$WAY_PAD" -- 2,S
for ((round = 1; round <= ROUNDS; round++)); do
  wait_way_window
  wait_way_picture "$WAY_SHOT" one_game $MENU_STILL
  # Start (Enter) opens the choice, down steps to game 1, Start takes it, and A says yes (see
  # pad_to_notice of test_wayland_put.sh for why the buttons take turns).
  tap start "open the choice (round $round)" way_still
  tap dpdown "choose game 1 (round $round)" way_changed
  tap start "take the number (round $round)" way_changed
  tap a "start the game (round $round)" game_runs_unseen
  # For a second on the game runs, and the window stays away.
  ! waits_for 1 has_window || fail "round $round: the window came back while the game ran"
  [ -e "$work/started" ] || fail "round $round: the game ended by itself"
  touch "$work/over"
done
wait_way_window
wait_way_picture "$WAY_SHOT" one_game $MENU_STILL
kill -TERM "$MERRY_PID"
expect_exit 0
echo "PASS"
