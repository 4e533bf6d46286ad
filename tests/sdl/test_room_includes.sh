#!/usr/bin/env bash
# The rooms of platform/sdl include only what platform/README.md gives each: a room's own files,
# and of the others' only the files named here. The files on top (main, the window's loop, the
# callbacks, the platform's state) may include every room.
set -euo pipefail
sdl="${1:?usage: test_room_includes.sh path/to/platform/sdl}"
# room|what else it may include (extended regular expression on the path after platform/sdl/)
rules=(
  'present|sdl_platform\.h'
  'input|window/window_wait\.h'
  'audio|window/hush_library_messages\.h'
  'window|'
)
broken=0
for rule in "${rules[@]}"; do
  IFS='|' read -r room allowed <<<"$rule"
  [ -d "$sdl/$room" ] || { echo "FAIL: no room $room in $sdl"; exit 1; }
  while IFS=: read -r file line; do
    included=${line#*\"platform/sdl/}
    included=${included%%\"*}
    case "$included" in "$room"/*) continue ;; esac
    if [ -n "$allowed" ] && [[ "$included" =~ ^($allowed)$ ]]; then continue; fi
    echo "FAIL: ${file#"$sdl"/} includes platform/sdl/$included, which $room/ may not"
    broken=1
  done < <(grep -H '#include "platform/sdl/' "$sdl/$room"/*.cpp "$sdl/$room"/*.h || true)
done
[ "$broken" -eq 0 ] && echo "PASS"
