#!/usr/bin/env bash
# The installed program has no test pad: the variable that gives the test program one is nothing
# to it, whatever it names. Nothing is said of it, a FIFO it names is never read, and the launcher
# shows its window and quits with 0 as always.
source "$(dirname "$0")/lib.sh"
start_x
mkfifo "$E2E_DIR/pad"
exec 3<>"$E2E_DIR/pad"
for named in /dev/zero "$E2E_DIR/pad"; do
  export MERRY_TEST_PAD_FIFO=$named
  start_merry
  win=$(merry_window)
  echo "press dpdown" >&3
  press_last "$win" q
  expect_exit 0
  if grep -F MERRY_TEST_PAD_FIFO "$E2E_DIR/merry.err"; then
    fail "the launcher took MERRY_TEST_PAD_FIFO=$named for a test pad"
  fi
  # The line written is still in the FIFO: nobody read it.
  line=""
  read -r -t 2 -u 3 line || true
  [ "$line" = "press dpdown" ] || fail "the launcher read the FIFO that $named names"
done
echo "PASS"
