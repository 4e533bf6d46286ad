# shellcheck shell=bash
# sway's tree, for the tests and the benchmarks that run sway. Sourced.

# sway_view APP_ID: from sway's tree on standard input (swaymsg -t get_tree), the first window of
# that app id as "x y width height fullscreen visible": its picture's rectangle on the output in
# pixels, fullscreen_mode (0 or 1) and 1 when sway shows it; nothing when there is none.
sway_view() {
  "${SWAY_PYTHON:-/usr/bin/python3}" -c '
import json, sys
def views(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from views(child)
for v in views(json.load(sys.stdin)):
    if v.get("app_id") == sys.argv[1]:
        r, w = v["rect"], v["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
              v.get("fullscreen_mode", 0), 1 if v.get("visible") else 0)
        break
' "$1"
}
