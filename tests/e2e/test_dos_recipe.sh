#!/usr/bin/env bash
# The README's DOS recipe, for real: its game row and its script, run by DOSBox on a small DOS
# program written here (it writes a line to a file, prints it and ends). The menu comes back by
# itself when the program ends, with nothing typed into DOSBox.
source "$(dirname "$0")/lib.sh"
README="$E2E_HERE/../../README.md"
command -v dosbox >/dev/null || fail "dosbox is not installed (scripts/install-deps.sh installs it)"

# The README's row of the DOS game: name and command line.
row=$(grep '^| a DOS game' "$README") || fail "the README has no DOS game row"
# shellcheck disable=SC2016  # the backticks are the README's, not a command
name=$(cut -d'|' -f3 <<<"$row" | sed 's/^ *`//; s/` *$//')
# shellcheck disable=SC2016
command=$(cut -d'|' -f4 <<<"$row" | sed 's/^ *`//; s/` *$//')
script=${command#sh }
# The README's script of that name: the sh block after "`NAME`, ...".
recipe=$(awk -v head="\`$script\`" 'index($0, head) == 1 { found = 1; next }
  found && /^```sh$/ { on = 1; next }
  on && /^```$/ { exit }
  on { print }' "$README")
[ -n "$recipe" ] || fail "the README has no script $script"

# The program where the recipe looks for it, in a home of the test's own.
export HOME="$E2E_DIR/home"
# shellcheck disable=SC2016  # $HOME as the recipe writes it
program=$(grep -o '"\$HOME/[^"]*"' <<<"$recipe" | tr -d '"') || fail "the recipe names no program"
program=${program/\$HOME/$HOME}
mkdir -p "$(dirname "$program")" "$E2E_DIR/work"
# mov ah,3Ch / xor cx,cx / mov dx,name / int 21h: create RAN.TXT; mov bx,ax / mov ah,40h /
# mov cx,16 / mov dx,text / int 21h: write the line; mov ah,3Eh / int 21h: close;
# mov ah,09h / mov dx,text / int 21h: print it; mov ax,4C00h / int 21h: end.
code='\xb4\x3c\x31\xc9\xba\x25\x01\xcd\x21\x89\xc3\xb4\x40\xb9\x10\x00\xba\x2d\x01\xcd\x21'
code+='\xb4\x3e\xcd\x21\xb4\x09\xba\x2d\x01\xcd\x21\xb8\x00\x4c\xcd\x21'
code+='RAN.TXT\x00HELLO FROM DOS\r\n$'
printf '%b' "$code" >"$program"

# DOSBox's own configuration in that home: no sound devices, the fastest CPU, a plain window.
version=$(dosbox -version 2>/dev/null | grep -o 'version [0-9][^,]*' | cut -d' ' -f2)
mkdir -p "$HOME/.dosbox"
cat >"$HOME/.dosbox/dosbox-$version.conf" <<'CONF'
[sdl]
fullscreen=false
output=surface
[cpu]
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
CONF

printf '%s\n' "$recipe" >"$E2E_DIR/work/$script"
printf '%-30s%-30s' "$name" "$command" >"$E2E_DIR/work/MERRYMKR.DAT"
start_x
start_merry
win=$(merry_window)
choose_game "$win" 1
wait_for_file "$(dirname "$program")/RAN.TXT"
grep -q 'HELLO FROM DOS' "$(dirname "$program")/RAN.TXT" || fail "the DOS program did not run"
# The menu is back within the time merry_window waits, with nothing typed.
win=$(merry_window)
[ -z "$(xdotool search --name DOSBox 2>/dev/null)" ] || fail "DOSBox's window is still there"
press_last "$win" q
expect_exit 0
