#!/usr/bin/env bash
# Without a GPU the window surface's pixels go through the launcher's own XShm put, and
# MERRY_SDL_WINDOW_SURFACE=1, as the README says, hands them to SDL's window surface instead; the
# menu shows on either (bench/present_probe.c, loaded with LD_PRELOAD, notes which path put the
# frames).
source "$(dirname "$0")/lib.sh"
start_x

probe_lib="$E2E_DIR/present_probe.so"
# shellcheck disable=SC2046
cc -O2 -shared -fPIC -o "$probe_lib" "$E2E_HERE/../../bench/present_probe.c" \
  $(pkg-config --cflags sdl2) -ldl || fail "cannot build the present probe"
probe="$E2E_DIR/presents"
probe_field() { [ -s "$probe" ] && awk -v f="$1" '{ print $f }' "$probe" || echo 0; }

presented_at_least() { [ "$(probe_field 2)" -ge "$1" ]; }

expect_path() {  # letter what MERRY_SDL_WINDOW_SURFACE
  local want=$1 what=$2
  rm -f "$probe"
  export LD_PRELOAD="$probe_lib" MERRY_PRESENT_PROBE="$probe" MERRY_SDL_WINDOW_SURFACE=$3
  start_merry
  unset LD_PRELOAD MERRY_PRESENT_PROBE MERRY_SDL_WINDOW_SURFACE
  win=$(merry_window)
  waits_for 10 presented_at_least 10 || fail "$what: the menu is not being presented"
  [ "$(probe_field 4)" = "$want" ] || fail "$what: presented by path $(probe_field 4), not $want"
  [ "$(probe_field 3)" != 0 ] || fail "$what: every frame put was black"
  screenshot "$E2E_DIR/$want.png"
  [ "$(convert "$E2E_DIR/$want.png" -format '%[fx:maxima]' info:)" != 0 ] ||
    fail "$what: the window shows nothing"
  press_last "$win" q
  expect_exit 0
}
expect_path X "the own put" ""
expect_path S "SDL's window surface" 1
