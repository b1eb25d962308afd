#!/usr/bin/env bash
# Sets up what is missing, builds everything, and runs every test: C++
# (CTest), the interface (Vitest against a real tarvelo-server), browser and
# desktop tests, and the Debian package's checks.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"

install_packages "${PRODUCT_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
npm_ci "$ROOT/ui"
[ -f "$ROOT/e2e/package.json" ] && npm_ci "$ROOT/e2e"
build_ui
configure_build ON
build_targets

export TARVELO_SERVER="$BUILD/server/tarvelo-server"
export TARVELO_HOST="$BUILD/host/tarvelo"

echo "== style"
run_step "format and lint check" "$LOGS/style.log" bash "$ROOT/scripts/style.sh"

echo "== C++ tests"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -E '^desktop_'
# The real window under Xvfb is driven by clicks; on a loaded machine one can
# be lost, so a failed desktop test gets one more run. The first run's failures
# are named, so that flakiness stays visible.
if ! ctest --test-dir "$BUILD" --output-on-failure -R '^desktop_'; then
  echo "desktop tests failed on their first run:"
  sed 's/^/  /' "$BUILD/Testing/Temporary/LastTestsFailed.log"
  echo "running them once more"
  ctest --test-dir "$BUILD" --output-on-failure --rerun-failed
fi

echo "== interface tests"
run_step "interface type check" "$LOGS/ui-typecheck.log" bash -c 'cd "$1/ui" && npm run --silent typecheck' _ "$ROOT"
# The benchmarks and the browser tests import the interface's code: a change
# there must not leave them unbuildable.
run_step "benchmark type check" "$LOGS/bench-typecheck.log" bash -c 'cd "$1/ui" && npx tsc --noEmit -p ../bench' _ "$ROOT"
[ -f "$ROOT/e2e/package.json" ] &&
  run_step "browser-test type check" "$LOGS/e2e-typecheck.log" bash -c 'cd "$1/e2e" && npx tsc --noEmit -p .' _ "$ROOT"
(cd "$ROOT/ui" && npx vitest run)

if [ -f "$ROOT/e2e/package.json" ]; then
  echo "== browser and desktop tests"
  (cd "$ROOT/e2e" && npm test --silent)
fi

echo "== Debian package"
bash "$ROOT/scripts/package.sh" --check
