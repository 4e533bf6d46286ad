#!/usr/bin/env bash
# How a game ends as the launcher sees it: a crash (SIGSEGV) is told on the text screen until a
# key, SIGTERM brings the menu back at once; after a game the process is still named merry20,
# also when its file was deleted meanwhile, and a decoy merry20 in the working folder never runs.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/shot.png"
mkdir -p "$E2E_DIR/bin" "$E2E_DIR/work"
cp "$MERRY_BIN" "$E2E_DIR/bin/merry20"
MERRY_BIN="$E2E_DIR/bin/merry20"
printf '#!/bin/sh\ntouch decoy-ran\n' >"$E2E_DIR/work/merry20"
chmod +x "$E2E_DIR/work/merry20"
printf '%-30s%-30s%-30s%-30s' "Crasher" 'kill -SEGV $$' "Ender" 'kill -TERM $$' \
  >"$E2E_DIR/work/MERRYMKR.DAT"

# The menu of style 2 is drawn where the text screen is black.
start_merry 2
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
choose_game_for_notice "$win" 1 "$shot" "the crash"
win=$NOTICE_WIN
[ "$(frame_region_max "$shot" 0 0 640 16 640 200)" -gt 100 ] || fail "the crash notice is not shown"
kill -0 "$MERRY_PID" || fail "the launcher ended after the crash"
press_last "$win" space
# The menu once drawn (the notice's text screen is black there), then its window: the notice's
# may stay shown a moment while the launcher starts again.
wait_not_black "$shot" 4 100 640 200
win=$(merry_window)
[ "$(cat "/proc/$MERRY_PID/comm")" = merry20 ] || fail "named $(cat "/proc/$MERRY_PID/comm")"

# The file deleted: SIGTERM of the game, and the menu is back at once, still named merry20.
rm "$MERRY_BIN"
choose_game "$win" 2
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
[ "$(cat "/proc/$MERRY_PID/comm")" = merry20 ] || fail "named $(cat "/proc/$MERRY_PID/comm")"
[ ! -e "$E2E_DIR/work/decoy-ran" ] || fail "the decoy in the working folder ran"
press_last "$win" q
expect_exit 0
echo "PASS"
