#!/usr/bin/env bash
# The sanitizer build's SDL tests as a developer runs them from a terminal of a desktop session:
# with a display and a session bus in the environment (or a display alone, where the bus library
# tries to start one and fails), ctest runs them clean, and so does their program run by hand with
# the test preset's LeakSanitizer options. The display is an Xvfb and the buses are dbus-daemons
# of the test's own.
set -euo pipefail
build=$(readlink -f "${1:?usage: test_desktop_session.sh BUILD_DIR SDL_TEST_PROGRAM}")
program=$(readlink -f "${2:?usage: test_desktop_session.sh BUILD_DIR SDL_TEST_PROGRAM}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib_xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/merry-desktop.XXXXXX")
xvfb=""
cleanup() {
  local file
  for file in "$work"/*.pid; do
    if [ -f "$file" ]; then kill "$(cat "$file")" 2>/dev/null || true; fi
  done
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The suites that talk to SDL's joystick, event and audio parts: those SDL opens the bus for.
suites='GamepadTest|WindowWaitTest|AudioRestTest'
[[ "${LSAN_OPTIONS:-}" == *suppressions=* ]] ||
  fail "LSAN_OPTIONS names no suppressions: run this through ctest --preset asan-ubsan"
export ASAN_OPTIONS=detect_leaks=1
command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing"
start_private_xvfb "$work/xvfb.log" || fail "cannot start Xvfb as a display of its own"
display=$DISPLAY
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR

# A session bus at an address of its own, and one where a desktop's user bus is found without
# one: the socket "bus" in the runtime folder.
mkdir -m 700 "$work/run" "$work/run-with-bus"
address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/address-bus.pid")
dbus-daemon --session --fork --address="unix:path=$work/run-with-bus/bus" \
  --print-pid=3 3>"$work/runtime-bus.pid"
for _ in $(seq 50); do
  [ -S "$work/run-with-bus/bus" ] && break
  sleep 0.1
done
if [ -z "$address" ] || [ ! -S "$work/run-with-bus/bus" ]; then
  fail "cannot start the session buses"
fi

settings=(
  "a bus at an address|DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$address XDG_RUNTIME_DIR=$work/run"
  "a bus in the runtime folder|DISPLAY=$display XDG_RUNTIME_DIR=$work/run-with-bus"
  "a display alone|DISPLAY=$display XDG_RUNTIME_DIR=$work/run"
)
for setting in "${settings[@]}"; do
  name=${setting%%|*}
  read -r -a variables <<<"${setting#*|}"
  if ! env "${variables[@]}" ctest --test-dir "$build" -R "^($suites)\." -j 4 \
    --output-on-failure >"$work/ctest.log" 2>&1; then
    cat "$work/ctest.log" >&2
    fail "ctest fails with $name"
  fi
  grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$work/ctest.log" ||
    fail "ctest ran none of $suites with $name: $(tail -n 3 "$work/ctest.log")"
  if ! env "${variables[@]}" "$program" --gtest_filter="${suites//|/.*:}.*" \
    >"$work/program.log" 2>&1; then
    tail -n 30 "$work/program.log" >&2
    fail "the test program run by hand fails with $name"
  fi
done
echo PASS
