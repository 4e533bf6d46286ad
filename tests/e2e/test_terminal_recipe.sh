#!/usr/bin/env bash
# The README's terminal game, added in the add dialog as a user types it and run from the menu:
# the game comes up in a terminal window of its own while the menu's window is hidden, `q` typed
# there ends it (the README's way), the window closes and the menu comes back with the game
# still listed. The real xterm and nInvaders, in Xvfb.
source "$(dirname "$0")/lib.sh"
README="$E2E_HERE/../../README.md"
# A user's search path on Debian holds the games' folder.
export PATH="$PATH:/usr/games"
for program in xterm ninvaders; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh test installs it)"
done

row=$(grep '^| a terminal game in a terminal window |' "$README") ||
  fail "the README has no row for a terminal game"
# shellcheck disable=SC2016  # the backticks are the README's, not a command
name=$(cut -d'|' -f3 <<<"$row" | sed 's/^ *`//; s/` *$//')
# shellcheck disable=SC2016
command=$(cut -d'|' -f4 <<<"$row" | sed 's/^ *`//; s/` *$//')
if [ "${#name}" -gt 30 ] || [ "${#command}" -gt 30 ]; then
  fail "the terminal game's row does not fit a catalogue record: \"$name\", \"$command\""
fi
# shellcheck disable=SC2016  # the backticks are the README's, not a command
tr '\n' ' ' <"$README" | grep -q 'nInvaders with `q`' || fail "the README does not say how nInvaders ends"

start_x
mkdir -p "$E2E_DIR/work"
start_merry
win=$(merry_window)
# The add dialog: A, the name, Enter, the command line, Enter, y, Enter.
press "$win" a
type_text "$win" "$name"
press "$win" Return
type_text "$win" "$command"
press "$win" Return
type_text "$win" y
press "$win" Return
record=$(printf '%-30s%-30s' "$name" "$command")
holds_record() { [ "$(cat "$E2E_DIR/work/MERRYMKR.DAT" 2>/dev/null)" = "$record" ]; }
waits_for 5 holds_record || fail "the catalogue holds [$(cat "$E2E_DIR/work/MERRYMKR.DAT")]"

choose_game "$win" 1
terminal=""
game_in_terminal() {
  terminal=$(xdotool search --onlyvisible --class '^xterm$' 2>/dev/null | head -n 1 || true)
  [ -n "$terminal" ] && [ -n "$(own_pids -x ninvaders)" ]
}
waits_for 10 game_in_terminal || true
[ -n "$terminal" ] || fail "no terminal window appeared"
game=$(own_pids -x ninvaders | head -n 1)
[ -n "$game" ] || fail "nInvaders does not run"
[ "$(ps -o comm= -p "$(ps -o ppid= -p "$game" | tr -d ' ')")" = xterm ] ||
  fail "nInvaders does not run in the terminal"
[[ "$(ps -o tty= -p "$game")" == pts/* ]] || fail "nInvaders has no terminal"
xdotool search --onlyvisible --name '^Merrymakers$' >/dev/null 2>&1 && fail "the menu stays shown while the game runs"

# xterm takes no keys sent to a window, so the key goes to the focused terminal as a typed one.
xdotool windowfocus --sync "$terminal"
xdotool key q
waits_for 10 ended "$game" || fail "q did not end nInvaders"
win=$(merry_window)
[ "$(cat "$E2E_DIR/work/MERRYMKR.DAT")" = "$record" ] || fail "the catalogue changed"
xdotool search --onlyvisible --class '^xterm$' >/dev/null 2>&1 && fail "the terminal window stays"
press_last "$win" q
expect_exit 0
echo PASS
