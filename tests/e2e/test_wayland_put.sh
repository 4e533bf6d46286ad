#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions are split into words on purpose
# On SDL's native Wayland driver (sway, headless, as an unprivileged user) the window shows, pixel
# for pixel, what the X path shows at the same window size: at the size sway first gives it, at
# other sizes set by sway, full screen and back; and MERRY_SDL_WINDOW_SURFACE=1 says once that
# the pixels go through SDL's way and still shows the same picture, as SDL's renderer smooths it.
# The still picture is the notice of a game that cannot run: the menu's colours cycle, and the
# step they stand at when a dialog opens differs from run to run; the menu's colours are checked
# against its reference picture with the cycling allowed for. ROUNDS=n repeats the sizes and the
# full screen (1 by default).
source "$(dirname "$0")/lib.sh"
source "$E2E_HERE/lib_wayland.sh"
ROUNDS=${ROUNDS:-1}
# The sizes the window is given besides sway's first one: the menu's own shape (4:3), one wider
# and one taller than it (bars beside or above the picture), and odd ones (the smooth fit's
# rounding).
SIZES=(960x720 1280x800 701x613)
FULL=1920x1080
work="$E2E_DIR/work"
mkdir -p "$work"
printf '%-30s%-30s%-30s%-30s' "Missing" "no-such-game-here" "Other" "true" >"$work/MERRYMKR.DAT"

# ---- The X path's pictures of the notice, at each size and full screen: the X server's screen
# as big as sway's output, no window manager (the window takes the sizes it is given).
XVFB_SCREEN=${FULL}x24 start_x
start_merry
win=$(merry_window)
choose_game_for_notice "$win" 1 "$E2E_DIR/x.png" "a game that cannot run"
# Whether the notice's text in the screenshot $2 is where the launcher draws it at the window
# size $1: from the left edge of the picture fitted at 4:3 into the window, as wide as its
# longest line (36 of the screen's 80 columns). What the X server keeps of the frame before a
# new size (the old picture in the corner, smaller) is not.
x_fitted() {
  local w=${1%x*} h=${1#*x} fw fh fx box bw bx
  fw=$w
  fh=$((w * 3 / 4))
  ((fh <= h)) || fw=$((h * 4 / 3))
  fx=$(((w - fw) / 2))
  box=$(convert "$2" -format '%@' info:)
  IFS='x+' read -r bw _ bx _ <<<"$box"
  ((bx >= fx && bx <= fx + fw / 80 && bw * 80 >= 35 * fw && bw * 80 <= 37 * fw))
}
# Whether a new screenshot of the window is the size $1, the same as the one before it and the
# notice fitted to that size: the launcher has drawn the notice at that size.
x_settled() {
  local size
  cp "$E2E_DIR/x.png" "$E2E_DIR/x-before.png"
  screenshot "$E2E_DIR/x.png"
  size=$(identify -format '%wx%h' "$E2E_DIR/x.png")
  [ "$size" = "$1" ] && x_fitted "$1" "$E2E_DIR/x.png" &&
    compare -metric AE "$E2E_DIR/x.png" "$E2E_DIR/x-before.png" null: 2>/dev/null
}
# At the screen's corner, so that a screenshot of the largest size is not cut off.
xdotool windowmove --sync "$NOTICE_WIN" 0 0
for size in "${SIZES[@]}" "$FULL"; do
  xdotool windowsize --sync "$NOTICE_WIN" "${size%x*}" "${size#*x}"
  wait_until 15 "the X path's window did not settle at $size" x_settled "$size"
  cp "$E2E_DIR/x.png" "$E2E_DIR/x-$size.png"
done
kill -TERM "$MERRY_PID"
expect_exit 0

# ---- The same launcher on sway.
start_sway "output HEADLESS-1 mode $FULL"
cp "$work/MERRYMKR.DAT" "$WAY_DIR/work/"
mkdir -p "$WAY_DIR/empty"
chown -R "$WAY_UID:$WAY_UID" "$WAY_DIR/work" "$WAY_DIR/empty"
open_way_pad
shot=$WAY_SHOT

# Whether the window shows black in its lower half: the notice's text screen, not a dialog.
way_notice() {
  way_picture "$shot" || return 1
  [ "$(convert "$shot" -gravity south -crop 100%x45%+0+0 +repage -format '%[fx:maxima]' info:)" = 0 ]
}
# The pad's way to the notice: Start (Enter) at the menu opens the choice, down steps the number
# to 1, Start takes it and A says yes. No button is tapped twice in a row: a release and the next
# press of the same button, read together, would leave it held and be no press. The number is
# stepped once only, from the empty field, as the X path's typed "1": a step from a number rubs it
# out first, and the field editor's rubbing out turns the text cursor on, which the notice would
# then show.
pad_to_notice() {
  way_picture "$shot" || true
  tap start "open the choice at the menu" way_still
  tap dpdown "choose game 1" way_changed
  tap start "take the number" way_changed
  # Only the put draws a frame in parts; SDL's renderer draws each one whole.
  [ "$SAYS_PATH" -eq 1 ] || parts_add_up
  # A is let go at once (pad_tap), not held while the game is tried and the notice comes: a
  # button held across the game is no press the notice should see.
  tap a "say yes" way_changed
  # The game is tried, ends, and a second later the window comes back: under the load of a whole
  # test run that may take a while.
  if ! waits_for 30 way_notice; then
    cp "$shot" "${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-no-notice.png" 2>/dev/null || true
    fail "no notice of the game that cannot run (window: $(way_window); the last picture kept as ${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-no-notice.png)"
  fi
}

# The dialog's changes, each drawn into the next of the buffers that take turns, add up to the
# picture drawn whole: the window made full screen and back (fresh pixels at each size) shows
# the same, pixel for pixel.
same_as_parts() {
  way_picture "$shot" && compare -metric AE "$shot" "$E2E_DIR/parts.png" null: 2>/dev/null
}
parts_add_up() {
  sway_do floating enable
  sway_do resize set "${SIZES[0]%x*}" "${SIZES[0]#*x}"
  wait_until 15 "the window did not take the size ${SIZES[0]}" window_is "${SIZES[0]%x*}" "${SIZES[0]#*x}" 0
  wait_until 15 "the dialog does not hold still" way_still
  cp "$shot" "$E2E_DIR/parts.png"
  sway_do fullscreen enable
  wait_until 15 "the window did not go full screen" window_is "${FULL%x*}" "${FULL#*x}" 1
  sway_do fullscreen disable
  if ! waits_for 15 same_as_parts; then
    cp "$shot" "${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-whole.png" 2>/dev/null || true
    cp "$E2E_DIR/parts.png" "${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-parts.png"
    as_client grim - >"${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-output.png" 2>/dev/null || true
    fail "the dialog drawn in parts is not the dialog drawn whole (window: $(way_window); grabbed as $WAY_RECT; kept as ${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-{parts,whole,output}.png)"
  fi
}

# Whether sway's window has the size $1 (WxH) and full screen $2 (1 or 0) and shows the picture
# the X path showed at that size, exactly (or each channel within FUZZ, as 10%, when set);
# `compare`'s count of differing pixels goes to DIFFERING.
shows_x_picture() {
  local _ w h full
  DIFFERING=""
  way_picture "$shot" || return 1
  # The window as it was grabbed.
  read -r _ _ w h full _ <<<"$WAY_RECT"
  [ "$w" = "${1%x*}" ] && [ "$h" = "${1#*x}" ] && [ "$full" = "$2" ] || return 1
  DIFFERING=$(compare ${FUZZ:+-fuzz "$FUZZ"} -metric AE "$shot" "$E2E_DIR/x-$1.png" \
    "$E2E_DIR/diff-$1.png" 2>&1) &&
    [ "$DIFFERING" = 0 ]
}
# expect_x_picture SIZE FULL WHAT: waits until the window shows the X path's picture at SIZE.
expect_x_picture() {
  waits_for 15 shows_x_picture "$1" "$2" && return 0
  local kept="${TMPDIR:-/tmp}/merry-e2e-$E2E_NAME-$1"
  cp "$shot" "$kept-wayland.png" 2>/dev/null || true
  cp "$E2E_DIR/x-$1.png" "$kept-x.png"
  cp "$E2E_DIR/diff-$1.png" "$kept-differs.png" 2>/dev/null || true
  fail "$3: the window ($(way_window)) is not the X path's picture at $1: ${DIFFERING:-no picture} pixels differ (kept as $kept-*.png)"
}

# The notice at each size the window is given, full screen and back, ROUNDS times.
sizes_and_full_screen() {
  local round size
  sway_do floating enable
  for ((round = 1; round <= ROUNDS; round++)); do
    for size in "${SIZES[@]}"; do
      sway_do resize set "${size%x*}" "${size#*x}"
      expect_x_picture "$size" 0 "$1, round $round, resized"
    done
    sway_do fullscreen enable
    expect_x_picture "$FULL" 1 "$1, round $round, full screen"
    sway_do fullscreen disable
    expect_x_picture "${SIZES[-1]}" 0 "$1, round $round, back from full screen"
  done
}

# run_on_sway WHAT [VAR=VALUE...]: the menu of an empty catalogue in its standard colours, then,
# in the folder of the game that cannot run, its notice pixel-exact at every size.
run_on_sway() {
  local what=$1
  shift
  start_merry_wayland "$WAY_DIR/empty" "$@"
  wait_way_window
  wait_way_picture "$shot" menu_plain $MENU_STILL
  kill -TERM "$MERRY_PID"
  expect_exit 0
  start_merry_wayland "$WAY_DIR/work" MERRY_TEST_PAD_FIFO="$WAY_PAD" "$@"
  wait_way_window
  said=$(grep -c "^merry20: the window's pixels go through " "$E2E_DIR/merry.err" || true)
  [ "$said" -eq "$SAYS_PATH" ] ||
    fail "$what: the way the pixels go was told $said times, not $SAYS_PATH"
  pad_to_notice
  # The window shown again after the game is a new one, tiled at its output's size.
  expect_x_picture "$FULL" 0 "$what, as the notice came"
  sizes_and_full_screen "$what"
  kill -TERM "$MERRY_PID"
  expect_exit 0
}

# The put: silent, and exact.
SAYS_PATH=0 FUZZ="" run_on_sway "the put"
# SDL's way, as told: one line says so; SDL's renderer smooths the enlargement its own way, a few
# levels off at the edges of the letters.
SAYS_PATH=1 FUZZ=10% run_on_sway "SDL's way" MERRY_SDL_WINDOW_SURFACE=1
echo "PASS"
