#!/usr/bin/env bash
# shellcheck disable=SC2086  # the lists of screen regions and tails are split into words on purpose
# The title music, heard through SDL's disk audio driver: with "S" the menu plays its jingles
# "L64N51N50" (1175 Hz, 1109 Hz) and "L64N50N51" on the second and third pass of every three, 21
# times in the 63 passes of the first marquee sweep, and the tune when the marquee wraps; without
# "S" it plays nothing at all.
source "$(dirname "$0")/lib.sh"
start_x
shot="$E2E_DIR/menu.png"
sound="$E2E_HERE/sound.py"
# The tune "l60N70N69N68N67N66N65N64N70N69N68N70N71N72N73N74N70N69N68", note by note.
TUNE=3520,3323,3136,2960,2794,2637,2489,3520,3323,3136,3520,3730,3951,4186,4435,3520,3323,3136
JINGLES=1175,1109,1109,1175   # a pass of each jingle: N51 N50, then N50 N51
NOTE_MS=20-34                 # 64th notes sound 15 periods (25.7 ms), the tune's 60th notes 16

# Whether the sound recorded in $1 holds the tones $2 more than $3 times (sound.py count with the
# options that follow).
heard_more_than() {
  local file=$1 tones=$2 times=$3
  shift 3
  [ "$("$E2E_PYTHON" "$sound" count "$file" "$tones" "$@")" -gt "$times" ]
}

# Runs the menu with the tail $2, recording to $1: for $3 seconds, or with "tune" until its
# sound holds the tune and a jingle after it; sets `recorded` to the seconds recorded.
record_menu() {
  local file=$1 tail=$2 seconds=$3 started win
  record_sound "$file"
  started=$(date +%s.%N)
  start_merry $tail
  win=$(merry_window)
  wait_picture "$shot" menu_plain $MENU_STILL   # the music changes nothing on the screen
  if [ "$seconds" = tune ]; then
    # The tune comes at the marquee's wrap, some 2.1 s on; 21 jingle cycles come before it.
    waits_for 15 heard_more_than "$file" "$TUNE" 0 || true
    waits_for 5 heard_more_than "$file" "$JINGLES" 21 "$NOTE_MS" || true
  else
    sleep "$seconds"   # what the menu plays in that time, all of it
  fi
  press_last "$win" q
  expect_exit 0
  recorded=$(awk "BEGIN { print $(date +%s.%N) - $started }")
}

music="$E2E_DIR/music.raw"
record_menu "$music" S tune
"$E2E_PYTHON" "$sound" check "$music" "$recorded" || fail "the sound is not the 48 kHz float mono stream asked for"
tunes=$("$E2E_PYTHON" "$sound" count "$music" "$TUNE" "$NOTE_MS")
[ "$tunes" -ge 1 ] || fail "the tune was not played: $("$E2E_PYTHON" "$sound" tones "$music" | awk '{print $3}' | tr '\n' ' ')"
cycles=$("$E2E_PYTHON" "$sound" count "$music" "$JINGLES" "$NOTE_MS" --before "$TUNE")
[ "$cycles" -eq 21 ] || fail "$cycles jingle cycles before the tune, expected 21"
# Both jingles go on after the wrap.
[ "$("$E2E_PYTHON" "$sound" count "$music" "$JINGLES" "$NOTE_MS")" -gt 21 ] || fail "the jingles stopped after the tune"

silent="$E2E_DIR/silent.raw"
record_menu "$silent" "" 3   # past the first wrap, at pass 64 (about 2.1 s)
# With nothing to play the output rests after a quarter of a second: its device is closed, and
# the stream ends there.
"$E2E_PYTHON" "$sound" check "$silent" 0.25 || fail "the silent menu's stream is not a quarter second of 48 kHz float mono"
heard=$("$E2E_PYTHON" "$sound" tones "$silent" | wc -l)
[ "$heard" -eq 0 ] || fail "without S the menu played $heard tones"
echo "PASS"
