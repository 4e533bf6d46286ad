#!/usr/bin/env bash
# Another user's program holds the lock of the catalogue's folder (flock -x FOLDER sleep 600):
# an add waits, says so on standard error after a second, and SIGTERM during the wait ends the
# launcher with status 0 at once, the catalogue as it was; left to wait, the add gives up after
# ten seconds with the error report, the catalogue still byte for byte the same.
source "$(dirname "$0")/lib.sh"
start_x
work="$E2E_DIR/work"
mkdir -p "$work"
chmod 755 "$E2E_DIR" "$work"   # another user may open it, as in a shared folder
printf '%-30s%-30s' "Kept" "kept" >"$work/MERRYMKR.DAT"
cp "$work/MERRYMKR.DAT" "$E2E_DIR/before"

# The holder: as the user nobody when the test runs as root, in a process group of its own.
as_other=()
[ "$(id -u)" -eq 0 ] && as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
setsid "${as_other[@]}" flock -x -o "$work" sleep 600 &
HOLDER=$!
trap 'kill -KILL -- "-$HOLDER" 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 50); do
  flock -n -x "$work" true || break
  sleep 0.1
done
flock -n -x "$work" true && fail "the other program did not take the lock"

add_a_game() {
  press "$1" a
  sleep 0.5
  type_text "$1" "Doom"
  press "$1" Return
  type_text "$1" "doom"
  press "$1" Return
  type_text "$1" "y"
  press "$1" Return
}

wait_for_line() {
  for _ in $(seq "$2"); do
    grep -qxF "$1" "$E2E_DIR/merry.err" && return 0
    sleep 0.1
  done
  fail "standard error never said: $1"
}

waiting="merry20: the catalogue is locked by another program: waiting for the lock on the folder $work"
start_merry
win=$(merry_window)
sleep 0.5
add_a_game "$win"
wait_for_line "$waiting" 50
kill -TERM "$MERRY_PID"
started=$(date +%s%N)
expect_exit 0
[ $(( ($(date +%s%N) - started) / 1000000 )) -lt 2000 ] || fail "the launcher took over 2 s to end"
cmp -s "$work/MERRYMKR.DAT" "$E2E_DIR/before" || fail "the catalogue changed"

start_merry
win=$(merry_window)
sleep 0.5
add_a_game "$win"
confirmed=$(date +%s)
wait_for_line "merry20: MERRYMKR.DAT: the lock on the folder $work was not free within 10 seconds; nothing was changed" 150
waited=$(( $(date +%s) - confirmed ))
[ "$waited" -le 11 ] || fail "the add gave up after $waited s"
grep -qx "Permission denied in AddGameDialog (error 70)" "$E2E_DIR/merry.err" || fail "no error report"
sleep 1
press_last "$win" space
expect_exit 255
cmp -s "$work/MERRYMKR.DAT" "$E2E_DIR/before" || fail "the catalogue changed"
[ "$(ls -A "$work")" = "MERRYMKR.DAT" ] || fail "files beside the catalogue: $(ls -A "$work")"
echo "PASS"
