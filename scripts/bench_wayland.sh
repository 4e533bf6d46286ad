#!/usr/bin/env bash
# What the idle menu costs on SDL's native Wayland driver against the X path, at the same window
# size (960x720): the launcher plus sway (headless, drawn by pixman, run as an unprivileged user
# since sway refuses root), the launcher plus Xvfb, and the launcher told to hand its pixels to
# SDL's window surface (MERRY_SDL_WINDOW_SURFACE=1) on sway. CPU of a core from the scheduler's
# counts of each process's threads, the median of ROUNDS (3) windows of WINDOW (4) seconds. The
# goal: native at most twice the X path. Prints figures, never fails on one. BUILD=dir picks the
# build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib_xvfb.sh
source scripts/lib_cpu_sums.sh
source scripts/lib_sway.sh
build=$(readlink -f "${BUILD:-build}")
merry="$build/merry20"
[ -x "$merry" ] || { echo "bench_wayland: no $merry (build first)" >&2; exit 1; }
command -v sway >/dev/null || { echo "bench_wayland: no sway (scripts/install-deps.sh test)" >&2; exit 1; }
rounds=${ROUNDS:-3}
window_s=${WINDOW:-4}
width=960
height=720
user=65534
work=$(mktemp -d)
xvfb=""
sway_pid=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$sway_pid" ]; then kill "$sway_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median over the rounds of "launcher% server%" (CPU of a core).
measure() {  # launcher-pid server-pid
  local c0 c1 s0 s1
  for _ in $(seq "$rounds"); do
    c0=$(cpu_ns "$1"); s0=$(cpu_ns "$2")
    sleep "$window_s"
    c1=$(cpu_ns "$1"); s1=$(cpu_ns "$2")
    echo "$((c1 - c0)) $((s1 - s0))"
  done >"$work/windows"
  local launcher server
  launcher=$(awk -v s="$window_s" '{ printf "%.3f\n", $1 / 1e7 / s }' "$work/windows" | median)
  server=$(awk -v s="$window_s" '{ printf "%.3f\n", $2 / 1e7 / s }' "$work/windows" | median)
  echo "$launcher $server"
}
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
# What the run said on standard error of its path, the keymap warning left out.
said() { grep -v "Wayland driver can crash when keys come" "$1" | head -n 2 | tr '\n' ' '; }

# ---- The X path: Xvfb with a screen the window fits, the window at 960x720.
mkdir -p "$work/x"
start_bench_xvfb bench_wayland
(cd "$work/x" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$merry") >/dev/null 2>"$work/x.err" &
x_pid=$!
pids+=("$x_pid")
win=$(xdotool search --sync --onlyvisible --name '^Merrymakers$' | head -n 1)
xdotool windowsize --sync "$win" "$width" "$height"
sleep 2
read -r x_cpu x_server < <(measure "$x_pid" "$xvfb")
kill -TERM "$x_pid" 2>/dev/null || true
wait "$x_pid" 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
xvfb=""
unset DISPLAY

# ---- sway headless, as the unprivileged user, with a runtime folder of its own; the window
# floating at 960x720.
way="$work/wayland"
mkdir -p "$way/run" "$way/work"
printf '%s\n' "xwayland disable" "default_border none" "default_floating_border none" \
  "for_window [app_id=\"^merry20\$\"] floating enable, resize set $width $height" >"$way/config"
chmod 755 "$work"
chown -R "$user:$user" "$way"
chmod 700 "$way/run"
as_user=(setpriv "--reuid=$user" "--regid=$user" --clear-groups env -i PATH=/usr/bin:/bin
  HOME="$way/work" XDG_RUNTIME_DIR="$way/run")
"${as_user[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$way/config" >"$way/sway.log" 2>&1 &
sway_pid=$!
socket="" ipc=""
for _ in $(seq 200); do
  for f in "$way"/run/wayland-*; do [ -S "$f" ] && socket=$(basename "$f"); done
  for f in "$way"/run/sway-ipc.*.sock; do [ -S "$f" ] && ipc=$f; done
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || { cat "$way/sway.log" >&2; exit 1; }
  sleep 0.05
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
  echo "bench_wayland: sway opened no sockets" >&2
  exit 1
fi
window_size() {
  "${as_user[@]}" SWAYSOCK="$ipc" swaymsg -t get_tree 2>/dev/null | sway_view merry20 |
    awk '{ print $3 "x" $4 }'
}
# The launcher natively, with the variables given; sets way_cpu and way_server.
measure_native() {  # name VAR=VALUE...
  local name=$1 size=""
  shift
  (cd "$way/work" && exec "${as_user[@]}" WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER=wayland \
    SDL_AUDIODRIVER=dummy "$@" "$merry") >/dev/null 2>"$work/$name.err" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do
    size=$(window_size)
    [ "$size" = "${width}x$height" ] && break
    sleep 0.05
  done
  [ "$size" = "${width}x$height" ] || echo "bench_wayland: the $name window is ${size:-not there}, not ${width}x$height" >&2
  sleep 2
  read -r way_cpu way_server < <(measure "$pid" "$sway_pid")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
measure_native native
native_cpu=$way_cpu native_server=$way_server
measure_native fallback MERRY_SDL_WINDOW_SURFACE=1
fallback_cpu=$way_cpu fallback_server=$way_server

x_both=$(sum "$x_cpu" "$x_server")
native_both=$(sum "$native_cpu" "$native_server")
fallback_both=$(sum "$fallback_cpu" "$fallback_server")
echo "the idle menu at ${width}x$height, CPU of a core (launcher + display server), median of $rounds x $window_s s; load $(cut -d' ' -f1-3 /proc/loadavg):"
printf '  %-44s %8s %8s %8s %9s %11s\n' "" launcher server both "vs X" "launcher vs X"
row() {  # label launcher server both
  printf '  %-44s %8s %8s %8s %9s %11s' "$1" "$2" "$3" "$4" "$(ratio "$4" "$x_both")" "$(ratio "$2" "$x_cpu")"
}
row "X path (Xvfb)" "$x_cpu" "$x_server" "$x_both"
echo
row "native Wayland (sway headless, pixman)" "$native_cpu" "$native_server" "$native_both"
echo "   goal: at most 2.00 vs X"
row "native, MERRY_SDL_WINDOW_SURFACE=1" "$fallback_cpu" "$fallback_server" "$fallback_both"
echo
echo "  said on standard error, native: $(said "$work/native.err")"
echo "  said on standard error, MERRY_SDL_WINDOW_SURFACE=1: $(said "$work/fallback.err")"
