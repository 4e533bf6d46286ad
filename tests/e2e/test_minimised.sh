#!/usr/bin/env bash
# A minimised window is not drawn: while it is minimised the launcher presents nothing (the menu
# goes on by itself), and when it is restored the current frame is shown at once.
source "$(dirname "$0")/lib.sh"
start_x
start_wm

# Counts the launcher's presents (bench/present_probe.c, loaded with LD_PRELOAD).
probe_lib="$E2E_DIR/present_probe.so"
# shellcheck disable=SC2046
cc -O2 -shared -fPIC -o "$probe_lib" "$E2E_HERE/../../bench/present_probe.c" \
  $(pkg-config --cflags sdl2) -ldl || fail "cannot build the present probe"
probe="$E2E_DIR/presents"
presents() { [ -s "$probe" ] && awk '{ print $2 }' "$probe" || echo 0; }
map_state() { xwininfo -id "$1" | awk '/Map State:/ { print $3 }'; }

export LD_PRELOAD="$probe_lib" MERRY_PRESENT_PROBE="$probe"
start_merry 2
unset LD_PRELOAD MERRY_PRESENT_PROBE
win=$(merry_window)
for _ in $(seq 50); do [ "$(presents)" -ge 20 ] && break; sleep 0.1; done
[ "$(presents)" -ge 20 ] || fail "the menu is not being presented: $(presents) presents"

xdotool windowminimize "$win"
for _ in $(seq 50); do [ "$(map_state "$win")" != IsViewable ] && break; sleep 0.1; done
[ "$(map_state "$win")" != IsViewable ] || fail "the window manager did not minimise the window"
sleep 0.3
before=$(presents)
sleep 1.5
after=$(presents)
# The menu publishes about 30 frames a second; a minimised window takes none of them.
[ $((after - before)) -le 1 ] || fail "$((after - before)) presents in 1.5 s while minimised"

xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
for _ in $(seq 50); do [ "$(map_state "$win")" = IsViewable ] && break; sleep 0.05; done
[ "$(map_state "$win")" = IsViewable ] || fail "the window was not restored"
sleep 0.3
[ "$(presents)" -gt "$after" ] || fail "nothing was presented after the window was restored"
shot="$E2E_DIR/restored.png"
wait_colour "$shot" 4 100 640 200 "#0000AA"   # style 2: the blue background is back at once
kill -0 "$MERRY_PID" || fail "the launcher has ended"
press_last "$win" q
expect_exit 0
echo "PASS"
