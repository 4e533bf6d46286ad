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
presented() { [ "$(presents)" -ge "$1" ]; }
waits_for 10 presented 20 || fail "the menu is not being presented: $(presents) presents"

xdotool windowminimize "$win"
minimised() { [ "$(map_state "$win")" != IsViewable ]; }
wait_until 10 "the window manager did not minimise the window" minimised
# The presents under way when the window went are done once the count holds for 0.2 s (the
# menu presents some 30 frames a second).
last_count=-1
holds() { local now; now=$(presents); [ "$now" -eq "$last_count" ] || { last_count=$now; false; }; }
holds_for_a_moment() { sleep 0.2; holds; }
waits_for 5 holds_for_a_moment || fail "the launcher goes on presenting while minimised"
before=$(presents)
sleep 1.5   # the time a minimised window is watched for presents
after=$(presents)
# The menu publishes about 30 frames a second; a minimised window takes none of them.
[ $((after - before)) -le 1 ] || fail "$((after - before)) presents in 1.5 s while minimised"

xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
restored() { [ "$(map_state "$win")" = IsViewable ]; }
wait_until 10 "the window was not restored" restored
waits_for 5 presented $((after + 1)) || fail "nothing was presented after the window was restored"
shot="$E2E_DIR/restored.png"
wait_colour "$shot" 4 100 640 200 "#0000AA"   # style 2: the blue background is back at once
kill -0 "$MERRY_PID" || fail "the launcher has ended"
press_last "$win" q
expect_exit 0
echo "PASS"
