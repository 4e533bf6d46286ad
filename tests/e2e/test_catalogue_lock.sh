#!/usr/bin/env bash
# Another launcher of the user's holds the catalogue's lock (flock -x on the lock file beside the
# catalogue, sleep 600): an add waits, says so on standard error after a second, and SIGTERM during
# the wait ends the launcher with status 0 at once, the catalogue as it was; left to wait, the add
# gives up after ten seconds, says so on the dialog's line and the menu stays, the catalogue still
# byte for byte the same. A user who may only read the catalogue (nobody) holding locks on the
# folder and on the catalogue delays no add.
source "$(dirname "$0")/lib.sh"
start_x
work="$E2E_DIR/work"
mkdir -p "$work"
chmod 755 "$E2E_DIR" "$work"   # another user may open it, as in a shared folder
printf '%-30s%-30s' "Kept" "kept" >"$work/MERRYMKR.DAT"
cp "$work/MERRYMKR.DAT" "$E2E_DIR/before"
lockfile="$work/.MERRYMKR.DAT.merry20-lock"

# The holder: this user, in a process group of its own.
setsid flock -x -o "$lockfile" sleep 600 &
HOLDER=$!
disown "$HOLDER"
trap 'kill -KILL -- "-$HOLDER" 2>/dev/null || true; e2e_cleanup' EXIT
# Whether the lock of $@ (flock's arguments) is held by another.
held() { [ -e "${*: -1}" ] && ! flock -n "$@" true; }
wait_until 5 "the other program did not take the lock" held -x "$lockfile"

# Whether the file $2 holds $1 bytes.
holds_bytes() { [ "$(wc -c <"$2")" -eq "$1" ]; }

add_a_game() {
  press "$1" a
  type_text "$1" "Doom"
  press "$1" Return
  type_text "$1" "doom"
  press "$1" Return
  type_text "$1" "y"
  press "$1" Return
}

waiting="merry20: the catalogue is locked by another program: waiting for the lock on $lockfile"
start_merry
win=$(merry_window)
add_a_game "$win"
wait_for_line "$E2E_DIR/merry.err" "$waiting" 5
kill -TERM "$MERRY_PID"
started=$(date +%s%N)
expect_exit 0
[ $(( ($(date +%s%N) - started) / 1000000 )) -lt 2000 ] || fail "the launcher took over 2 s to end"
cmp -s "$work/MERRYMKR.DAT" "$E2E_DIR/before" || fail "the catalogue changed"

start_merry
win=$(merry_window)
add_a_game "$win"
confirmed=$(date +%s)
wait_for_line "$E2E_DIR/merry.err" \
  "merry20: MERRYMKR.DAT: the lock on $lockfile was not free within 10 seconds; nothing was changed" 15
waited=$(( $(date +%s) - confirmed ))
[ "$waited" -le 11 ] || fail "the add gave up after $waited s"
sleep 1   # the launcher outlives the give-up: a second on it still runs
kill -0 "$MERRY_PID" 2>/dev/null || fail "the launcher ended when the lock was not free"
grep -q "AddGameDialog" "$E2E_DIR/merry.err" && fail "an error report: $(cat "$E2E_DIR/merry.err")"
press "$win" space
press_last "$win" q
expect_exit 0
cmp -s "$work/MERRYMKR.DAT" "$E2E_DIR/before" || fail "the catalogue changed"
[ "$(find "$work" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')" = \
  ".MERRYMKR.DAT.merry20-lock MERRYMKR.DAT " ] ||
  fail "files beside the catalogue: $(ls -A "$work")"
kill -KILL -- "-$HOLDER" 2>/dev/null || true

# A reader's locks: as nobody when the test runs as root.
if [ "$(id -u)" -eq 0 ]; then
  chmod 644 "$work/MERRYMKR.DAT"
  reader=(setsid setpriv --reuid=nobody --regid=nogroup --clear-groups flock -s -o)
  "${reader[@]}" "$work" sleep 600 &
  READ_FOLDER=$!
  disown "$READ_FOLDER"
  "${reader[@]}" "$work/MERRYMKR.DAT" sleep 600 &
  READ_FILE=$!
  disown "$READ_FILE"
  trap 'kill -KILL -- "-$READ_FOLDER" "-$READ_FILE" 2>/dev/null || true; e2e_cleanup' EXIT
  wait_until 5 "the reader did not lock the folder" held -x "$work"
  wait_until 5 "the reader did not lock the catalogue" held -x "$work/MERRYMKR.DAT"
  start_merry
  win=$(merry_window)
  add_a_game "$win"
  # The game lands, and nothing says that the add waited: no reader's lock held it.
  wait_until 10 "the game was not added" holds_bytes 120 "$work/MERRYMKR.DAT"
  press_last "$win" q
  expect_exit 0
  grep -q "locked" "$E2E_DIR/merry.err" && fail "a reader's lock was waited for"
fi
echo "PASS"
