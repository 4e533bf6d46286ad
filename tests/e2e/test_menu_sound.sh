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

# Runs the menu with the tail $2 for at least $3 seconds (or until its sound holds the tune, with
# "tune"), recording to $1; sets `recorded` to the seconds recorded.
record_menu() {
  local file=$1 tail=$2 seconds=$3 until=${4:-} started win
  record_sound "$file"
  started=$(date +%s.%N)
  start_merry $tail
  win=$(merry_window)
  wait_picture "$shot" menu_plain $MENU_STILL   # the music changes nothing on the screen
  sleep "$seconds"
  if [ "$until" = tune ]; then
    for _ in $(seq 40); do
      [ "$(python3 "$sound" count "$file" "$TUNE")" -ge 1 ] && break
      sleep 0.25
    done
    sleep 0.5   # the jingles that follow the tune are recorded too, however late it was found
  fi
  press_last "$win" q
  expect_exit 0
  recorded=$(awk "BEGIN { print $(date +%s.%N) - $started }")
}

music="$E2E_DIR/music.raw"
record_menu "$music" S 2 tune
python3 "$sound" check "$music" "$recorded" || fail "the sound is not the 48 kHz float mono stream asked for"
tunes=$(python3 "$sound" count "$music" "$TUNE" "$NOTE_MS")
[ "$tunes" -ge 1 ] || fail "the tune was not played: $(python3 "$sound" tones "$music" | awk '{print $3}' | tr '\n' ' ')"
cycles=$(python3 "$sound" count "$music" "$JINGLES" "$NOTE_MS" --before "$TUNE")
[ "$cycles" -eq 21 ] || fail "$cycles jingle cycles before the tune, expected 21"
# Both jingles go on after the wrap.
[ "$(python3 "$sound" count "$music" "$JINGLES" "$NOTE_MS")" -gt 21 ] || fail "the jingles stopped after the tune"

silent="$E2E_DIR/silent.raw"
record_menu "$silent" "" 3   # past the first wrap, at pass 64 (about 2.1 s)
# With nothing to play the output rests after a quarter of a second: its device is closed, and
# the stream ends there.
python3 "$sound" check "$silent" 0.25 || fail "the silent menu's stream is not a quarter second of 48 kHz float mono"
heard=$(python3 "$sound" tones "$silent" | wc -l)
[ "$heard" -eq 0 ] || fail "without S the menu played $heard tones"
echo "PASS"
