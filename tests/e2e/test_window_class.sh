#!/usr/bin/env bash
# The window's class (WM_CLASS), which window managers' rules match, is "merry20" whatever the
# executable is called, also for the window that comes back after a game; the game does not
# inherit it; a class the user names through SDL_VIDEO_X11_WMCLASS is kept.
source "$(dirname "$0")/lib.sh"
start_x
mkdir -p "$E2E_DIR/work" "$E2E_DIR/bin"
# A copy under another name: SDL would otherwise name the class after the executable.
cp "$MERRY_BIN" "$E2E_DIR/bin/renamed-launcher"
MERRY_BIN="$E2E_DIR/bin/renamed-launcher"

window_class() { xprop -id "$1" WM_CLASS 2>/dev/null; }
expect_class() {
  local got
  got=$(window_class "$1")
  [ "$got" = "WM_CLASS(STRING) = \"$2\", \"$2\"" ] || fail "$3: the window's class is: $got"
}

printf '%-30s%-30s' "Environment" "env >game.env" >"$E2E_DIR/work/MERRYMKR.DAT"
start_merry
win=$(merry_window)
expect_class "$win" merry20 "at the start"
choose_game "$win" 1
wait_for_file "$E2E_DIR/work/game.env"
win=$(merry_window)
expect_class "$win" merry20 "back from the game"
grep -E '^SDL_VIDEO_(X11|WAYLAND)_WMCLASS=' "$E2E_DIR/work/game.env" &&
  fail "the game inherited the launcher's window class"
press_last "$win" q
expect_exit 0

SDL_VIDEO_X11_WMCLASS=mine start_merry
win=$(merry_window)
expect_class "$win" mine "with the user's own class"
press_last "$win" q
expect_exit 0
echo "PASS"
