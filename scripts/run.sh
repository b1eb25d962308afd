#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
if [ "${1:-}" = "--browser" ] || [ ! -x "$ROOT/build/host/tarvelo" ]; then
  shift || true
  exec "$ROOT/build/server/tarvelo-server" "$@"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the browser variant instead (open the address below)" >&2
  exec "$ROOT/build/server/tarvelo-server"
fi
exec "$ROOT/build/host/tarvelo"
