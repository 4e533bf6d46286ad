# shellcheck shell=bash
# Helpers for the end-to-end tests: the real launcher in a private X server (Xvfb), typed at with
# xdotool, looked at through screenshots. Source it; the first argument of a test is the binary.
set -euo pipefail

# Run by hand from a desktop's terminal, a test still talks to nothing of that desktop's: the X
# server is its own (start_x), and the launcher gets no session bus of the desktop's.
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

MERRY_BIN=$(readlink -f "${1:?usage: test_x.sh path/to/merry20}")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/merry-e2e.XXXXXX")
E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REFERENCE="$E2E_HERE/reference"
source "$E2E_HERE/games.sh"
source "$E2E_HERE/../../scripts/lib_xvfb.sh"
XVFB_PID=""
MERRY_PID=""

WM_PID=""
E2E_XVFB_PIDS=()
E2E_DISPLAYS=()

e2e_cleanup() {
  local pid
  for pid in "${E2E_XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$MERRY_PID" ]; then kill "$MERRY_PID" 2>/dev/null || true; fi
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$E2E_DIR/merry.err" ] && sed 's/^/  merry20: /' "$E2E_DIR/merry.err" >&2
  exit 1
}

# Starts the test's own Xvfb on a display it picks itself.
start_x() {
  start_private_xvfb "$E2E_DIR/xvfb.log" || fail "cannot start Xvfb as a display of its own"
  XVFB_PID=$xvfb
}

# Starts one more Xvfb, for rounds run side by side, and adds its display to E2E_DISPLAYS; the
# display of start_x stays the current one.
start_another_x() {
  local kept_pid=$XVFB_PID kept_display=${DISPLAY:-}
  start_x
  E2E_XVFB_PIDS+=("$XVFB_PID")
  E2E_DISPLAYS+=("$DISPLAY")
  XVFB_PID=$kept_pid
  export DISPLAY=$kept_display
}

# Runs the test's `rounds_under WM DISPLAY` under openbox and under icewm side by side, on the
# first two displays of E2E_DISPLAYS, with three busy loops keeping the machine loaded; fails
# with $1 when either window manager's rounds failed.
rounds_under_both_wms_loaded() {
  local busy=() pid result=0
  for _ in 1 2 3; do
    (while :; do :; done) &
    busy+=($!)
  done
  rounds_under openbox "${E2E_DISPLAYS[0]}" &
  local openbox_rounds=$!
  rounds_under icewm "${E2E_DISPLAYS[1]}" &
  local icewm_rounds=$!
  wait "$openbox_rounds" || result=1
  wait "$icewm_rounds" || result=1
  for pid in "${busy[@]}"; do kill "$pid"; done
  [ "$result" -eq 0 ] || fail "$1"
}

# Starts the launcher in the directory $1 with the arguments that follow, its output in
# $1/merry.out and $1/merry.err, for rounds run side by side; its process id goes to $1/pid.
start_merry_in() {
  local dir=$1
  shift
  (cd "$dir" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$MERRY_BIN" "$@") \
    >"$dir/merry.out" 2>"$dir/merry.err" &
  echo $! >"$dir/pid"
}

# Starts a window manager (openbox, or the one $1 names), for what only a window manager does
# (full screen).
start_wm() {
  "${1:-openbox}" >"$E2E_DIR/wm.log" 2>&1 &
  WM_PID=$!
  sleep 0.5
}

# Starts the launcher in directory $E2E_DIR/work with the given arguments, sound to the dummy
# driver unless SDL_AUDIODRIVER is set. The window goes to the X server only: without one SDL
# would fall back to an invisible display and the launcher would run unseen.
start_merry() {
  mkdir -p "$E2E_DIR/work"
  (cd "$E2E_DIR/work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
    exec "$MERRY_BIN" "$@") \
    >"$E2E_DIR/merry.out" 2>"$E2E_DIR/merry.err" &
  MERRY_PID=$!
}

# The launcher's window id, once it is mapped.
merry_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Merrymakers$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  if kill -0 "$MERRY_PID" 2>/dev/null; then
    echo "  the launcher runs; windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' ',')" >&2
  else
    echo "  the launcher has ended" >&2
  fi
  fail "the launcher's window did not appear"
}

# Waits for the launcher to end and checks its exit status.
expect_exit() {
  local want=$1 status=0 waited=0
  while kill -0 "$MERRY_PID" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -gt 150 ] && fail "the launcher did not end"
  done
  wait "$MERRY_PID" || status=$?
  MERRY_PID=""
  [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
}

# Screenshot of the window into $1 (PNG).
screenshot() {
  import -window "$(merry_window)" "$1" 2>/dev/null || fail "cannot take a screenshot"
}

# The colour (#RRGGBB) of the screenshot $1 at the frame pixel ($2,$3) of a WxH frame ($4 $5),
# the frame filling the window as a 4:3 picture.
frame_colour() {
  local png=$1 x=$2 y=$3 fw=$4 fh=$5 size ww wh dw dh ox oy px py
  size=$(identify -format '%w %h' "$png")
  ww=${size% *}; wh=${size#* }
  dw=$ww; dh=$((ww * 3 / 4))
  if [ $dh -gt "$wh" ]; then dh=$wh; dw=$((wh * 4 / 3)); fi
  ox=$(((ww - dw) / 2)); oy=$(((wh - dh) / 2))
  px=$((ox + (2 * x + 1) * dw / (2 * fw))); py=$((oy + (2 * y + 1) * dh / (2 * fh)))
  convert "$png" -crop "1x1+${px}+${py}" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1
}

expect_colour() {
  local got
  got=$(frame_colour "$1" "$2" "$3" "$4" "$5")
  [ "${got^^}" = "${6^^}" ] || fail "colour at ($2,$3) is $got, expected $6"
}

# Waits until the screenshot shows colour $6 at frame pixel ($2,$3) (the screen is still being
# built, or a key is being answered).
wait_colour() {
  for _ in $(seq 50); do
    screenshot "$1"
    [ "$(frame_colour "$1" "$2" "$3" "$4" "$5" | tr a-f A-F)" = "$(echo "$6" | tr a-f A-F)" ] && return 0
    sleep 0.2
  done
  expect_colour "$@"
}

# Waits until the screenshot shows something other than black at frame pixel ($2,$3).
wait_not_black() {
  for _ in $(seq 50); do
    screenshot "$1"
    [ "$(frame_colour "$1" "$2" "$3" "$4" "$5")" != "#000000" ] && return 0
    sleep 0.2
  done
  fail "nothing is shown at ($2,$3)"
}

# The brightest grey level (0-255) of the frame rectangle (x, y, w, h) of a FW x FH frame in the
# screenshot $1.
frame_region_max() {
  local png=$1 x=$2 y=$3 w=$4 h=$5 fw=$6 fh=$7 size ww wh dw dh ox oy px py pw ph
  size=$(identify -format '%w %h' "$png")
  ww=${size% *}; wh=${size#* }
  dw=$ww; dh=$((ww * 3 / 4))
  if [ $dh -gt "$wh" ]; then dh=$wh; dw=$((wh * 4 / 3)); fi
  ox=$(((ww - dw) / 2)); oy=$(((wh - dh) / 2))
  px=$((ox + x * dw / fw)); py=$((oy + y * dh / fh))
  pw=$((w * dw / fw)); ph=$((h * dh / fh))
  convert "$png" -crop "${pw}x${ph}+${px}+${py}" +repage -colorspace Gray \
    -format '%[fx:int(255*maxima)]' info:
}

# Types text into the window, a character at a time, as a person would; presses keys.
type_text() { xdotool type --window "$1" --delay 60 "$2"; }
press() { xdotool key --window "$1" --delay 80 "${@:2}"; }

# Presses the key $2 that makes the window go (a game starts, the launcher ends, a question is
# answered): xdotool sends a key through the display's test extension only to the window that has
# the focus, and to any other by a plain event that leaves the display's own state alone. The
# release then finds the window gone, and the key stays down for the display, as if the user still
# held it: it repeats into the next window that takes the focus, and the next launcher's menu
# gets a run of it ahead of what the test types there (or loses its first press). So it is
# released again for the display.
press_last() {
  xdotool key --window "$1" "$2" 2>/dev/null || true
  xdotool keyup "$2"
}

# Chooses game $2 in window $1 from the menu: any key, the number, yes. The window goes as the
# game starts.
choose_game() {
  press "$1" space
  sleep 0.3
  type_text "$1" "$2"
  press "$1" Return
  type_text "$1" "y"
  press_last "$1" Return
}

# Chooses game $2 in the launcher's window $1 from a menu of style 2 (drawn where the text screen
# is black) and checks that a notice's text screen is up 1.5 s on, in the screenshot $3; the
# launcher's window is then NOTICE_WIN. $4 names what the notice is about.
choose_game_for_notice() {
  choose_game "$1" "$2"
  sleep 1.5
  # shellcheck disable=SC2034  # read by the tests
  NOTICE_WIN=$(merry_window)
  screenshot "$3"
  [ "$(frame_colour "$3" 4 100 640 200)" = "#000000" ] || fail "no text screen after $4"
}

wait_for_file() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 did not appear"
}

# Regions (x,y,w,h) of the 640 x 200 menu that hold still while it runs: all but the moving top
# title of row 2 and the marquee band; the list and the key bar row by row, so that one wrong
# letter shows. The colours cycle, which picture.py allows for.
MENU_STILL="0,0,640,8 0,8,264,8 376,8,264,8 $(for y in $(seq 16 8 112); do printf '0,%d,640,8 ' "$y"; done)"
MENU_STILL+="0,120,11,30 629,120,11,30 0,150,640,10 $(for y in $(seq 160 8 192); do printf '0,%d,640,8 ' "$y"; done)"
# The work area (11,21)-(629,149) with its frame, row by row: while a dialog runs it holds still.
WORK_AREA="$(for y in $(seq 16 8 144); do printf '0,%d,640,8 ' "$y"; done)"
KEY_BAR="0,150,640,10 $(for y in $(seq 160 8 192); do printf '0,%d,640,8 ' "$y"; done)"
# Everything but the top title, for the screens of the dialogs, which stop the marquee.
# shellcheck disable=SC2034  # for the tests that source this file
DIALOG_STILL="0,0,640,8 0,8,264,8 376,8,264,8 $WORK_AREA $KEY_BAR"

# Waits until the screenshot $1 matches the reference picture $2 (a name in tests/e2e/reference)
# in the regions that follow (and picture.py's options: --fixed where no colour cycles).
wait_picture() {
  local shot=$1 ref="$REFERENCE/$2.png" verdict="" kept
  shift 2
  for _ in $(seq 40); do
    screenshot "$shot"
    verdict=$(python3 "$E2E_HERE/picture.py" compare "$shot" "$ref" "$@") && return 0
    sleep 0.25
  done
  kept="${TMPDIR:-/tmp}/merry-e2e-$(basename "$ref" .png)-differs.png"
  cp "$shot" "$kept" 2>/dev/null || true
  echo "$verdict" | grep DIFFERS >&2 || echo "$verdict" >&2
  fail "the screen does not match the reference picture $(basename "$ref") (screenshot kept as $kept)"
}

# Sound goes to the file $1 through SDL's disk audio driver for the launchers started from now.
record_sound() {
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$1
}
