# shellcheck shell=bash
# Sourced by the benchmark scripts: start_bench_xvfb NAME starts a private Xvfb on a free display
# number, exports DISPLAY and sets `xvfb` to its process id (the caller's cleanup kills it).
start_bench_xvfb() {
  xvfb=""
  for n in $(seq 150 199); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 && return 0
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
  done
  echo "$1: cannot start Xvfb" >&2
  exit 1
}
