# shellcheck shell=bash
# The set-up of the benchmarks that watch the launcher's window come back under a window manager
# (bench_return.sh, bench_pad_exit.sh). Sourced by a script in scripts/ with its name as the first
# argument: the build's program to measure (BUILD=dir, build unless set; bench_program, merry20
# unless set before) as `merry`, a scratch folder `work`
# removed at the end with the launcher (`merry_pid`), openbox and the benchmark's own Xvfb.
set -euo pipefail
bench_name=$1
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/lib_xvfb.sh
build=$(readlink -f "${BUILD:-build}")
merry="$build/${bench_program:-merry20}"
[ -x "$merry" ] || { echo "$bench_name: no $merry (build first)" >&2; exit 1; }
work=$(mktemp -d)
xvfb="" wm="" merry_pid=""
cleanup() {
  if [ -n "$merry_pid" ]; then kill "$merry_pid" 2>/dev/null || true; fi
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER=x11
start_bench_xvfb "$bench_name"
start_openbox /dev/null || { echo "$bench_name: openbox did not start" >&2; exit 1; }
wm=$openbox

now_ns() { date +%s%N; }
visible_window() { xdotool search --onlyvisible --name '^Merrymakers$' 2>/dev/null | head -n 1 || true; }
# The first visible launcher window, watched for closely (at most 4 s).
wait_window() {
  local w=""
  for _ in $(seq 2000); do w=$(visible_window); [ -n "$w" ] && { echo "$w"; return 0; }; sleep 0.002; done
  echo "$bench_name: no window" >&2
  exit 1
}
# The colour at the middle of the left edge of the window's picture (style 2: blue, not black).
edge_colour() {
  local h
  h=$(xwininfo -id "$1" | awk '/Height:/ { print $2 }')
  import -window "$1" -crop "1x1+4+$((h / 2))" -depth 8 txt:- 2>/dev/null |
    tail -n 1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 || true
}
# The moment (ns) the picture of window $1 is no longer black: the menu shown.
picture_shown_ns() {
  local colour
  for _ in $(seq 200); do
    colour=$(edge_colour "$1")
    if [ -n "$colour" ] && [ "$colour" != "#000000" ]; then now_ns; return 0; fi
  done
  echo "$bench_name: the menu stayed black" >&2
  exit 1
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
