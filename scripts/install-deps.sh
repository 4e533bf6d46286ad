#!/usr/bin/env bash
# Installs the Debian packages of one set; does nothing when all are present. Uses sudo when not
# run as root.
#   run      what building the launcher and running it need (`make run`)
#   package  run, and what the Debian package is made with (`make package`)
#   test     package, and what the tests, benchmarks, sanitizer builds and lint checks need
#            (`make test`): compilers, test libraries, X servers, window managers, games
# --list SET prints the set's packages, one a line, and installs nothing.
set -euo pipefail

run_packages=(
  # pkg-config: CMake's search for the X11 libraries asks it for fontconfig.
  cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev libxext-dev libxres-dev libwayland-dev zlib1g-dev libpng-dev
  # The console fonts the text screen's glyphs are built from.
  console-data
  # The window's title bar and borders on Wayland compositors that leave them to the program
  # (mutter, weston): SDL draws them through this libdecor plugin, which apt's installs without
  # recommendations would leave out.
  libdecor-0-plugin-1-cairo
)
package_packages=(
  # cpack's Debian packages: dpkg-shlibdeps and the file type of what it looks at.
  dpkg-dev file
)
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils openbox icewm imagemagick clang-format clang-tidy shellcheck
  python3 desktop-file-utils appstream lintian man-db dosbox
  # Games whose desktop entries the search for installed games is tested on.
  ltris lbreakout2 xgalaga chocolate-doom
  # A terminal game in a terminal window, the README's recipe.
  xterm ninvaders
  # A Wayland compositor run headless, for the native Wayland driver's window, and grim, which
  # takes its pictures (the window's pixels against the X path's).
  sway grim
  # A sound server with a null sink, for what sound costs through a real server (bench_idle.sh);
  # its utilities' pactl tells when it is up.
  pulseaudio pulseaudio-utils
)

usage() {
  echo "usage: $0 [--list] run|package|test" >&2
  exit 2
}

list=no
if [ "${1:-}" = --list ]; then
  list=yes
  shift
fi
[ $# -eq 1 ] || usage
case "$1" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac
if [ $list = yes ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
