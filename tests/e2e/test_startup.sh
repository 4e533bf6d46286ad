#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions and tails are split into words on purpose
# Start-up with each kind of command tail: none, an ignored word, the background styles 1, 2 and
# 7 (a blank after the comma is trimmed off), each screen compared with the reference picture of
# the same start; Q ends with status 0, and so does a quit request (as when the window is closed).
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/menu.png"

# Starts the launcher with the tail that follows, waits for the reference screen $1, quits with Q.
menu_matches() {
  local reference=$1 win
  shift
  start_merry "$@"
  win=$(merry_window)
  wait_picture "$shot" "$reference" $MENU_STILL
  press_last "$win" q
  expect_exit 0
}

menu_matches menu_plain                 # black behind the frame, captions, no list
menu_matches menu_plain xyz             # a word that is no option changes nothing
menu_matches menu_style1 1              # concentric circles
menu_matches menu_style7 hello, 7       # two words on the command line: "hello, 7"

# Style 2: the background fills the margins in one colour (attribute 1, which the menu's palette
# rotation steps through the colours), the strip right of x 630 stays black, the work area is black.
start_merry 2
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
expect_colour "$shot" 320 100 640 200 '#000000'
margin=$(frame_colour "$shot" 4 100 640 200)
[ "$margin" != "#000000" ] || fail "the background is missing"
expect_colour "$shot" 4 5 640 200 "$margin"
expect_colour "$shot" 636 100 640 200 '#000000'
press_last "$win" q
expect_exit 0

start_merry
merry_window >/dev/null
kill -TERM "$MERRY_PID"   # SDL turns this into the same quit event as closing the window
expect_exit 0
echo "PASS"
