# shellcheck shell=bash
# A private X server for the end-to-end tests and the benchmarks, and openbox on it. Sourced. The server picks a free
# display itself (-displayfd), so two servers never race for one number, and the display is
# checked to be this server's before anyone talks to it.

# Whether every listening socket of display $1 belongs to the process $2: a server that started
# without a lock file, or one on another mount of /tmp, may hold the same display number.
xvfb_owns_display() {
  local n=$1 pid=$2 own inodes inode
  own=$(find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  inodes=$(awk -v path="/tmp/.X11-unix/X$n" \
    '$4 == "00010000" && ($8 == path || $8 == "@" path) { print $7 }' /proc/net/unix)
  [ -n "$inodes" ] || return 1
  for inode in $inodes; do
    grep -qx "$inode" <<<"$own" || return 1
  done
}

# start_private_xvfb LOG starts Xvfb (1280x1024x24, or the screen XVFB_SCREEN names; no TCP) with
# its messages in LOG, exports DISPLAY and sets `xvfb` to its process id; false when it does not come up as its own display.
# -noreset: a server that resets when its last client leaves refuses the next connection while
# it does.
start_private_xvfb() {
  local log=$1 number n=""
  xvfb=""
  number=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$number" >"$log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    # The number comes with a newline once the server accepts connections.
    [ "$(tail -c 1 "$number")" = "" ] && [ -s "$number" ] && { n=$(tr -d '\n' <"$number"); break; }
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number"
  if [ -n "$n" ] && xvfb_owns_display "$n" "$xvfb"; then
    export DISPLAY=":$n"
    return 0
  fi
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
  return 1
}

# start_bench_xvfb NAME: the benchmarks' server; the caller's cleanup kills `xvfb`.
start_bench_xvfb() {
  start_private_xvfb /dev/null && return 0
  echo "$1: cannot start Xvfb" >&2
  exit 1
}

# start_openbox LOG [ARGS...]: starts openbox on DISPLAY with its messages in LOG, sets `openbox`
# to its process id, and returns once it has finished starting (it runs the --startup command
# then); false when that does not come within 20 s. A window mapped while openbox is still
# starting, after it has already named itself the display's window manager, may be left unmapped
# for good: openbox 3.6 loses its map request, and SDL 2.26 waits for the map without end.
start_openbox() {
  local log=$1 started
  shift
  started=$(mktemp -u "${TMPDIR:-/tmp}/openbox-started.XXXXXX")
  openbox --startup "touch '$started'" "$@" >"$log" 2>&1 &
  openbox=$!
  for _ in $(seq 400); do
    [ -e "$started" ] && { rm -f "$started"; return 0; }
    kill -0 "$openbox" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}
