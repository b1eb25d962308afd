#!/usr/bin/env bash
# Sets up what is missing, builds the two program executables (and nothing
# else: the tests are the test command's), and starts the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"

install_packages "${PRODUCT_PACKAGES[@]}"
npm_ci "$ROOT/ui"
build_ui
configure_build OFF
build_targets tarvelo tarvelo-server

if [ "${1:-}" = "--browser" ] || [ ! -x "$BUILD/host/tarvelo" ]; then
  shift || true
  exec "$BUILD/server/tarvelo-server" "$@"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the browser variant instead (open the address below)" >&2
  exec "$BUILD/server/tarvelo-server"
fi
exec "$BUILD/host/tarvelo" "$@"
