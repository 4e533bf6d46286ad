# shellcheck shell=bash
# A private PulseAudio sound server with a null sink, for the benchmarks. Sourced. It listens on a
# socket in a folder of its own (no D-Bus, no autospawn, nothing of the session's), and runs as
# uid 65534 when we are root (the server refuses root outside its system mode).

# start_sound_server LOG: starts it with its messages in LOG, exports PULSE_SERVER and sets
# `sound_server` to its process id; false when it does not come up.
start_sound_server() {
  local log=$1 as=()
  sound_server=""
  sound_server_dir=$(mktemp -d "${TMPDIR:-/tmp}/sound-server.XXXXXX")
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$sound_server_dir"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  "${as[@]}" env -i HOME="$sound_server_dir" XDG_RUNTIME_DIR="$sound_server_dir" PATH="$PATH" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix socket=$sound_server_dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=bench_null" >"$log" 2>&1 &
  sound_server=$!
  export PULSE_SERVER="unix:$sound_server_dir/native"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$sound_server" 2>/dev/null || break
    sleep 0.05
  done
  echo "lib_sound_server: the sound server did not come up:" >&2
  cat "$log" >&2
  stop_sound_server
  return 1
}

stop_sound_server() {
  if [ -n "${sound_server:-}" ]; then
    kill "$sound_server" 2>/dev/null || true
    wait "$sound_server" 2>/dev/null || true
  fi
  sound_server=""
  unset PULSE_SERVER
  [ -n "${sound_server_dir:-}" ] && rm -rf "$sound_server_dir"
  sound_server_dir=""
}
