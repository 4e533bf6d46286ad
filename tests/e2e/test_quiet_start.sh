#!/usr/bin/env bash
# Without a sound card and without a display the launcher says so in one line of its own: the
# libraries it probes (ALSA, the Wayland client) print nothing of theirs on standard error, at the
# first start and at the start after a game.
source "$(dirname "$0")/lib.sh"

# Standard error must be exactly the lines that follow.
expect_stderr() {
  local want
  want=$(printf '%s\n' "$@")
  [ "$(cat "$E2E_DIR/merry.err")" = "$want" ] ||
    fail "standard error is not only the launcher's own lines; expected:"$'\n'"$want"
}

# No display: neither variable set and no runtime folder, as in a bare SSH session.
(cd "$E2E_DIR" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
  "$MERRY_BIN") >/dev/null 2>"$E2E_DIR/merry.err" && fail "the launcher started without a display"
expect_stderr "merry20: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"

# No sound card: ALSA as SDL finds it. A machine without cards (no /proc/asound/cards) keeps its
# own configuration; elsewhere an empty one leaves ALSA without devices.
[ -e /proc/asound/cards ] && ! grep -q 'no soundcards' /proc/asound/cards &&
  { : >"$E2E_DIR/alsa.conf"; export ALSA_CONFIG_PATH="$E2E_DIR/alsa.conf"; }
export SDL_AUDIODRIVER=alsa
start_x
mkdir -p "$E2E_DIR/work"
printf '%-30s%-30s' "Marker" "echo ran >ran.txt" >"$E2E_DIR/work/MERRYMKR.DAT"
start_merry
win=$(merry_window)
choose_game "$win" 1
wait_for_file "$E2E_DIR/work/ran.txt"
win=$(merry_window)
press_last "$win" q
expect_exit 0
no_sound="merry20: no sound (ALSA: Couldn't open audio device: No such file or directory); the time base runs silently"
expect_stderr "$no_sound" "$no_sound"
