#!/usr/bin/env bash
# Installs the Debian packages the launcher needs to build, run and test; does nothing when all
# are present. Uses sudo when not run as root.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libsdl2-dev libx11-dev libxext-dev libxres-dev zlib1g-dev libpng-dev console-data
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils openbox icewm imagemagick clang-format clang-tidy shellcheck
  python3 dpkg-dev file desktop-file-utils appstream lintian man-db dosbox
  # Test packages: games whose desktop entries the search for installed games is tested on.
  ltris lbreakout2 xgalaga chocolate-doom
)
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
