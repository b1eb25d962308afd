#!/usr/bin/env bash
# Builds the Debian package of the program into build/packages/.
#   bash scripts/package.sh           make the package
#   bash scripts/package.sh --check   make it, then check it as a user's machine
#                                     would see it (run by the test command)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"

check=false
[ "${1:-}" = "--check" ] && check=true
# cpack needs file(1) and dpkg-shlibdeps to find the package's dependencies.
PACKAGE_TOOLS=(file dpkg-dev)
$check && PACKAGE_TOOLS+=(lintian desktop-file-utils appstream imagemagick man-db)

install_packages "${PRODUCT_PACKAGES[@]}" "${PACKAGE_TOOLS[@]}"
npm_ci "$ROOT/ui"
build_ui
configure_build OFF
build_targets
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
deb="$BUILD/packages/tarvelo_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
run_step "package: cpack" "$LOGS/cpack.log" bash -c 'cd "$1" && cpack -G DEB' _ "$BUILD"
echo "package: $deb"
$check || exit 0

failures=0
fail() {
  echo "package check FAILED: $*" >&2
  failures=$((failures + 1))
}

# Errors fail the check (the step stops with lintian's report); warnings are
# shown for a person to weigh.
run_step "package: lintian" "$LOGS/lintian.log" lintian --fail-on error "$deb"
grep -E '^[EW]:' "$LOGS/lintian.log" || true

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/com.tarvelo.invoicegenerator.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/com.tarvelo.invoicegenerator.metainfo.xml" ||
  fail "appstreamcli validate"
for size in 16 24 32 48 64 128 256 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/com.tarvelo.invoicegenerator.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
for program in tarvelo tarvelo-server; do
  page="$root/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "no manual page for $program"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot read $program.1"
  [ -z "$warnings" ] || fail "$program.1: $warnings"
  # The installed copy runs from the unpacked tree with the system's libraries.
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) ||
    fail "$program --version from the package failed"
  [ "$answer" = "$program $version" ] || fail "$program --version said \"$answer\""
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libbrotli1; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

if ((failures)); then
  echo "package: $failures check(s) failed" >&2
  exit 1
fi
echo "package: lintian, desktop-file-validate, appstreamcli, icons, manual pages and --version from the unpacked package all pass"
