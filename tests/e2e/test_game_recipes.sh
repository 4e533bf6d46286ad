#!/usr/bin/env bash
# The README's other game rows, as a user types them into the catalogue: a native game, a ROM in
# an emulator with a short path, and a ROM with a long path through the README's script. Each
# program is a stand-in of the test's own, first on the search path, that notes the arguments it
# got one a line and ends; the menu comes back after each.
source "$(dirname "$0")/lib.sh"
README="$E2E_HERE/../../README.md"

# The README's row of a kind of game: "name|command".
readme_row() {
  local row
  row=$(grep "^| $1 |" "$README") || fail "the README has no row \"$1\""
  # shellcheck disable=SC2016  # the backticks are the README's, not a command
  printf '%s|%s\n' "$(cut -d'|' -f3 <<<"$row" | sed 's/^ *`//; s/` *$//')" \
    "$(cut -d'|' -f4 <<<"$row" | sed 's/^ *`//; s/` *$//')"
}
# The README's sh block after the line that begins with "`NAME`".
readme_script() {
  awk -v head="\`$1\`" 'index($0, head) == 1 { found = 1; next }
    found && /^```sh$/ { on = 1; next }
    on && /^```$/ { exit }
    on { print }' "$README"
}

# The README says how each program of its recipes is ended (fceux takes no Esc).
flat=$(tr '\n' ' ' <"$README" | tr -s ' ')
# shellcheck disable=SC2016  # the backticks are the README's, not a command
for way in 'fceux with Ctrl+Q (Esc does nothing there)' 'MAME with Esc' 'DOSBox with its program' \
  'nInvaders with `q`'; do
  [[ "$flat" == *"$way"* ]] || fail "the README does not say how to end a game: \"$way\""
done

export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$E2E_DIR/bin" "$E2E_DIR/work" "$E2E_DIR/ran"
for program in supertux2 mame fceux; do
  cat >"$E2E_DIR/bin/$program" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$E2E_DIR/ran/$program"
EOF
  chmod +x "$E2E_DIR/bin/$program"
done
export PATH="$E2E_DIR/bin:$PATH"

catalogue=""
for kind in "a native game" "a ROM in an emulator, short path" "a ROM with a long path"; do
  IFS='|' read -r name command < <(readme_row "$kind")
  if [ "${#name}" -gt 30 ] || [ "${#command}" -gt 30 ]; then
    fail "the row \"$kind\" does not fit a catalogue record: \"$name\", \"$command\""
  fi
  catalogue+=$(printf '%-30s%-30s' "$name" "$command")
done
smb=$(readme_script smb.sh)
[ -n "$smb" ] || fail "the README has no script smb.sh"
printf '%s\n' "$smb" >"$E2E_DIR/work/smb.sh"
printf '%s' "$catalogue" >"$E2E_DIR/work/MERRYMKR.DAT"

start_x
start_merry
for game in 1 2 3; do
  win=$(merry_window)
  choose_game "$win" "$game"
  ran=$(sed -n "${game}p" <<<$'supertux2\nmame\nfceux')
  wait_for_file "$E2E_DIR/ran/$ran"
done
win=$(merry_window)

# What each program was given, one argument a line, as the shell gave it.
expect_arguments() {  # program expected
  local got
  got=$(cat "$E2E_DIR/ran/$1")
  [ "$got" = "$2" ] || fail "$1 got the arguments [$got], expected [$2]"
}
expect_arguments supertux2 ""
expect_arguments mame "$(printf '%s\n' -rompath "$HOME/roms" pacman)"
# shellcheck disable=SC2016  # $HOME as the recipe writes it
rom=$(grep -o '"\$HOME/[^"]*"' <<<"$smb" | tr -d '"') || fail "smb.sh names no ROM"
expect_arguments fceux "$(printf '%s\n' --fullscreen 1 "${rom/\$HOME/$HOME}")"

press_last "$win" q
expect_exit 0
