#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions and tails are split into words on purpose
# A full catalogue of twelve games: they are listed in two columns; a confirmed add shows
# "Sorry! All Spaces Have Been Used!" and after a key the same twelve are listed again; the game
# number 13 in the remove dialog and 0 in the choose dialog show "The Game Number Typed In Was
# Invalid, Please Try Again.  Hit A Key.." and after a key the menu is back; Esc leaves the add
# dialog. Q ends with status 0 and the catalogue's bytes are those written before.
source "$(dirname "$0")/lib.sh"
start_x

CATALOGUE="$E2E_DIR/work/MERRYMKR.DAT"
mkdir -p "$E2E_DIR/work"
write_twelve_games "$CATALOGUE"
cp "$CATALOGUE" "$E2E_DIR/written.dat"
shot="$E2E_DIR/menu.png"

start_merry
win=$(merry_window)
wait_picture "$shot" menu_full $MENU_STILL

# Add a thirteenth: the whole dialog is filled in, the box comes only after the confirmation.
press "$win" a
type_text "$win" "Spare Game"
press "$win" Return
type_text "$win" "spare.exe"
press "$win" Return
type_text "$win" "y"
press "$win" Return
wait_picture "$shot" full_box $DIALOG_STILL
cmp -s "$CATALOGUE" "$E2E_DIR/written.dat" || fail "the full box changed the catalogue"
press "$win" space   # "O.K." is only a label: any key closes the box
wait_picture "$shot" menu_full $MENU_STILL

# Esc in the add dialog puts the menu back as it was, the catalogue untouched.
press "$win" a
type_text "$win" "Never Mind"
press "$win" Escape
wait_picture "$shot" menu_full $MENU_STILL

# Remove game 13: there is none.
press "$win" t
type_text "$win" "13"
press "$win" Return
type_text "$win" "y"
press "$win" Return
wait_picture "$shot" invalid_number $WORK_AREA
press "$win" x
wait_picture "$shot" menu_full $MENU_STILL
cmp -s "$CATALOGUE" "$E2E_DIR/written.dat" || fail "the invalid number changed the catalogue"

# Choose game 0: the same message in the work area, then the menu as it was.
press "$win" space
type_text "$win" "0"
press "$win" Return
type_text "$win" "y"
press "$win" Return
wait_picture "$shot" invalid_number $WORK_AREA
press "$win" x
wait_picture "$shot" menu_full $MENU_STILL

press_last "$win" q
expect_exit 0
cmp -s "$CATALOGUE" "$E2E_DIR/written.dat" || fail "the catalogue's bytes changed"
echo "PASS"
