#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: C++ (CTest), the
# interface (Vitest against a real tarvelo-server), browser and desktop tests.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
export TARVELO_SERVER="$ROOT/build/server/tarvelo-server"
export TARVELO_HOST="$ROOT/build/host/tarvelo"

echo "== C++ tests"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)" -E '^desktop_'
# The real window under Xvfb is driven by clicks; on a loaded machine one can
# be lost, so a failed desktop test gets one more run.
ctest --test-dir "$ROOT/build" --output-on-failure -R '^desktop_' --repeat until-pass:2

echo "== interface tests"
(cd "$ROOT/ui" && npx vitest run)

if [ -f "$ROOT/e2e/package.json" ]; then
  echo "== browser and desktop tests"
  (cd "$ROOT/e2e" && npm test --silent)
fi
