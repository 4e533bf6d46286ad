#!/usr/bin/env bash
# The folder the launcher works in: -C DIR (relative here) is entered before the catalogue is
# opened, a chosen game runs there, and the launcher that comes back after the game works in the
# same folder (not in DIR/DIR); --user-folder makes and uses $XDG_DATA_HOME/merrymakers, every
# folder it makes private whatever the umask; a folder that cannot be entered is named on
# standard error and the launcher ends with status 1 at once.
source "$(dirname "$0")/lib.sh"

out="$E2E_DIR/flags.out"
status=0
"$MERRY_BIN" -C "$E2E_DIR/nowhere" 2 >"$out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a missing folder gave status $status"
grep -qx "merry20: cannot work in the folder $E2E_DIR/nowhere: No such file or directory" "$out" ||
  fail "a missing folder says: $(cat "$out")"
status=0
"$MERRY_BIN" --directory >"$out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--directory without a folder gave status $status"
grep -qx "merry20: --directory needs the name of a folder" "$out" || fail "it says: $(cat "$out")"

start_x
games="$E2E_DIR/work/games"
mkdir -p "$games"
printf '%-30s%-30s' "Where" "pwd >where" >"$games/MERRYMKR.DAT"
shot="$E2E_DIR/menu.png"

start_merry -C games 2
win=$(merry_window)
wait_not_black "$shot" 4 100 640 200
[ "$(readlink "/proc/$MERRY_PID/cwd")" = "$games" ] || fail "the launcher works in $(readlink "/proc/$MERRY_PID/cwd")"
[ ! -e "$E2E_DIR/work/MERRYMKR.DAT" ] || fail "a catalogue was made in the folder the launcher was started in"

press "$win" space
type_text "$win" "1"
press "$win" Return
type_text "$win" "y"
press_last "$win" Return
wait_for_file "$games/where"
[ "$(cat "$games/where")" = "$games" ] || fail "the game ran in $(cat "$games/where")"
win=$(merry_window)
kill -0 "$MERRY_PID" 2>/dev/null || fail "the launcher did not come back"
[ "$(readlink "/proc/$MERRY_PID/cwd")" = "$games" ] || fail "after the game the launcher works in $(readlink "/proc/$MERRY_PID/cwd")"
wait_not_black "$shot" 4 100 640 200   # the options came back too: style 2
press_last "$win" q
expect_exit 0
[ "$(ls "$E2E_DIR/work")" = "games" ] || fail "files beside the folder: $(ls "$E2E_DIR/work")"

# Made under umask 000: the folders above it that were missing are private too.
export XDG_DATA_HOME="$E2E_DIR/data/share"
saved_umask=$(umask)
umask 000
start_merry --user-folder
umask "$saved_umask"
win=$(merry_window)
wait_for_file "$XDG_DATA_HOME/merrymakers/MERRYMKR.DAT"
for folder in "$E2E_DIR/data" "$XDG_DATA_HOME" "$XDG_DATA_HOME/merrymakers"; do
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder"), not 700"
done
press_last "$win" q
expect_exit 0
echo "PASS"
