#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions and tails are split into words on purpose
# Started with the tail BONUS the launcher shows the bonus game's intro on the text screen; a key
# brings the blue play field with its red floor, the status area, the walls and the ship. Steered
# off the floor again and again the man loses all six lives; "y" at "You Loose!, play again, y/n"
# brings the field back and Esc then ends with status 0; "n" at the prompt ends with status 0.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/bonus.png"

# Regions (x,y,w,h) of the 320 x 200 field that hold still while nobody crashes: the labels of
# the status area with the lives, the level and the score, and the floor between the two cells
# the crash animation blanks.
STATUS="8,8,64,8 200,8,112,8 8,32,80,8 8,56,136,8"
FLOOR="64,153,192,8"
PROMPT_ROW="0,176,320,8"

# The intro, then the field.
start_game() {
  start_merry BONUS
  win=$(merry_window)
  wait_picture "$shot" bonus_intro --fixed 0,0,640,48 0,48,640,352   # three lines, nothing else
  xdotool key --window "$win" space   # any key starts the game
  wait_picture "$shot" bonus_field --fixed $STATUS $FLOOR $PROMPT_ROW
}

# Steers the man off the left end of the floor until the last life is gone and the play-again
# prompt stands on row 23. Keys left over when it comes are arrows, which the prompt ignores.
lose_all_lives() {
  for _ in $(seq 80); do
    press "$win" Left Left Left
    screenshot "$shot"
    [ "$(frame_region_max "$shot" 0 176 320 8 320 200)" -gt 200 ] && break
  done
  wait_picture "$shot" bonus_game_over --fixed $PROMPT_ROW 200,8,112,8   # no lives left
}

start_game
expect_colour "$shot" 160 100 320 200 '#0000AA'   # the background is blue
# The walls rise from the floor's corners (a wall's outer end is at (1,153) and (319,153)).
wait_colour "$shot" 2 153 320 200 '#AA0000'
# The ship crosses row 13 (pixel rows 96 to 103); its cells are light green.
ship_shown() { screenshot "$shot"; [ "$(frame_region_max "$shot" 0 96 320 8 320 200)" -gt 100 ]; }
wait_until 10 "the ship is missing" ship_shown

lose_all_lives
type_text "$win" "y"
press "$win" Return
# The prompt is gone, the floor and the status area are there, the man stands on row 19 in cyan.
wait_picture "$shot" bonus_field --fixed $PROMPT_ROW $FLOOR 8,8,64,8 8,32,80,8 8,56,136,8
"$E2E_PYTHON" "$E2E_HERE/picture.py" colours "$shot" 320 200 0,144,320,8 | grep -q '\b3:' ||
  fail "the man is not on the field after the play-again"
press_last "$win" Escape   # read by the pass loop: the game runs again
expect_exit 0

start_game
lose_all_lives
type_text "$win" "n"
press_last "$win" Return
expect_exit 0
echo "PASS"
