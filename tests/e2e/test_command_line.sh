#!/usr/bin/env bash
# The launcher's own flags: --help and --version print and end with status 0 without opening a
# window; --fullscreen starts in full screen and the tail after it still chooses the options; a
# mistyped flag is told of on standard error, once, and the launcher starts all the same.
source "$(dirname "$0")/lib.sh"

"$MERRY_BIN" --help | grep -q '^usage: merry20' || fail "--help shows no usage"
"$MERRY_BIN" --version | grep -Eq '^merry20 [0-9]+\.[0-9]+' || fail "--version shows no version"

start_x
start_wm
start_merry --fullscreen 2
win=$(merry_window)
whole_screen() { geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'); [ "$geometry" = "1280x1024" ]; }
waits_for 5 whole_screen || fail "the window is $geometry, not the whole 1280x1024 screen"
shot="$E2E_DIR/full.png"
wait_not_black "$shot" 4 100 640 200   # the background of style 2 around the frame
xdotool key --window "$win" q
expect_exit 0

start_merry --fulscreen 3
win=$(merry_window)
xdotool key --window "$win" q
expect_exit 0
grep -- '--fulscreen' "$E2E_DIR/merry.err" | grep -q -- '--help' ||
  fail "the warning does not name --fulscreen and --help: $(cat "$E2E_DIR/merry.err")"
[ "$(grep -c -- '--fulscreen' "$E2E_DIR/merry.err")" -eq 1 ] || fail "more than one warning"
echo "PASS"
