#!/usr/bin/env bash
# Installing and packaging: `cmake --install` into a temporary prefix puts the binary, the manual
# page, the desktop entry, its icons and the AppStream metadata in their places, and the
# validators accept them; the Debian package (what `make package` builds) holds the same files,
# depends on the libraries dpkg-shlibdeps found, recommends libdecor's plugin (the window's
# decorations on Wayland), passes lintian without errors, and its binary, unpacked into a
# throwaway root, starts.
source "$(dirname "$0")/lib.sh"
BUILD=$(dirname "$MERRY_BIN")
[ -f "$BUILD/CPackConfig.cmake" ] || fail "no CPack configuration in $BUILD"
for tool in desktop-file-validate appstreamcli lintian dpkg-shlibdeps identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

prefix="$E2E_DIR/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$E2E_DIR/install.log" || fail "cmake --install failed"
expected=(
  bin/merry20
  share/applications/merry20.desktop
  share/man/man6/merry20.6.gz
  share/doc/merry20/copyright
  share/doc/merry20/changelog.gz
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/merry20.png"); done
for file in "${expected[@]}"; do [ -f "$prefix/$file" ] || fail "$file was not installed"; done
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml) || fail "no AppStream metadata was installed"

for size in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/merry20.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
desktop="$prefix/share/applications/merry20.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the entry names the icon $icon, which is not installed"
[ "$(sed -n 's/^Exec=//p' "$desktop")" = "merry20 --user-folder" ] || fail "the entry starts $(sed -n 's/^Exec=//p' "$desktop")"
appstreamcli validate --no-net "$metainfo" >"$E2E_DIR/appstream.log" ||
  { cat "$E2E_DIR/appstream.log" >&2; fail "appstreamcli rejects the metadata"; }
grep -q "<launchable type=\"desktop-id\">merry20.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not name the desktop entry"
# Whole texts are read first and then searched: `grep -q` ends at its first match, and a writer
# that still writes then dies of SIGPIPE, which pipefail takes for a failure.
manual=$(LC_ALL=C MANWIDTH=80 man -l "$prefix/share/man/man6/merry20.6.gz" 2>/dev/null)
grep -q -- '--directory DIR' <<<"$manual" || fail "the manual page lacks --directory"
# The page fits a terminal of 80 columns: man's warnings (a table wider than the line) are
# what lintian reports too.
man_warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/merry20.6.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page draws warnings: $man_warnings"
# The launcher starts in a window: the texts that describe it do not call it full-screen.
grep -qi 'full-screen' "$metainfo" && fail "the metadata calls the launcher full-screen"

# The package, as `make package` builds it, into a folder of its own.
pkg="$E2E_DIR/pkg"
mkdir -p "$pkg"
(cd "$pkg" && cpack --config "$BUILD/CPackConfig.cmake" -B "$pkg" >"$E2E_DIR/cpack.log" 2>&1) ||
  { tail -n 20 "$E2E_DIR/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$pkg"/merry20_*.deb) || fail "no merry20_*.deb was made"
dpkg-deb -c "$deb" >"$E2E_DIR/contents"
for file in "${expected[@]}" "share/metainfo/$(basename "$metainfo")"; do
  grep -q " \./usr/$file\$" "$E2E_DIR/contents" || fail "the package lacks /usr/$file"
done
awk '{print $2}' "$E2E_DIR/contents" | grep -vqx 'root/root' && fail "files in the package not owned by root"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libsdl2-2.0-0 libxres1; do
  [[ "$depends" == *"$library "* ]] || fail "the package does not depend on $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *libdecor-0-plugin-1-cairo* ]] ||
  fail "the package does not recommend libdecor's plugin, Wayland's window decorations: $recommends"
[ "$(dpkg-deb -f "$deb" Section)" = x11 ] || fail "the package is not in the x11 section"
description=$(dpkg-deb -f "$deb" Description)
grep -qi 'full-screen' <<<"$description" && fail "the package's description calls the launcher full-screen"
grep -q 'in a window or full' <<<"$description" || fail "the package's description does not say it starts in a window"
lintian --fail-on error --tag-display-limit 0 "$deb" >"$E2E_DIR/lintian.log" 2>&1 ||
  { cat "$E2E_DIR/lintian.log" >&2; fail "lintian reports errors"; }
grep '^E:' "$E2E_DIR/lintian.log" && fail "lintian reports errors"

root="$E2E_DIR/root"
dpkg -x "$deb" "$root"
version=$("$root/usr/bin/merry20" --version) || fail "the packaged binary does not start"
[[ "$version" =~ ^merry20\ [0-9]+\.[0-9]+ ]] || fail "the packaged binary says: $version"
echo "PASS"
