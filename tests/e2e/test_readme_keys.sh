#!/usr/bin/env bash
# The README's key sequences of the menu, read from its table and typed as a user types them;
# each one does what its row says: the game runs, the catalogue gains or loses the game, the
# window goes full screen and back, the launcher ends.
source "$(dirname "$0")/lib.sh"
README="$E2E_HERE/../../README.md"

# The rows of the table headed "| to | press |": "what to do|what to press" per line.
rows=$(awk -F'|' '/^\| to \| press \|$/ { on = 1; next }
  on && /^\|---/ { next }
  on && /^\|/ { gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $3); print $2 "|" $3; next }
  on { exit }' "$README")
[ "$(wc -l <<<"$rows")" -ge 5 ] || fail "the README's key table was not found"

# The key tokens of a cell, one a line: `text` is typed, Space, Enter, Esc, Alt+Enter are keys.
tokens() { printf '%s\n' "${1//, /$'\n'}"; }

# Performs one token in window $1.
perform() {
  case "$2" in
    \`?\`) press_last "$1" "${2:1:1}" ;;   # one key; the last one may end the window
    \`*\`) local text=${2#\`}; type_text "$1" "${text%\`}" ;;
    Space) press_last "$1" space ;;
    Enter) press_last "$1" Return ;;
    Esc) press_last "$1" Escape ;;
    Alt+Enter) press_last "$1" alt+Return ;;
    *) fail "the README's key table names a key the test does not know: $2" ;;
  esac
}

# The catalogue's records, one a line, blanks kept.
records() { fold -w 60 "$WORK/MERRYMKR.DAT"; echo; }

# Waits until the catalogue is $1 (records as records prints them).
catalogue_is() { [ "$(records)" = "$1" ]; }
wait_catalogue() {
  waits_for 5 catalogue_is "$1" ||
    fail "the catalogue is not as expected:"$'\n'"$(records)"$'\n'"expected:"$'\n'"$1"
}

is_full_screen() { [[ "$(xprop -id "$1" _NET_WM_STATE)" == *_NET_WM_STATE_FULLSCREEN* ]]; }
full_screen_is() { if is_full_screen "$1"; then [ "$2" = yes ]; else [ "$2" = no ]; fi; }
wait_full_screen() { wait_until 5 "full screen is not '$2'" full_screen_is "$1" "$2"; }

start_x
start_wm
WORK="$E2E_DIR/work"
mkdir -p "$WORK"
for k in 1 2 3; do printf '%-30s%-30s' "Game $k" "touch ran$k.txt"; done >"$WORK/MERRYMKR.DAT"
start_merry
win=$(merry_window)

while IFS='|' read -r what keys; do
  mapfile -t row < <(tokens "$keys")
  before=$(records)
  case "$what" in
    run*)
      command=$(sed -n "${row[1]//\`/}p" <<<"$before" | cut -c 31-60 | sed 's/ *$//')
      watch_window_goes "$win"
      for t in "${row[@]}"; do perform "$win" "$t"; done
      wait_for_file "$WORK/${command#touch }"
      wait_window_gone "the keys of \"$what\""
      win=$(merry_window)
      ;;
    add*)
      for t in "${row[@]}"; do perform "$win" "$t"; done
      name=${row[1]//\`/} command=${row[3]//\`/}
      wait_catalogue "$(printf '%s\n%-30s%-30s' "$before" "$name" "$command")"
      ;;
    take*)
      for t in "${row[@]}"; do perform "$win" "$t"; done
      wait_catalogue "$(sed "${row[1]//\`/}d" <<<"$before")"
      ;;
    switch*)
      full=no
      for t in "${row[@]}"; do
        perform "$win" "$t"
        [ $full = no ] && full=yes || full=no
        wait_full_screen "$win" $full
      done
      [ $full = no ] || fail "the key table's switch does not come back to the window"
      ;;
    quit*)
      for t in "${row[@]}"; do perform "$win" "$t"; done
      expect_exit 0
      ;;
    *) fail "the README's key table has a row the test does not know: $what" ;;
  esac
  echo "ok: $what: $keys"
done <<<"$rows"
[ -z "$MERRY_PID" ] || fail "the key table has no row that quits"
