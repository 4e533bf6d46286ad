#!/usr/bin/env bash
# The native Wayland driver (SDL_VIDEODRIVER=wayland) on sway, run headless as an unprivileged
# user (sway refuses root) with a runtime folder of its own: the window's app id is "merry20"
# whatever the executable is called, the launcher says once on standard error when the SDL that
# runs has the Wayland keymap crash (and not otherwise), and SIGTERM ends it with status 0.
source "$(dirname "$0")/lib.sh"
source "$E2E_HERE/lib_wayland.sh"
start_sway
# A copy under another name: SDL would otherwise name the app id after the executable.
mkdir -p "$WAY_DIR/bin"
cp "$MERRY_BIN" "$WAY_DIR/bin/renamed-launcher"
WAY_BIN="$WAY_DIR/bin/renamed-launcher"
start_merry_wayland "$WAY_DIR/work"
wait_way_window

# SDL's version as the launcher runs it: Debian's package of the library.
sdl=$(pkg-config --modversion sdl2)
warnings=$(grep -c "^merry20: SDL $sdl's Wayland driver can crash when keys come from a new keymap" \
  "$E2E_DIR/merry.err" || true)
if dpkg --compare-versions "$sdl" lt 2.30.1; then
  [ "$warnings" -eq 1 ] || fail "SDL $sdl's keymap crash told $warnings times: $(cat "$E2E_DIR/merry.err")"
else
  [ "$warnings" -eq 0 ] || fail "a keymap crash told of on SDL $sdl"
fi
kill -TERM "$MERRY_PID"
expect_exit 0
echo "PASS"
