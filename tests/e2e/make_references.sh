#!/usr/bin/env bash
# Writes the reference pictures of the end-to-end tests into tests/e2e/reference: the launcher
# run in virtual time by merry20-replay, each picture the frame shown at one moment. Run it
# after a deliberate change of what the screens show, and look at the pictures before keeping them.
# The golden test writes them into a folder of its own (OUT) and compares them with these.
#   tests/e2e/make_references.sh path/to/merry20-replay [OUT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
replay=$(readlink -f "${1:?usage: make_references.sh path/to/merry20-replay}")
out=$(mkdir -p "${2:-$here/reference}" && cd "${2:-$here/reference}" && pwd)
source "$here/games.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shoot NAME SECONDS CATALOGUE(empty|twelve) KEYS TAIL...
shoot() {
  local name=$1 at=$2 catalogue=$3 keys=$4
  shift 4
  rm -f MERRYMKR.DAT
  [ "$catalogue" = twelve ] && write_twelve_games MERRYMKR.DAT
  rm -f "$out/$name.png"
  "$replay" --keys "$keys" --until "$at" --png "$at:$out/$name.png" -- "$@" >/dev/null || true
  [ -f "$out/$name.png" ] || { echo "no picture for $name" >&2; exit 1; }
  echo "wrote $name.png"
}

mkdir -p "$out"
shoot menu_plain 1.5 empty ''
shoot menu_style1 1.5 empty '' 1
shoot menu_style7 1.5 empty '' 7
shoot menu_style2 1.5 empty '' 2,S
shoot menu_full 1.5 twelve ''
full='aSpare Game<Enter>spare.exe<Enter>y<Enter>'
shoot full_box 3.5 twelve "$full"
# After the full box the list is drawn again and leaves the text colour at entry 12's.
shoot invalid_number 6 twelve "$full<wait:0.5> <wait:0.5>t13<Enter>y<Enter>"
add='aMarker<Enter>echo "it ran" >marker<Enter>'
shoot add_dialog 4 empty "$add" 2,S
shoot one_game 5 empty "${add}y<Enter>" 2,S
shoot choose_prompt 6 empty "${add}y<Enter><wait:0.5> 1<Enter>y" 2,S
shoot bonus_intro 0.5 empty '' BONUS
shoot bonus_field 2 empty '<wait:0.5> ' BONUS
lefts=$(printf '<wait:0.05><Left>%.0s' $(seq 120))
shoot bonus_game_over 14 empty "<wait:0.5> $lefts" BONUS
