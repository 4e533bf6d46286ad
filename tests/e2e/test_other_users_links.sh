#!/usr/bin/env bash
# The catalogue from the command line against what another user plants, run as two unprivileged
# users (CI runs as root): vic (uid 65533) runs the launcher, att (nobody) plants links and holds
# locks. A change never goes through att's link to a file of vic's; a folder link att made in a
# sticky folder is followed neither for the catalogue's name nor for -C; a lock att can take as a
# mere reader delays no change; four removals at once report 0 only for a game each removed.
source "$(dirname "$0")/lib.sh"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to act as two other users"; exit 0; }
chmod 755 "$E2E_DIR"

VIC=65533
ATT=65534
as_vic() { setpriv --reuid=$VIC --regid=$VIC --clear-groups env HOME="$HOME_VIC" "$@"; }
as_att() { setpriv --reuid=$ATT --regid=$ATT --clear-groups "$@"; }
record() { printf '%-30s%-30s' "$1" "$2"; }
OUT="$E2E_DIR/out"
ERR="$E2E_DIR/err"
# Runs merry20 as vic with the arguments; fails unless it ends with status $1.
vic_runs() {
  local want=$1 status=0
  shift
  as_vic "$MERRY_BIN" "$@" >"$OUT" 2>"$ERR" || status=$?
  [ "$status" -eq "$want" ] ||
    fail "merry20 $* ended with $status, not $want; stderr: $(cat "$ERR")"
}
says() { grep -qF -- "$1" "$ERR" || fail "stderr does not say '$1': $(cat "$ERR")"; }
folder_of() { # owner mode path
  mkdir -p "$3"
  chown "$1:$1" "$3"
  chmod "$2" "$3"
}

HOME_VIC="$E2E_DIR/home/vic"
mkdir -p "$E2E_DIR/home"
folder_of $VIC 700 "$HOME_VIC"
record "Vic's own" "private" >"$HOME_VIC/secret.txt"
chown $VIC:$VIC "$HOME_VIC/secret.txt"
chmod 600 "$HOME_VIC/secret.txt"
cp "$HOME_VIC/secret.txt" "$E2E_DIR/secret.before"
keeps_secret() {
  cmp -s "$HOME_VIC/secret.txt" "$E2E_DIR/secret.before" || fail "$1: vic's secret.txt changed"
}

# --- att's link in att's own folder leads to vic's file: listed, never changed ---
ownership="a change goes through a link only when it belongs to you or to root, or when what it leads to belongs to the link's owner"
for mode in 755 777; do
  planted="$E2E_DIR/t$mode/a"
  folder_of $ATT 755 "$E2E_DIR/t$mode"
  folder_of $ATT $mode "$planted"
  as_att ln -s "$HOME_VIC/secret.txt" "$planted/MERRYMKR.DAT"
  vic_runs 1 -C "$planted" --add X x
  says "the link $planted/MERRYMKR.DAT belongs to nobody (uid $ATT) and leads to something of user $VIC"
  says "$ownership"
  says "the game was not added"
  keeps_secret "--add in a folder of mode $mode"
  vic_runs 1 -C "$planted" --remove 1
  says "$ownership"
  keeps_secret "--remove in a folder of mode $mode"
  vic_runs 0 -C "$planted" --list
  [ "$(cat "$OUT")" = "1"$'\t'"Vic's own"$'\t'"private" ] || fail "not listed: $(cat "$OUT")"
  [ "$(find "$HOME_VIC" -mindepth 1 -maxdepth 1 -printf '%f ')" = "secret.txt " ] ||
    fail "files beside the secret: $(ls -A "$HOME_VIC")"
done
# att's link to att's own catalogue, which vic may write: changed as any shared catalogue.
shared="$E2E_DIR/t755/shared"
folder_of $ATT 777 "$shared"
record "Att's" "game" >"$shared/games.dat"
chown $ATT:$ATT "$shared/games.dat"
chmod 666 "$shared/games.dat"
as_att ln -s "$shared/games.dat" "$E2E_DIR/t755/a/MERRYMKR.DAT.shared"
as_att mv "$E2E_DIR/t755/a/MERRYMKR.DAT.shared" "$E2E_DIR/t755/a/MERRYMKR.DAT"
vic_runs 0 -C "$E2E_DIR/t755/a" --add Mine mine
[ "$(cat "$shared/games.dat")" = "$(record "Att's" "game")$(record Mine mine)" ] ||
  fail "att's shared catalogue was not added to: $(cat "$shared/games.dat")"

# --- att's folder link in a sticky folder anyone may write to ---
sticky="$E2E_DIR/s"
folder_of 0 1777 "$sticky"
folder_of $ATT 755 "$E2E_DIR/att"
record "Att's game" "touch owned" >"$E2E_DIR/att/MERRYMKR.DAT"
chown $ATT:$ATT "$E2E_DIR/att/MERRYMKR.DAT"
as_att ln -s "$E2E_DIR/att" "$sticky/vicgames"
folder_of $VIC 755 "$HOME_VIC/play"
as_vic ln -s "$sticky/vicgames/MERRYMKR.DAT" "$HOME_VIC/play/MERRYMKR.DAT"
protected="in a sticky folder anyone may write to, where a link is followed only when it belongs to you or to the folder's owner"
vic_runs 1 -C "$HOME_VIC/play" --list
says "the link $sticky/vicgames belongs to nobody (uid $ATT) $protected"
[ ! -s "$OUT" ] || fail "att's game was listed: $(cat "$OUT")"
vic_runs 1 -C "$HOME_VIC/play" --add X x
says "the link $sticky/vicgames belongs to nobody (uid $ATT) $protected"
vic_runs 1 -C "$sticky/vicgames" --list
says "merry20: cannot work in the folder $sticky/vicgames: the link $sticky/vicgames belongs to nobody (uid $ATT) $protected"
[ ! -s "$OUT" ] || fail "att's game was listed: $(cat "$OUT")"
vic_runs 1 -C "$sticky/vicgames/" --list
says "the link $sticky/vicgames belongs to nobody (uid $ATT)"
# Links of vic's own and of the sticky folder's owner there are followed, for -C and the name.
folder_of $VIC 755 "$HOME_VIC/clean"
as_vic ln -s "$HOME_VIC/clean" "$sticky/vics"
vic_runs 0 -C "$sticky/vics" --add Safe safe
ln -s "$HOME_VIC/clean" "$sticky/roots"
vic_runs 0 -C "$sticky/roots" --list
[ "$(cat "$OUT")" = "1"$'\t'"Safe"$'\t'"safe" ] || fail "not listed: $(cat "$OUT")"
as_vic ln -s "$sticky/vics/MERRYMKR.DAT" "$HOME_VIC/play/MERRYMKR.DAT.own"
as_vic mv "$HOME_VIC/play/MERRYMKR.DAT.own" "$HOME_VIC/play/MERRYMKR.DAT"
vic_runs 0 -C "$HOME_VIC/play" --add Other other
vic_runs 0 -C "$HOME_VIC/play" --list
[ "$(cut -f2 "$OUT" | tr '\n' ,)" = "Safe,Other," ] || fail "not listed: $(cat "$OUT")"
grep -q "Att's game" "$E2E_DIR/att/MERRYMKR.DAT" || fail "att's catalogue changed"
[ "$(wc -c <"$E2E_DIR/att/MERRYMKR.DAT")" -eq 60 ] || fail "att's catalogue changed"

# --- a reader's locks delay no change ---
mine="$E2E_DIR/mine"
folder_of $VIC 755 "$mine"
as_vic "$MERRY_BIN" -C "$mine" --add First first || fail "the first add failed"
chmod 644 "$mine/MERRYMKR.DAT"
setsid setpriv --reuid=$ATT --regid=$ATT --clear-groups flock -s -o "$mine" sleep 600 &
HOLD_FOLDER=$!
disown "$HOLD_FOLDER"
setsid setpriv --reuid=$ATT --regid=$ATT --clear-groups flock -s -o "$mine/MERRYMKR.DAT" sleep 600 &
HOLD_FILE=$!
disown "$HOLD_FILE"
trap 'kill -KILL -- "-$HOLD_FOLDER" "-$HOLD_FILE" 2>/dev/null || true; e2e_cleanup' EXIT
# Whether another holds a lock on each of the files named.
all_locked() { local f; for f in "$@"; do ! flock -n -x "$f" true || return 1; done; }
waits_for 5 all_locked "$mine" "$mine/MERRYMKR.DAT" || true
flock -n -x "$mine" true && fail "the reader did not lock the folder"
flock -n -x "$mine/MERRYMKR.DAT" true && fail "the reader did not lock the catalogue"
as_att flock -n -s "$mine/.MERRYMKR.DAT.merry20-lock" true 2>/dev/null &&
  fail "a reader could open the lock file"
vic_runs 0 -C "$mine" --add Second second
grep -q "locked" "$ERR" && fail "a reader's lock was waited for: $(cat "$ERR")"
vic_runs 0 -C "$mine" --remove 1
[ "$(cat "$mine/MERRYMKR.DAT")" = "$(record Second second)" ] || fail "not changed"
kill -KILL -- "-$HOLD_FOLDER" "-$HOLD_FILE" 2>/dev/null || true

# --- four removals at once: each 0 is a game removed ---
race="$E2E_DIR/race"
folder_of $VIC 755 "$race"
for round in $(seq 50); do
  : >"$race/MERRYMKR.DAT"
  for n in 1 2 3 4 5 6; do record "Game $n" "run$n" >>"$race/MERRYMKR.DAT"; done
  chown $VIC:$VIC "$race/MERRYMKR.DAT"
  pids=()
  for n in 1 2 3 4; do
    as_vic "$MERRY_BIN" -C "$race" --remove 1 >/dev/null 2>"$E2E_DIR/race.$n" &
    pids+=($!)
  done
  zeros=0
  for n in 1 2 3 4; do
    status=0
    wait "${pids[$((n - 1))]}" || status=$?
    if [ "$status" -eq 0 ]; then
      zeros=$((zeros + 1))
    else
      [ "$status" -eq 1 ] || fail "round $round: a removal ended with $status"
      grep -q "is no longer in the catalogue.*nothing was removed" "$E2E_DIR/race.$n" ||
        fail "round $round: status 1 without saying why: $(cat "$E2E_DIR/race.$n")"
    fi
  done
  left=$(($(wc -c <"$race/MERRYMKR.DAT") / 60))
  [ $((6 - left)) -eq "$zeros" ] ||
    fail "round $round: $zeros removals said 0 but $((6 - left)) games went"
done
echo "PASS"
