#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions and tails are split into words on purpose
# The catalogue on the real launcher: a game is added through the add dialog and listed, chosen
# through the key bar's prompt (its command line writes a marker file), the launcher comes back
# by itself with the same options, the game is removed, and Q ends the launcher with status 0.
# Each screen is compared with the reference picture of the same moment.
source "$(dirname "$0")/lib.sh"
start_x

CATALOGUE="$E2E_DIR/work/MERRYMKR.DAT"
shot="$E2E_DIR/menu.png"

start_merry 2,S
win=$(merry_window)
wait_picture "$shot" menu_style2 $MENU_STILL   # the blue background, the frame, an empty list
cmdline=$(tr '\0' ' ' < "/proc/$MERRY_PID/cmdline")

# Add: A, the name, the command line (quotes and a redirection, as typed on any command line).
press "$win" a
type_text "$win" "Marker"
press "$win" Return
type_text "$win" "echo \"it ran\" >marker"
press "$win" Return
wait_picture "$shot" add_dialog $DIALOG_STILL   # both fields filled in, the question asked
type_text "$win" "y"
press "$win" Return
wait_picture "$shot" one_game $MENU_STILL
[ "$(stat -c %s "$CATALOGUE")" -eq 60 ] || fail "the catalogue holds $(stat -c %s "$CATALOGUE") bytes"
[ "$(head -c 30 "$CATALOGUE")" = "Marker                        " ] || fail "the stored name is wrong"
[ "$(tail -c 30 "$CATALOGUE")" = 'echo "it ran" >marker         ' ] || fail "the stored command is wrong"

# Choose it: any key, the number, yes. The command runs, then the launcher starts afresh.
press "$win" space
type_text "$win" "1"
press "$win" Return
type_text "$win" "y"
wait_picture "$shot" choose_prompt $MENU_STILL   # the question in the key bar, answered
press_last "$win" Return
wait_for_file "$E2E_DIR/work/marker"
[ "$(cat "$E2E_DIR/work/marker")" = "it ran" ] || fail "the game's command wrote: $(cat "$E2E_DIR/work/marker")"
win=$(merry_window)
kill -0 "$MERRY_PID" 2>/dev/null || fail "the launcher did not come back"
[ "$(tr '\0' ' ' < "/proc/$MERRY_PID/cmdline")" = "$cmdline" ] || fail "the options changed"
wait_picture "$shot" one_game $MENU_STILL   # style 2 again, and the game still listed

# Remove it: T, the number, yes. The catalogue is empty and the list with it.
press "$win" t
type_text "$win" "1"
press "$win" Return
type_text "$win" "y"
press "$win" Return
wait_picture "$shot" menu_style2 $MENU_STILL
[ "$(stat -c %s "$CATALOGUE")" -eq 0 ] || fail "the catalogue still holds $(stat -c %s "$CATALOGUE") bytes"
# The lock file stays beside the catalogue for the next change.
[ "$(find "$E2E_DIR/work" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')" = \
  ".MERRYMKR.DAT.merry20-lock MERRYMKR.DAT marker " ] ||
  fail "files left: $(ls "$E2E_DIR/work")"

press_last "$win" q
expect_exit 0
[ "$(stat -c %s "$CATALOGUE")" -eq 0 ] || fail "the catalogue holds $(stat -c %s "$CATALOGUE") bytes after the quit"
echo "PASS"
