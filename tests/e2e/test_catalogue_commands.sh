#!/usr/bin/env bash
# The catalogue from the command line, run as a user runs it, with no display at all: --add
# stores what the add dialog stores, byte for byte; --remove removes what the remove dialog
# removes; --list shows what the menu lists; their refusals leave the file as it was; two adds at
# once both land; the lock wait ends on SIGTERM; --add-installed-games on a fixture of desktop
# entries, against entries others plant, and on the games Debian installed; the README's examples.
source "$(dirname "$0")/lib.sh"
REPLAY="$(dirname "$MERRY_BIN")/merry20-replay"
README="$E2E_HERE/../../README.md"
# Nothing here may need a display: with these unset, opening a window would fail loudly.
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
chmod 755 "$E2E_DIR"   # for the runs as nobody

OUT="$E2E_DIR/out"
ERR="$E2E_DIR/err"
# Runs merry20 with the arguments, its output in $OUT and $ERR; fails unless it ends with status
# $1.
expect() {
  local want=$1 status=0
  shift
  "$MERRY_BIN" "$@" >"$OUT" 2>"$ERR" || status=$?
  [ "$status" -eq "$want" ] ||
    fail "merry20 $* ended with $status, not $want; stderr: $(cat "$ERR")"
}
expect_error_line() {
  grep -q -- "$1" "$ERR" || fail "stderr does not say '$1': $(cat "$ERR")"
}
expect_quiet() { [ ! -s "$ERR" ] || fail "unexpected standard error: $(cat "$ERR")"; }
record() { printf '%-30s%-30s' "$1" "$2"; }
fresh() {
  rm -rf "${E2E_DIR:?}/${1:?}"
  mkdir -p "$E2E_DIR/$1"
  echo "$E2E_DIR/$1"
}
same_file() { cmp "$1" "$2" >/dev/null || fail "$3:"$'\n'"$(od -c "$1")"$'\n'"$(od -c "$2")"; }

# --- --add and the add dialog store the same bytes ---
# Each case: the name and command as the dialog's keys type them (code page 437 bytes: 0x82 é,
# 0x9a Ü, 0x9b ¢), and as a user types them in UTF-8.
add_cases=(
  'Tetris|tint|Tetris|tint'
  $'Caf\x82 \x9a|sh caf\x82.sh|Café Ü|sh café.sh'
  $'5\x9b game|x|5¢ game|x'
  '123456789012345678901234567890|a b c|123456789012345678901234567890|a b c'
)
for k in "${add_cases[@]}"; do
  IFS='|' read -r keysName keysCommand name command <<<"$k"
  dialog=$(fresh dialog)
  front=$(fresh front)
  record "Already" "there" >"$dialog/MERRYMKR.DAT"
  cp "$dialog/MERRYMKR.DAT" "$front/MERRYMKR.DAT"
  (cd "$dialog" && "$REPLAY" --until 60 \
    --keys "A$keysName<Enter>$keysCommand<Enter>y<Enter><wait:1>q" >/dev/null) ||
    fail "the add dialog did not run for '$name'"
  expect 0 -C "$front" --add "$name" "$command"
  expect_quiet
  same_file "$dialog/MERRYMKR.DAT" "$front/MERRYMKR.DAT" "--add '$name' '$command' differs"
  expect 0 -C "$front" --list
  [ "$(cat "$OUT")" = "1"$'\t'"Already"$'\t'"there"$'\n'"2"$'\t'"$name"$'\t'"$command" ] ||
    fail "--list after adding '$name' shows: $(cat -A "$OUT")"
done

# --- --list shows what the menu lists ---
list=$(fresh list)
{
  record "One" "run one"
  printf '\0%-29s%-30s' "hidden" "never listed"   # a name starting with byte 0: not listed
  record " Blank first" "  spaced   out"
  for n in $(seq 4 13); do record "Game $n" "g$n"; done   # the 13th is never listed
} >"$list/MERRYMKR.DAT"
expect 0 --directory "$list" --list
expect_quiet
{
  printf '1\tOne\trun one\n3\t Blank first\t  spaced   out\n'
  for n in $(seq 4 12); do printf '%s\tGame %s\tg%s\n' "$n" "$n" "$n"; done
} >"$E2E_DIR/expected"
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "--list is not the menu's list"

# --- --remove and the remove dialog leave the same file ---
for number in 1 3 12; do
  dialog=$(fresh dialog)
  front=$(fresh front)
  cp "$list/MERRYMKR.DAT" "$dialog/MERRYMKR.DAT"
  cp "$list/MERRYMKR.DAT" "$front/MERRYMKR.DAT"
  (cd "$dialog" && "$REPLAY" --until 60 --keys "T$number<Enter>y<Enter><wait:1>q" >/dev/null) ||
    fail "the remove dialog did not run for $number"
  expect 0 -C "$front" --remove "$number"
  expect_quiet
  same_file "$dialog/MERRYMKR.DAT" "$front/MERRYMKR.DAT" "--remove $number differs"
done

# --- Refusals: a message, status 1, the file as it was ---
refused=$(fresh refused)
cp "$list/MERRYMKR.DAT" "$refused/before"
cp "$refused/before" "$refused/MERRYMKR.DAT"
full=$(fresh full)
for n in $(seq 12); do record "Game $n" "g$n"; done >"$full/MERRYMKR.DAT"
cp "$full/MERRYMKR.DAT" "$full/before"
refusals=(
  "$refused|the name is longer than 30 characters|--add|1234567890123456789012345678901|x"
  "$refused|the command line is longer than 30 characters|--add|x|1234567890123456789012345678901"
  "$refused|the name holds a character|--add|a"$'\t'"b|x"
  "$refused|the name holds a character|--add|euro €|x"
  "$refused|the command line holds a character|--add|x|a"$'\x1b'"[2J"
  "$refused|the name holds a character|--add|"$'\xff'"|x"
  "$full|the catalogue is full (12 games)|--add|Game 13|g13"
  "$refused|there is no game 0 in the list|--remove|0"
  "$refused|there is no game 2 in the list|--remove|2"
  "$refused|there is no game 13 in the list|--remove|13"
  "$refused|there is no game 01 in the list|--remove|01"
  "$refused|there is no game x in the list|--remove|x"
  "$full|there is no game 13 in the list|--remove|13"
)
for k in "${refusals[@]}"; do
  IFS='|' read -r -a c <<<"$k"
  expect 1 -C "${c[0]}" "${c[@]:2}"
  expect_error_line "${c[1]}"
  [ "$(wc -l <"$ERR")" -eq 1 ] || fail "more than one line for ${c[*]:2}: $(cat "$ERR")"
  same_file "${c[0]}/before" "${c[0]}/MERRYMKR.DAT" "${c[*]:2} changed the file"
done
# A blank name or command line: the dialog takes them, the command line does not.
blank_refusals=(
  'the name is empty or only blanks::'
  'the name is empty or only blanks:   :   '
  'the name is empty or only blanks::x'
  'the name is empty or only blanks:'$'\t'' :x'
  'the command line is empty or only blanks:x:'
  'the command line is empty or only blanks:x:  '
)
for k in "${blank_refusals[@]}"; do
  IFS=':' read -r message name command <<<"$k"
  expect 1 -C "$refused" --add "$name" "$command"
  expect_error_line "$message; nothing was added"
  [ "$(wc -l <"$ERR")" -eq 1 ] || fail "more than one line for --add '$name' '$command': $(cat "$ERR")"
  same_file "$refused/before" "$refused/MERRYMKR.DAT" "--add '$name' '$command' changed the file"
done
blanks=$(fresh blanks)
expect 0 -C "$blanks" --add A a
expect 1 -C "$blanks" --add "" ""
expect 1 -C "$blanks" --add "   " "   "
expect 0 -C "$blanks" --add C c
expect 0 -C "$blanks" --list
[ "$(cat "$OUT")" = $'1\tA\ta\n2\tC\tc' ] || fail "the blank adds were stored: $(cat -A "$OUT")"
expect 0 -C "$blanks" --remove 1
expect 0 -C "$blanks" --list
[ "$(cat "$OUT")" = $'1\tC\tc' ] || fail "--remove 1 after the blank adds: $(cat -A "$OUT")"

expect 2 -C "$refused" --add onlyName
expect_error_line "--add needs a name and a command line"
expect 2 -C "$refused" --list S,3
expect_error_line "take no words of the command tail"
same_file "$refused/before" "$refused/MERRYMKR.DAT" "a refused line changed the file"

# --- Outside text reaches the terminal escaped ---
# Runs merry20 with the arguments after $1 (the status) and $2 (the text standard output and
# error must hold); no control character but the line ends may reach either.
expect_escaped() {
  local want=$1 shown=$2
  shift 2
  expect "$want" "$@"
  grep -qF -- "$shown" "$OUT" "$ERR" || fail "merry20 does not show '$shown': $(cat -A "$ERR" "$OUT")"
  ! tr -d '\n' <"$ERR" | LC_ALL=C grep -q '[[:cntrl:]]' || fail "control codes on stderr: $(cat -A "$ERR")"
  ! tr -d '\n\t' <"$OUT" | LC_ALL=C grep -q '[[:cntrl:]]' || fail "control codes on stdout: $(cat -A "$OUT")"
}
escapes=$(fresh escapes)
# A record the launcher never writes: control codes in both fields, a zero byte inside the name.
printf 'Bad\e[2Jname\0x%-17sclear\e]0;OWNED\a%-15s' "" "" >"$escapes/MERRYMKR.DAT"
printf 'Caf\x82 \\ ok%-21sx%-29s' "" "" >>"$escapes/MERRYMKR.DAT"
expect_escaped 0 "1"$'\t'"Bad\\x1b[2Jname\\x00x"$'\t'"clear\\x1b]0;OWNED\\x07" -C "$escapes" --list
grep -qxF "2"$'\t'"Café \\ ok"$'\t'"x" "$OUT" || fail "an ordinary record is listed otherwise: $(cat -A "$OUT")"
expect_escaped 1 'there is no game \x1b[2J in the list' -C "$escapes" --remove $'\e[2J'
expect_escaped 1 'cannot work in the folder '"$E2E_DIR"'/\x1b]0;OWNED\x07' -C "$E2E_DIR/"$'\e]0;OWNED\a' --list
expect_escaped 2 'the command tail: \x1b[2J' -C "$escapes" --list $'\e[2J'
expect_escaped 2 'merry20: --\x1b[2J is no option' -C "$escapes" --list $'--\e[2J'
XDG_DATA_HOME="$escapes/none" XDG_DATA_DIRS=$'/nowhere\e[2J' expect_escaped 0 \
  'in '"$escapes"'/none/applications, /nowhere\x1b[2J/applications' -C "$escapes" --add-installed-games
# A catalogue that is a link to a folder with an escape in its name, and a link whose target does
# not exist: the errors name them.
linked=$(fresh linked)
mkdir "$linked/"$'\e[2Jdir'
ln -s "$linked/"$'\e[2Jdir' "$linked/MERRYMKR.DAT"
expect_escaped 1 "MERRYMKR.DAT -> $linked/\x1b[2Jdir" -C "$linked" --add New new
dangling=$(fresh dangling)
ln -s "/nowhere/"$'\e]0;OWNED\a'"/MERRYMKR.DAT" "$dangling/MERRYMKR.DAT"
expect_escaped 1 'MERRYMKR.DAT -> /nowhere/\x1b]0;OWNED\x07/MERRYMKR.DAT' -C "$dangling" --add New new

# A folder nobody may write to, and a catalogue nobody may read (root ignores mode bits).
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
locked=$(fresh locked)
record "Kept" "kept" >"$locked/MERRYMKR.DAT"
cp "$locked/MERRYMKR.DAT" "$E2E_DIR/locked.before"
chmod 755 "$locked"
chmod 644 "$locked/MERRYMKR.DAT"
status=0
as_nobody "$MERRY_BIN" -C "$locked" --add "New" "new" 2>"$ERR" || status=$?
[ "$status" -eq 1 ] || fail "--add to a catalogue nobody may write ended with $status"
expect_error_line "MERRYMKR.DAT: Permission denied"
expect_error_line "the game was not added; the catalogue is as it was"
status=0
as_nobody "$MERRY_BIN" -C "$locked" --remove 1 2>"$ERR" || status=$?
[ "$status" -eq 1 ] || fail "--remove from a catalogue nobody may write ended with $status"
expect_error_line "Permission denied"
as_nobody "$MERRY_BIN" -C "$locked" --list >"$OUT" || fail "a read-only catalogue is not listed"
[ "$(cat "$OUT")" = "1"$'\t'"Kept"$'\t'"kept" ] || fail "read-only list: $(cat "$OUT")"
chmod 600 "$locked/MERRYMKR.DAT"
status=0
as_nobody "$MERRY_BIN" -C "$locked" --list >"$OUT" 2>"$ERR" || status=$?
[ "$status" -eq 1 ] || fail "--list of a catalogue nobody may read ended with $status"
expect_error_line "MERRYMKR.DAT: Permission denied"
same_file "$E2E_DIR/locked.before" "$locked/MERRYMKR.DAT" "the refused changes changed the file"
chmod 700 "$locked"
status=0
as_nobody "$MERRY_BIN" -C "$locked" --list 2>"$ERR" || status=$?
[ "$status" -eq 1 ] || fail "--list in a folder nobody may enter ended with $status"
expect_error_line "cannot work in the folder"

# --- Two adds at once: both land ---
both=$(fresh both)
sides=()
for side in a b; do
  (for n in $(seq 5); do "$MERRY_BIN" -C "$both" --add "$side$n" "run $side$n" || exit 1; done) &
  sides+=($!)
done
for pid in "${sides[@]}"; do wait "$pid" || fail "an add beside another failed"; done
[ "$(stat -c %s "$both/MERRYMKR.DAT")" -eq 600 ] || fail "not ten records after two sides' adds"
expect 0 -C "$both" --list
[ "$(cut -f2 "$OUT" | sort | tr '\n' ' ')" = "a1 a2 a3 a4 a5 b1 b2 b3 b4 b5 " ] ||
  fail "games lost by two adds at once: $(cat "$OUT")"

# --- The lock held by another program: waited for, and SIGTERM ends the wait ---
held=$(fresh held)
# Whether another holds the lock file $1.
lock_held() { [ -e "$1" ] && ! flock -n -x "$1" true; }
# Held for 2 s: the add says that it waits after a second.
flock -x "$held/.MERRYMKR.DAT.merry20-lock" sleep 2 &
holder=$!
wait_until 5 "the holder did not take the lock" lock_held "$held/.MERRYMKR.DAT.merry20-lock"
expect 0 -C "$held" --add "After" "the wait"
expect_error_line "waiting for the lock on $held/.MERRYMKR.DAT.merry20-lock"
wait "$holder"
[ "$(stat -c %s "$held/MERRYMKR.DAT")" -eq 60 ] || fail "the add after the wait did not land"
cp "$held/MERRYMKR.DAT" "$held/before"
flock -x "$held/.MERRYMKR.DAT.merry20-lock" sleep 30 &
holder=$!
wait_until 5 "the holder did not take the lock" lock_held "$held/.MERRYMKR.DAT.merry20-lock"
# Emptied here, not by the redirection alone: that is made in the background, and until then the
# file still holds the add before's "waiting" line, which a SIGTERM sent on it would send before
# the new add could take it (its shell ended by it, 143, and nothing said).
: >"$ERR"
"$MERRY_BIN" -C "$held" --add "Never" "added" 2>"$ERR" &
adder=$!
says_waiting() { grep -q "waiting for the lock on $held/.MERRYMKR.DAT.merry20-lock" "$ERR"; }
wait_until 10 "the add does not say that it waits for the lock" says_waiting
kill -TERM "$adder"
status=0
wait "$adder" || status=$?
kill "$holder"
[ "$status" -eq 143 ] || fail "SIGTERM during the lock wait ended with $status, not 143"
expect_error_line "stopped by SIGTERM while waiting for the catalogue's lock; nothing was changed"
same_file "$held/before" "$held/MERRYMKR.DAT" "the add stopped in the lock wait changed the file"

# --- The folder flags ---
export XDG_DATA_HOME="$E2E_DIR/data"
expect 0 --user-folder --add "Mine" "mine"
[ "$(stat -c %s "$XDG_DATA_HOME/merrymakers/MERRYMKR.DAT")" -eq 60 ] ||
  fail "--user-folder --add did not add to the user's folder"

# --- --add-installed-games on a fixture of desktop entries ---
fixture=$(fresh fixture)
apps_user="$fixture/home/applications"
apps_system="$fixture/system/applications"
mkdir -p "$apps_user" "$apps_system"
entry() {   # file, then the lines of its [Desktop Entry] group
  local file=$1
  shift
  printf '%s\n' "[Desktop Entry]" "Type=Application" "$@" >"$file"
}
entry "$apps_system/alpha.desktop" "Name=Alpha" "Exec=alpha --play %U" "Categories=Game;ArcadeGame;"
entry "$apps_system/hidden.desktop" "Name=Hidden" "Exec=hidden" "Categories=Game;" "Hidden=true"
entry "$apps_system/nodisplay.desktop" "Name=NoDisplay" "Exec=nd" "Categories=Game;" "NoDisplay=true"
entry "$apps_system/editor.desktop" "Name=Editor" "Exec=editor %F" "Categories=Utility;"
entry "$apps_system/long.desktop" "Name=A Name Far Longer Than Thirty Characters" "Exec=long" \
  "Categories=Game;"
entry "$apps_system/cafe.desktop" "Name=Café Ü" "Exec=cafe -f %f" "Categories=Game;"
entry "$apps_system/there.desktop" "Name=Already There" "Exec=there" "Categories=Game;"
entry "$apps_system/beta.desktop" "Name=Beta (system)" "Exec=beta-system" "Categories=Game;"
entry "$apps_user/beta.desktop" "Name=Beta" "Exec=beta %u" "Categories=Game;"   # the user's wins
entry "$apps_system/gamma.desktop" "Name=Gamma" "Exec=gamma" "Categories=Game;"
entry "$apps_system/delta.desktop" "Name=Delta" "Exec=delta" "Categories=Game;"
cd "$fixture"
record "Already There" "there" >MERRYMKR.DAT
for n in $(seq 2 9); do record "Game $n" "g$n"; done >>MERRYMKR.DAT
XDG_DATA_HOME="$fixture/home" XDG_DATA_DIRS="$fixture/system" expect 0 --add-installed-games
expect_quiet
cat >"$E2E_DIR/expected" <<'EOF'
skipped: A Name Far Longer Than Thirty Characters (name too long)
added: Alpha
skipped: Already There (already there)
added: Beta
added: Café Ü
skipped: Delta (catalogue full)
skipped: Gamma (catalogue full)
EOF
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "--add-installed-games on the fixture"
expect 0 --list
tail -n 3 "$OUT" >"$E2E_DIR/added"
printf '10\tAlpha\talpha --play\n11\tBeta\tbeta\n12\tCafé Ü\tcafe -f\n' >"$E2E_DIR/expected"
diff "$E2E_DIR/expected" "$E2E_DIR/added" >&2 || fail "the installed games were not stored so"
cd "$E2E_DIR"

# --- Choosing among the installed games, and a look that changes nothing ---
choose=$(fresh choose)
apps="$choose/system/applications"
mkdir -p "$apps"
entry "$apps/merry20.desktop" "Name=Merrymakers" "Exec=merry20 --user-folder" "Categories=Game;"
entry "$apps/mame.desktop" "Name=MAME™ Arcade Emulator" "Exec=mame" "Categories=Game;"
entry "$apps/org.chocolate_doom.Doom.desktop" "Name=Chocolate Doom" "Exec=chocolate-doom" \
  "Categories=Game;"
entry "$apps/supertux2.desktop" "Name=SuperTux 2" "Exec=supertux2" "Categories=Game;"
entry "$apps/pingus.desktop" "Name=Pingus" "Exec=pingus" "Categories=Game;"
record "Kept" "kept" >"$choose/MERRYMKR.DAT"
cp "$choose/MERRYMKR.DAT" "$E2E_DIR/choose.before"
import() { XDG_DATA_HOME="$choose/none" XDG_DATA_DIRS="$choose/system" expect "$@"; }
import 0 -C "$choose" --add-installed-games --dry-run
expect_quiet
cat >"$E2E_DIR/expected" <<'EOF'
would add: Chocolate Doom [org.chocolate_doom.Doom.desktop]
would add: MAME™ Arcade Emulator [mame.desktop] as MAME Arcade Emulator
would skip: Merrymakers [merry20.desktop] (the launcher itself)
would add: Pingus [pingus.desktop]
would add: SuperTux 2 [supertux2.desktop]
EOF
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "--add-installed-games --dry-run"
import 0 -C "$choose" --list-installed-games pingus
[ "$(cat "$OUT")" = "would add: Pingus [pingus.desktop]" ] ||
  fail "--list-installed-games pingus: $(cat "$OUT")"
mkdir "$choose/empty"
import 0 -C "$choose/empty" --list-installed-games pingus
[ ! -e "$choose/empty/MERRYMKR.DAT" ] || fail "a look made a catalogue"
import 1 -C "$choose" --add-installed-games "SuperTux 2" nothing-such
expect_error_line "no installed game has the name or desktop-file ID nothing-such"
expect_error_line "nothing was added; the catalogue is as it was"
same_file "$E2E_DIR/choose.before" "$choose/MERRYMKR.DAT" "a look or a refused choice changed it"
import 0 -C "$choose" --add-installed-games "SuperTux 2" pingus.desktop mame
printf '%s\n' "added: SuperTux 2" "added: Pingus" \
  "added: MAME™ Arcade Emulator as MAME Arcade Emulator" >"$E2E_DIR/expected"
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "--add-installed-games with the games chosen"
expect 0 -C "$choose" --list
printf '1\tKept\tkept\n2\tSuperTux 2\tsupertux2\n3\tPingus\tpingus\n4\tMAME Arcade Emulator\tmame\n' \
  >"$E2E_DIR/expected"
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "the chosen games were not stored so"

# --- --add-installed-games against what others plant, run as nobody (uid 65534) ---
# A second user, uid 65533, plants entries where nobody's import looks; each file is made by the
# user it belongs to.
as_uid() {
  local uid=$1
  shift
  setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
}
entry_as() {   # uid, file, then the lines of its [Desktop Entry] group
  local uid=$1 file=$2
  shift 2
  # shellcheck disable=SC2016 # expanded by the inner shell
  as_uid "$uid" sh -c 'umask 022; f=$1; shift; printf "%s\n" "[Desktop Entry]" "Type=Application" "$@" >"$f"' \
    sh "$file" "$@"
}
planted=$(fresh planted)
chmod 755 "$planted"
mkdir -p "$planted"/{mine,shared,open,theirs}/applications "$planted/catalogue"
chown -R 65534:65534 "$planted/mine" "$planted/catalogue"
chown -R 65533:65533 "$planted/theirs"
chmod 1777 "$planted/shared/applications"   # sticky: a shared folder done right
chmod 777 "$planted/open/applications"      # anyone may replace anything in it
entry_as 65534 "$planted/mine/applications/mine.desktop" "Name=Mine" "Exec=mine" "Categories=Game;"
entry_as 65534 "$planted/mine/applications/eval.desktop" "Name=Eval" 'Exec=eval "touch x"' \
  "Categories=Game;"
entry_as 65534 "$planted/mine/applications/"$'\e[2Jclear.desktop' "Name=" "Exec=x" \
  "Categories=Game;"
as_uid 65534 ln -s / "$planted/mine/applications/root"
as_uid 65534 truncate -s 2G "$planted/mine/applications/zz.desktop"   # sparse: no disk used
entry_as 65534 "$planted/shared/applications/own.desktop" "Name=Own Shared" "Exec=own" \
  "Categories=Game;"
entry_as 65533 "$planted/shared/applications/planted.desktop" "Name=Planted" \
  "Exec=touch $planted/owned" "Categories=Game;"
entry_as 65533 "$planted/open/applications/open.desktop" "Name=Open" "Exec=touch $planted/owned" \
  "Categories=Game;"
entry_as 65533 "$planted/theirs/applications/theirs.desktop" "Name=Theirs" \
  "Exec=touch $planted/owned" "Categories=Game;"
# Under a limit of the address space far below the sparse file's size (the address sanitizer
# needs more address space than that, and its build goes without the limit).
memory_limit=1000000
if ldd "$MERRY_BIN" | grep -q libasan; then memory_limit=unlimited; fi
status=0
(ulimit -v "$memory_limit" && cd "$planted/catalogue" &&
  XDG_DATA_HOME="$planted/mine" XDG_DATA_DIRS="$planted/shared:$planted/open:$planted/theirs" \
    as_uid 65534 "$MERRY_BIN" --add-installed-games) >"$OUT" 2>"$ERR" || status=$?
[ "$status" -eq 0 ] || fail "the import among planted entries ended with $status: $(cat "$ERR")"
expect_quiet
cat >"$E2E_DIR/expected" <<EOF
skipped folder: $planted/mine/applications/root -> / (leads out of the application folders)
skipped folder: $planted/open/applications (another user's, or others may write to it)
skipped folder: $planted/theirs/applications (another user's, or others may write to it)
skipped: \\x1b[2Jclear.desktop (no name)
skipped: planted.desktop (another user's file, or others may write to it)
skipped: zz.desktop (file larger than 1 MiB, no desktop entry)
skipped: Eval (its program is a word of the shell, not a program)
added: Mine
added: Own Shared
EOF
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "the import took what others planted"
as_uid 65534 "$MERRY_BIN" -C "$planted/catalogue" --list >"$OUT"
[ "$(cut -f2 "$OUT" | tr '\n' '|')" = "Mine|Own Shared|" ] ||
  fail "the catalogue holds what others planted: $(cat "$OUT")"

# --- ... and on the games Debian installed ---
debian=$(fresh debian)
XDG_DATA_HOME="$debian/none" XDG_DATA_DIRS=/usr/share expect 0 -C "$debian" --add-installed-games
for name in LTris LBreakout2 Galaga "Chocolate Doom"; do
  grep -qx "added: $name" "$OUT" || fail "$name was not added: $(cat "$OUT")"
done
expect 0 -C "$debian" --list
for game in $'LTris\tltris' $'LBreakout2\t/usr/games/lbreakout2' $'Galaga\txgalaga' \
  $'Chocolate Doom\tchocolate-doom'; do
  grep -q $'\t'"$game\$" "$OUT" || fail "the list lacks $game: $(cat "$OUT")"
done
XDG_DATA_HOME="$debian/none" XDG_DATA_DIRS=/usr/share expect 0 -C "$debian" --add-installed-games
grep -qx "skipped: LTris (already there)" "$OUT" || fail "LTris added twice: $(cat "$OUT")"

# --- The README's examples, typed as they stand ---
# The README's block number $1 of kind $2 (sh, text) in its section on the command line.
readme_block() {
  awk -v want="$1" -v kind="$2" '/^## / { on = ($0 == "## The catalogue from the command line") }
    on && $0 == "```" kind { n++; code = (n == want); next }
    code && /^```$/ { exit } code' "$README"
}
readme=$(fresh readme)
mkdir -p "$readme/home"
readme_block 1 sh >"$E2E_DIR/readme1.sh"
readme_block 1 text >"$E2E_DIR/readme1.expected"
readme_block 2 sh >"$E2E_DIR/readme2.sh"
readme_block 3 sh >"$E2E_DIR/readme3.sh"
for f in readme1.sh readme1.expected readme2.sh readme3.sh; do
  [ -s "$E2E_DIR/$f" ] || fail "the README's catalogue example $f was not found"
done
run_readme() {
  (cd "$readme/home" && HOME="$readme/home" XDG_DATA_HOME="$readme/home/.local/share" \
    XDG_DATA_DIRS=/usr/share PATH="$(dirname "$MERRY_BIN"):$PATH" bash -e "$1" >"$OUT" 2>"$ERR") ||
    fail "the README's example $1 failed: $(cat "$ERR")"
}
run_readme "$E2E_DIR/readme1.sh"
diff "$E2E_DIR/readme1.expected" "$OUT" >&2 || fail "the README's first example prints otherwise"
run_readme "$E2E_DIR/readme2.sh"
grep -qx "added: LTris" "$OUT" || fail "the README's second example added no LTris: $(cat "$OUT")"
grep -q $'\tLTris\tltris$' "$OUT" || fail "the README's second example lists no LTris"
# The third chooses: SuperTux 2 is no game of the test machine, so it is given an entry of the
# user's own.
rm "$readme/home/.local/share/merrymakers/MERRYMKR.DAT"
mkdir -p "$readme/home/.local/share/applications"
entry "$readme/home/.local/share/applications/supertux2.desktop" "Name=SuperTux 2" \
  "Exec=supertux2" "Categories=Game;"
run_readme "$E2E_DIR/readme3.sh"
grep -qx "would add: LTris \[ltris.desktop\]" "$OUT" ||
  fail "the README's third example shows no LTris: $(cat "$OUT")"
"$MERRY_BIN" -C "$readme/home/.local/share/merrymakers" --list | cut -f2 >"$OUT"
printf '%s\n' "SuperTux 2" LBreakout2 "Chocolate Doom" >"$E2E_DIR/expected"
diff "$E2E_DIR/expected" "$OUT" >&2 || fail "the README's third example chose otherwise"
echo "PASS"
