#!/usr/bin/env bash
# The tests' X server beside other X servers on the machine, on the displays a test would pick:
# the lowest free one and the first of 91-140, both without a lock file (another mount of /tmp,
# or -nolock), so only binding the display shows it is taken. The test must end up on a server of
# its own.
source "$(dirname "$0")/lib.sh"
others=()
stop_others() {
  local pid
  for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done
  e2e_cleanup
}
trap stop_others EXIT

# The lowest free display, the one a server asked to pick (-displayfd) takes; it leaves no lock.
number="$E2E_DIR/other.display"
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>"$number" >>"$E2E_DIR/others.log" 2>&1 &
others+=($!)
waits_for 10 test -s "$number" || true
lowest=$(tr -d '\n' <"$number")
[ -n "$lowest" ] || fail "cannot start another X server"

# The first display of 91-140 without a lock file, as a test once picked, taken by a server that
# leaves out the lock file (only root may), unless a server is there already.
for n in $(seq 91 140); do [ -e "/tmp/.X$n-lock" ] || break; done
if [ ! -e "/tmp/.X11-unix/X$n" ] && [ "$(id -u)" -eq 0 ]; then
  Xvfb ":$n" -nolock -screen 0 320x240x24 -nolisten tcp >>"$E2E_DIR/others.log" 2>&1 &
  others+=($!)
  answers() { DISPLAY=":$1" xdpyinfo >/dev/null 2>&1; }
  waits_for 10 answers "$n" || true
fi

start_x
[ "$DISPLAY" != ":$lowest" ] || fail "the test took the display of another server ($DISPLAY)"
# With the test's server stopped, nothing may answer at its display.
kill -STOP "$XVFB_PID"
answered=0
timeout 2 xdpyinfo >/dev/null 2>&1 && answered=1
kill -CONT "$XVFB_PID"
[ $answered -eq 0 ] || fail "another X server answers at $DISPLAY"

start_merry
win=$(merry_window)
press_last "$win" q
expect_exit 0
