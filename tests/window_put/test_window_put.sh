#!/usr/bin/env bash
# Runs the window put's tests (the binary given) in X servers of their own: 24-bit pixels, where
# the own put works, and 16-bit ones, where it gives way to SDL's window surface.
set -euo pipefail
binary=$(readlink -f "${1:?usage: test_window_put.sh path/to/merry_window_put_tests}")
source "$(dirname "$0")/../../scripts/lib_xvfb.sh"
log=$(mktemp "${TMPDIR:-/tmp}/window-put-xvfb.XXXXXX")
xvfb=""
trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi; rm -f "$log"' EXIT
export SDL_VIDEODRIVER=x11
start_private_xvfb "$log" || { cat "$log" >&2; echo "FAIL: cannot start Xvfb" >&2; exit 1; }
"$binary" --gtest_filter='-*Depth16*'
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
XVFB_SCREEN=1280x1024x16 start_private_xvfb "$log" ||
  { cat "$log" >&2; echo "FAIL: cannot start Xvfb at 16 bits" >&2; exit 1; }
"$binary" --gtest_filter='*Depth16*'
