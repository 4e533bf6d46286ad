# shellcheck shell=bash
# sway, run headless as an unprivileged user (it refuses root) with a runtime folder of its own,
# for the tests of SDL's native Wayland driver: its start, its sockets, swaymsg, the launcher's
# window in its tree and grim's pictures of it. Source it after lib.sh.

command -v sway >/dev/null || fail "sway is missing (scripts/install-deps.sh installs it)"
source "$E2E_HERE/../../scripts/lib_sway.sh"
WAY_DIR="$E2E_DIR/wayland"
WAYLAND_SOCKET_NAME=""
SWAY_SOCKET=""
# The id of the unprivileged user the compositor, the launcher and every client run as.
WAY_UID=65534

# start_sway [CONFIG LINE...]: starts sway on a headless output, drawn by pixman (no GPU), with
# no Xwayland, without borders or title bars (the window's rectangle is then its picture's), and
# with the configuration lines given; waits until it has opened its Wayland and IPC sockets.
start_sway() {
  chmod 755 "$E2E_DIR"   # for the runs as the unprivileged user
  mkdir -p "$WAY_DIR/run" "$WAY_DIR/work"
  {
    printf '%s\n' "xwayland disable" "default_border none" "default_floating_border none"
    printf '%s\n' "$@"
  } >"$WAY_DIR/config"
  chown -R "$WAY_UID:$WAY_UID" "$WAY_DIR"
  chmod 700 "$WAY_DIR/run"
  # A bare environment, but for the sanitizer builds' settings.
  WAY_USER=(setpriv "--reuid=$WAY_UID" "--regid=$WAY_UID" --clear-groups env -i PATH=/usr/bin:/bin
    HOME="$WAY_DIR/work" XDG_RUNTIME_DIR="$WAY_DIR/run" MERRY_E2E_RUN="$E2E_DIR"
    ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"}
    ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"})
  "${WAY_USER[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$WAY_DIR/config" >"$WAY_DIR/sway.log" 2>&1 &
  WM_PID=$!
  wait_until 20 "sway did not open its sockets" compositor_up
}

# Whether sway has opened its sockets; their names go to WAYLAND_SOCKET_NAME and SWAY_SOCKET.
compositor_up() {
  local f
  kill -0 "$WM_PID" 2>/dev/null || { sed 's/^/  sway: /' "$WAY_DIR/sway.log" >&2; fail "sway has ended"; }
  WAYLAND_SOCKET_NAME="" SWAY_SOCKET=""
  for f in "$WAY_DIR"/run/wayland-*; do [ -S "$f" ] && WAYLAND_SOCKET_NAME=$(basename "$f"); done
  for f in "$WAY_DIR"/run/sway-ipc.*.sock; do [ -S "$f" ] && SWAY_SOCKET=$f; done
  [ -n "$WAYLAND_SOCKET_NAME" ] && [ -n "$SWAY_SOCKET" ]
}

# Runs a command as the compositor's user, as one of its clients.
as_client() { "${WAY_USER[@]}" WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" SWAYSOCK="$SWAY_SOCKET" "$@"; }
# swaymsg ARGS...: a message to sway; its answer on standard output.
sway_msg() { as_client swaymsg "$@"; }
# sway_do COMMAND...: a command to sway for the launcher's window; fails the test when sway
# refuses it.
sway_do() {
  local answer
  answer=$(sway_msg "[app_id=\"^merry20\$\"] $*" 2>&1) || fail "sway refused \"$*\": $answer"
}

# start_merry_wayland DIR [VAR=VALUE...] [-- ARG...]: starts the program (MERRY_BIN, or WAY_BIN)
# in the folder DIR as a client of sway, on SDL's native Wayland driver, with the variables and
# the arguments given; its output goes to $E2E_DIR/merry.out and $E2E_DIR/merry.err.
start_merry_wayland() {
  local dir=$1 vars=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  (cd "$dir" && exec "${WAY_USER[@]}" WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" \
    SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "${vars[@]}" "${WAY_BIN:-$MERRY_BIN}" "$@") \
    >"$E2E_DIR/merry.out" 2>"$E2E_DIR/merry.err" &
  MERRY_PID=$!
}

# The app ids of sway's windows, a line each.
windows() { sway_msg -t get_tree 2>/dev/null | grep '"app_id"' || true; }

# The launcher's window in sway's tree as "x y width height fullscreen visible" (its picture's
# rectangle on the output, in pixels); nothing when sway has no window of the app id merry20.
way_window() {
  sway_msg -t get_tree 2>/dev/null | SWAY_PYTHON=$E2E_PYTHON sway_view merry20
}
has_window() { [ -n "$(way_window)" ]; }
# Whether sway shows the launcher's window at the size $1 x $2 (and, with $3, full screen or not:
# 1 or 0).
window_is() {
  local x y w h full _
  read -r x y w h full _ <<<"$(way_window)" || return 1
  [ "${w:-}" = "$1" ] && [ "$h" = "$2" ] && { [ -z "${3:-}" ] || [ "$full" = "$3" ]; }
}
# The launcher's window, once sway has it: fails the test when it does not come.
wait_way_window() {
  waits_for 30 has_window && return 0
  kill -0 "$MERRY_PID" 2>/dev/null || fail "the launcher has ended before its window came"
  fail "no window with the app id merry20 on sway; windows: $(windows)"
}

# Whether a new picture of the window ($1) matches the reference picture $2 in the regions that
# follow (picture.py compare, the menu's colour cycling allowed for); the verdict goes to
# PICTURE_VERDICT.
way_shows_picture() {
  PICTURE_VERDICT=""
  way_picture "$1" || { PICTURE_VERDICT=$WAY_PICTURE_ERROR; return 1; }
  # shellcheck disable=SC2034  # read by wait_picture_by (lib.sh)
  PICTURE_VERDICT=$("$E2E_PYTHON" "$E2E_HERE/picture.py" compare "$@")
}
# wait_way_picture FILE NAME REGIONS...: waits until the window matches the reference picture
# NAME (in tests/e2e/reference) in the regions.
wait_way_picture() {
  wait_picture_by way_shows_picture "the window" "$@"
}

# way_picture FILE: what sway shows of the launcher's window, grabbed by grim (PNG); the window
# as way_window gave it goes to WAY_RECT. False, with grim's or the tree's word in
# WAY_PICTURE_ERROR, when there is no picture to take: the window is not there, or it moves as
# it is grabbed (sway changes its size or leaves full screen), which the waits try again.
way_picture() {
  local x y w h _
  WAY_RECT=$(way_window)
  WAY_PICTURE_ERROR="sway has no window of the launcher's"
  read -r x y w h _ <<<"$WAY_RECT" || return 1
  as_client grim -g "$x,$y ${w}x$h" - >"$1" 2>"$E2E_DIR/grim.err" && return 0
  WAY_PICTURE_ERROR="grim could not take the window's picture: $(cat "$E2E_DIR/grim.err")"
  return 1
}

# The test program's pad (merry20-test-pad), fed from the FIFO WAY_PAD: open_way_pad makes it and
# keeps it open on descriptor 3, so that every run of the launcher reads on, after a restart too;
# pad LINE writes a line to it.
open_way_pad() {
  WAY_PAD="$WAY_DIR/pad"
  mkfifo "$WAY_PAD"
  chown "$WAY_UID:$WAY_UID" "$WAY_PAD"
  exec 3<>"$WAY_PAD"
}
pad() { echo "$*" >&3; }

# The test's latest picture of the window, and the one before it.
WAY_SHOT="$E2E_DIR/way.png"
WAY_SHOT_BEFORE="$E2E_DIR/way-before.png"
# Whether a new picture of the window differs from the one before it .
way_changed() {
  way_picture "$WAY_SHOT" || return 1
  ! compare -metric AE "$WAY_SHOT" "$WAY_SHOT_BEFORE" null: 2>/dev/null
}
# Whether a new picture of the window is the same as the one before it and not all black: the
# screen holds still (a window not drawn yet would be black).
way_still() {
  cp "$WAY_SHOT" "$WAY_SHOT_BEFORE" 2>/dev/null || true
  way_picture "$WAY_SHOT" || return 1
  compare -metric AE "$WAY_SHOT" "$WAY_SHOT_BEFORE" null: 2>/dev/null &&
    [ "$(convert "$WAY_SHOT" -format '%[fx:maxima]' info:)" != 0 ]
}
# pad_tap BUTTON: presses the pad's button and lets it go as soon as the launcher has read the
# press (nothing of the FIFO left unread), in a read of its own: pressed and released within one
# read, the press would be lost. Held no longer than that, however slow the test's pictures are
# under load: a direction held for 500 ms repeats. False when the press is not read in 15 s.
pad_tap() {
  "$E2E_PYTHON" -c '
import array, fcntl, os, sys, termios, time
os.write(3, b"press %s\n" % sys.argv[1].encode())
unread, deadline = array.array("i", [1]), time.monotonic() + 15
while fcntl.ioctl(3, termios.FIONREAD, unread) == 0 and unread[0] > 0:
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.001)
os.write(3, b"release %s\n" % sys.argv[1].encode())
' "$1"
}
# tap BUTTON WHAT CONDITION...: taps the pad's button and waits until the condition shows that
# the launcher took the press.
tap() {
  local button=$1 what=$2
  shift 2
  cp "$WAY_SHOT" "$WAY_SHOT_BEFORE" 2>/dev/null || true
  pad_tap "$button" || fail "the launcher did not read the pad's $button in 15 s"
  if ! waits_for 15 "$@"; then
    local kept="${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-pad-$button.png"
    cp "$WAY_SHOT" "$kept" 2>/dev/null || true
    fail "the pad's $button did not $what (waited 15 s; the last picture kept as $kept)"
  fi
}
