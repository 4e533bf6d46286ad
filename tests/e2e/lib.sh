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
E2E_NAME=$(basename "$0" .sh)
# Debian's python3 (the one scripts/install-deps.sh installs) before any other on the search
# path: the helpers run it hundreds of times a test, and a version manager's shim in front of it
# costs a third of a second each time. The helpers need its standard library only.
E2E_PYTHON=$(command -v /usr/bin/python3 || command -v python3)

# Tests run side by side: each has a home and XDG folders of its own, so that no two window
# managers share a log or a session folder and nothing a test writes there meets another's.
# Whatever the test starts carries MERRY_E2E_RUN, by which own_pids tells its processes from
# those of the tests beside it.
export HOME="$E2E_DIR/home" XDG_CONFIG_HOME="$E2E_DIR/home/.config"
export XDG_CACHE_HOME="$E2E_DIR/home/.cache" XDG_DATA_HOME="$E2E_DIR/home/.local/share"
export XDG_STATE_HOME="$E2E_DIR/home/.local/state" MERRY_E2E_RUN="$E2E_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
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
# A failure inside a command substitution (`win=$(merry_window)`) ends only that subshell; it
# signals the test's own shell, which then ends as soon as the substitution is done, instead of
# going on with an empty value until ctest's timeout.
trap 'exit 1' USR1

fail() {
  echo "FAIL: $*" >&2
  [ -f "$E2E_DIR/merry.err" ] && sed 's/^/  merry20: /' "$E2E_DIR/merry.err" >&2
  [ "$BASHPID" != "$$" ] && kill -USR1 "$$"
  exit 1
}

# Microseconds since the epoch.
now_us() { echo "${EPOCHREALTIME/./}"; }
# The seconds $1 (as 2 or 1.5) in microseconds.
seconds_us() {
  local whole=${1%%.*} fraction=""
  [[ "$1" == *.* ]] && fraction=${1#*.}
  fraction="${fraction}000000"
  echo $((${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

# waits_for SECONDS COMMAND...: true as soon as COMMAND succeeds (tried every 50 ms), false when
# it has not within SECONDS. The deadline is of time, not of tries: a loaded machine makes each
# try slower, never the wait shorter.
waits_for() {
  local deadline=$(($(now_us) + $(seconds_us "$1")))
  shift
  until "$@"; do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# wait_until SECONDS WHAT COMMAND...: waits_for, failing the test with WHAT at the deadline.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  waits_for "$seconds" "$@" || fail "$what (waited $seconds s)"
}

# The processes of this test that pgrep finds with the arguments given, one a line: among the
# tests running beside it another may run the same command.
own_pids() {
  local pid
  for pid in $(pgrep "$@" || true); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "MERRY_E2E_RUN=$E2E_DIR" &&
      echo "$pid"
  done
  return 0
}

# Whether this test runs a process whose command line is exactly $1.
has_own_process() { [ -n "$(own_pids -x -f "$1")" ]; }
# The process id of this test's process whose command line is exactly $1, once there is one.
own_pid_of() {
  wait_until 10 "no process \"$1\"" has_own_process "$1"
  own_pids -x -f "$1" | head -n 1
}

# Processes of group $1 that still run (a zombie waiting for its reaper does not).
group_alive() { ps -e -o pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/' | grep -q .; }

# Whether the file $1 has the whole line $2.
has_line() { grep -qxF -- "$2" "$1" 2>/dev/null; }
# Waits up to $3 seconds (10 unless given) until the file $1 has the whole line $2.
wait_for_line() {
  wait_until "${3:-10}" "$(basename "$1") never said: $2" has_line "$1" "$2"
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

# Whether the window manager WM_PID runs and manages the display: the root window names its
# check window, which names itself (a window manager that has gone leaves the root's name of a
# window that no longer exists).
wm_manages() {
  local check
  kill -0 "$WM_PID" 2>/dev/null || { sed 's/^/  wm: /' "$WM_LOG" >&2; fail "the window manager has ended"; }
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
  [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$check"
}
wait_wm() { wait_until 20 "the window manager did not take the display" wm_manages; }

# Starts a window manager (openbox, or the one $1 names, with the arguments that follow), for
# what only a window manager does (full screen), and waits until it manages the display. Its
# messages go to WM_LOG, a file of each window manager's own.
start_wm() {
  WM_LOG="$E2E_DIR/wm-${1:-openbox}.log"
  if [ "${1:-openbox}" = openbox ]; then
    start_openbox "$WM_LOG" "${@:2}" || fail "openbox did not finish starting: $(cat "$WM_LOG")"
    WM_PID=$openbox
  else
    "$1" "${@:2}" >"$WM_LOG" 2>&1 &
    WM_PID=$!
  fi
  wait_wm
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

# Whether the launcher's window is shown; its id goes to SHOWN_WINDOW. The newest of them (the
# last in the stacking order): the window of a launcher that has just started itself again may
# still be shown beside the new one for a moment, and a key sent to it then is refused.
merry_shown() {
  SHOWN_WINDOW=$(xdotool search --onlyvisible --name '^Merrymakers$' 2>/dev/null | tail -n 1 || true)
  [ -n "$SHOWN_WINDOW" ]
}

# The X server's named windows, for a failure: name, process and map state of each.
window_states() {
  local id
  for id in $(xdotool search --name . 2>/dev/null); do
    printf '%s (pid %s, %s); ' "$(xdotool getwindowname "$id" 2>/dev/null)" \
      "$(xdotool getwindowpid "$id" 2>/dev/null || echo '?')" \
      "$(xwininfo -id "$id" 2>/dev/null | awk -F': ' '/Map State/ { print $2 }')"
  done
}

# For a failure: the top frames of each thread of the process $1, a line a thread (gdb, where
# there is one).
thread_stacks() {
  command -v gdb >/dev/null || return 0
  timeout 30 gdb -batch -nx -p "$1" -ex 'set print frame-arguments none' \
    -ex 'thread apply all bt 8' 2>/dev/null |
    awk '/^Thread / { if (line != "") print line; line = "  thread " $2 ":" }
         /^#[0-9]/ { line = line " " ($3 == "in" ? $4 : $2) }
         END { if (line != "") print line }'
}

# The launcher's window id, once it is mapped.
merry_window() {
  if waits_for 20 merry_shown; then
    echo "$SHOWN_WINDOW"
    return 0
  fi
  if kill -0 "$MERRY_PID" 2>/dev/null; then
    echo "  the launcher runs; windows: $(window_states)" >&2
    echo "  the test's processes: $(ps -o pid=,pgid=,stat=,args= -p "$(own_pids . | paste -sd, -)" 2>/dev/null | tr -s ' ' | paste -sd';' -)" >&2
    echo "  the launcher's threads:" >&2
    thread_stacks "$MERRY_PID" >&2
  else
    echo "  the launcher has ended" >&2
  fi
  fail "the launcher's window did not appear"
}

# Whether the process $1 has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

# Waits for the launcher to end and checks its exit status.
expect_exit() {
  local want=$1 status=0
  wait_until 15 "the launcher did not end" ended "$MERRY_PID"
  wait "$MERRY_PID" || status=$?
  MERRY_PID=""
  [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
}

# Screenshot of the window into $1 (PNG). The window found may go before it is read (a game
# starts, the launcher starts itself again): then the window shown next is taken.
screenshot() {
  local _ window
  for _ in 1 2 3; do
    # Not in import's arguments: import waits for a click on a window when given none, and a
    # failed merry_window ends the test only once the command it is part of has ended.
    window=$(merry_window)
    import -window "$window" "$1" 2>/dev/null && return 0
  done
  fail "cannot take a screenshot"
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

# Whether a new screenshot $1 shows colour $6 at frame pixel ($2,$3) of a $4 x $5 frame.
shows_colour() {
  screenshot "$1"
  [ "$(frame_colour "$1" "$2" "$3" "$4" "$5" | tr a-f A-F)" = "$(echo "$6" | tr a-f A-F)" ]
}

# Waits until the screenshot shows colour $6 at frame pixel ($2,$3) (the screen is still being
# built, or a key is being answered).
wait_colour() {
  waits_for 15 shows_colour "$@" || expect_colour "$@"
}

# Whether a new screenshot $1 shows something other than black at frame pixel ($2,$3).
shows_not_black() { ! shows_colour "$@" "#000000"; }
# Waits until the screenshot shows something other than black at frame pixel ($2,$3).
wait_not_black() {
  wait_until 15 "nothing is shown at ($2,$3)" shows_not_black "$@"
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

# watch_window_goes WIN: from now on, the moment window WIN leaves the screen (unmapped or
# destroyed) is noted, however short its absence; wait_window_gone then waits for it. The keys
# that follow may go to the window at once: the launcher keeps what is typed ahead.
watch_window_goes() {
  local watch="$E2E_DIR/window-goes.$BASHPID.$1"   # rounds side by side may share window ids
  "$E2E_PYTHON" "$E2E_HERE/window_gone.py" "$1" 30 >"$watch" 2>&1 &
  GONE_WATCH=$!
  wait_until 15 "cannot watch the window $1: $(cat "$watch")" has_line "$watch" watching
}
# wait_window_gone WHAT: waits until the watched window has gone; fails saying WHAT did not
# make it go.
wait_window_gone() {
  wait "$GONE_WATCH" || fail "the launcher's window did not go after $1"
}

# Types the choice of game $2 into window $1 from the menu: any key, the number, yes.
type_choice() {
  press "$1" space
  type_text "$1" "$2"
  press "$1" Return
  type_text "$1" "y"
  press_last "$1" Return
}

# Chooses game $2 in window $1 from the menu; returns once the window has gone for the game
# (hidden while it runs, or at the latest when the launcher starts itself again after it), so
# that the window found next is the one of the launcher that comes back.
choose_game() {
  watch_window_goes "$1"
  type_choice "$@"
  wait_window_gone "game $2 was chosen"
}

# Whether the screenshot $1 is a text screen with a notice on: black at (4,100), where the menu
# of style 2 is not, and a line of text on the top row.
shows_notice() {
  shows_colour "$1" 4 100 640 200 "#000000" && [ "$(frame_region_max "$1" 0 0 640 8 640 200)" -gt 100 ]
}

# Chooses game $2 in the launcher's window $1 from a menu of style 2 (drawn where the text screen
# is black) and waits until a notice's text screen is up, in the screenshot $3; the launcher's
# window is then NOTICE_WIN. $4 names what the notice is about. The window need not go first: a
# game that ends at once may end before the window was hidden for it.
choose_game_for_notice() {
  type_choice "$1" "$2"
  wait_until 15 "no text screen after $4" shows_notice "$3"
  # shellcheck disable=SC2034  # read by the tests
  NOTICE_WIN=$(merry_window)
  # A notice takes no key for its first half second (console/program.cpp: what was typed into
  # the game must not dismiss it); nothing on the screen shows when that ends, so time passes here.
  sleep 1
}

wait_for_file() {
  wait_until 15 "$1 did not appear" test -e "$1"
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

# Whether a new screenshot $1 matches the picture $2 in the regions that follow; picture.py's
# verdict goes to PICTURE_VERDICT.
shows_picture() {
  screenshot "$1"
  PICTURE_VERDICT=$("$E2E_PYTHON" "$E2E_HERE/picture.py" compare "$@")
}

# Waits until the screenshot $1 matches the reference picture $2 (a name in tests/e2e/reference)
# in the regions that follow (and picture.py's options: --fixed where no colour cycles).
wait_picture() {
  wait_picture_by shows_picture "the screen" "$@"
}
# wait_picture_by CHECK WHAT FILE NAME REGIONS...: the same with CHECK taking the picture (as
# shows_picture does) of WHAT.
wait_picture_by() {
  local check=$1 what=$2 shot=$3 ref="$REFERENCE/$4.png" kept
  shift 4
  waits_for 20 "$check" "$shot" "$ref" "$@" && return 0
  kept="${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-$(basename "$ref" .png)-differs.png"
  cp "$shot" "$kept" 2>/dev/null || true
  echo "$PICTURE_VERDICT" | grep DIFFERS >&2 || echo "$PICTURE_VERDICT" >&2
  fail "$what does not match the reference picture $(basename "$ref") (picture kept as $kept)"
}

# Sound goes to the file $1 through SDL's disk audio driver for the launchers started from now.
record_sound() {
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$1
}
