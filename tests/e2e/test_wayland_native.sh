#!/usr/bin/env bash
# The native Wayland driver (SDL_VIDEODRIVER=wayland) on sway, run headless as an unprivileged
# user (sway refuses root) with a runtime folder of its own: the window's app id is "merry20"
# whatever the executable is called, the launcher says once on standard error when the SDL that
# runs has the Wayland keymap crash (and not otherwise), and SIGTERM ends it with status 0.
source "$(dirname "$0")/lib.sh"
command -v sway >/dev/null || fail "sway is missing (scripts/install-deps.sh installs it)"
chmod 755 "$E2E_DIR"   # for the runs as the unprivileged user
way="$E2E_DIR/wayland"
mkdir -p "$way/run" "$way/work" "$way/bin"
# A copy under another name: SDL would otherwise name the app id after the executable.
cp "$MERRY_BIN" "$way/bin/renamed-launcher"
printf 'xwayland disable\n' >"$way/config"
chown -R 65534:65534 "$way"
chmod 700 "$way/run"
# A bare environment, but for the sanitizer builds' settings.
user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin
  HOME="$way/work" XDG_RUNTIME_DIR="$way/run" MERRY_E2E_RUN="$E2E_DIR"
  ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"}
  ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"})

"${user[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$way/config" >"$way/sway.log" 2>&1 &
WM_PID=$!
compositor_up() {
  local f
  kill -0 "$WM_PID" 2>/dev/null || { sed 's/^/  sway: /' "$way/sway.log" >&2; fail "sway has ended"; }
  WAYLAND_SOCKET_NAME="" SWAY_SOCKET=""
  for f in "$way"/run/wayland-*; do [ -S "$f" ] && WAYLAND_SOCKET_NAME=$(basename "$f"); done
  for f in "$way"/run/sway-ipc.*.sock; do [ -S "$f" ] && SWAY_SOCKET=$f; done
  [ -n "$WAYLAND_SOCKET_NAME" ] && [ -n "$SWAY_SOCKET" ]
}
wait_until 20 "sway did not open its sockets" compositor_up
windows() { "${user[@]}" SWAYSOCK="$SWAY_SOCKET" swaymsg -t get_tree 2>/dev/null | grep '"app_id"' || true; }
has_window() { windows | grep -q '"app_id": "merry20"'; }

(cd "$way/work" && exec "${user[@]}" WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" SDL_VIDEODRIVER=wayland \
  SDL_AUDIODRIVER=dummy "$way/bin/renamed-launcher") >"$way/merry.out" 2>"$way/merry.err" &
MERRY_PID=$!
waits_for 30 has_window || fail "no window with the app id merry20 on sway; windows: $(windows)"

# SDL's version as the launcher runs it: Debian's package of the library.
sdl=$(pkg-config --modversion sdl2)
warnings=$(grep -c "^merry20: SDL $sdl's Wayland driver can crash when keys come from a new keymap" \
  "$way/merry.err" || true)
if dpkg --compare-versions "$sdl" lt 2.30.1; then
  [ "$warnings" -eq 1 ] || fail "SDL $sdl's keymap crash told $warnings times: $(cat "$way/merry.err")"
else
  [ "$warnings" -eq 0 ] || fail "a keymap crash told of on SDL $sdl"
fi
kill -TERM "$MERRY_PID"
expect_exit 0
echo "PASS"
