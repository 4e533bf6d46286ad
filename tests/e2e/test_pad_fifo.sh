#!/usr/bin/env bash
# The test-only pad's variable can neither end nor hold the launcher: naming /dev/zero, or a FIFO
# that gives an endless line, the launcher says so on standard error, shows its window and quits
# with 0 as always.
source "$(dirname "$0")/lib.sh"
start_x
mkfifo "$E2E_DIR/pad"
exec 3<>"$E2E_DIR/pad"
cases=(
  '/dev/zero|/dev/zero is no FIFO; there is no test pad'
  "$E2E_DIR/pad|the test pad is read no more"
)
for k in "${cases[@]}"; do
  IFS='|' read -r named said <<<"$k"
  writer=""
  if [ "$named" = "$E2E_DIR/pad" ]; then
    head -c 200000 /dev/zero >&3 &   # blocks once the FIFO is full and let go
    writer=$!
  fi
  MERRY_TEST_PAD_FIFO=$named start_merry
  win=$(merry_window)
  wait_until 10 "standard error does not say '$said'" grep -qF -- "$said" "$E2E_DIR/merry.err"
  kill -0 "$MERRY_PID" || fail "the launcher ended with $named as its test pad"
  press_last "$win" q
  expect_exit 0
  [ -z "$writer" ] || kill "$writer" 2>/dev/null || true
done
echo "PASS"
