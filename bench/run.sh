#!/usr/bin/env bash
# Runs every benchmark of the project and prints their side-by-side ratios.
#   bash bench/run.sh [--quick]
# Expects the Debian packages of scripts/setup.sh; installs the npm packages of
# ui/ and e2e/ when missing (the browser parts drive Chromium with e2e's playwright-core).
# Builds what it needs in its own optimised tree (default build-bench/, or
# $TARVELO_BENCH_BUILD): tarvelo-server, bench_sql, bench_server and the in-process
# select helper; for the desktop part tarvelo, tarvelo-webdriver and bench_bare_handler.
# $TARVELO_SERVER names a server binary to use instead of building one.
# --quick: a tenth of the account and fewer rounds, for trying the command out.
# Nothing here passes or fails on a time: read the ratios (see bench/README.md).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The set-up's steps (npm_ci); its own BUILD is the test build, replaced below.
source "$ROOT/scripts/setup.sh"
BUILD="${TARVELO_BENCH_BUILD:-$ROOT/build-bench}"
JOBS="${TARVELO_BENCH_JOBS:-2}"
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1

section() { printf '\n== %s ==\n' "$1"; }

section "machine"
uptime
echo "cores: $(nproc)"

# A tree set up by the run command alone has ui/'s packages but not e2e/'s.
npm_ci "$ROOT/ui"
npm_ci "$ROOT/e2e"
# The server embeds the built interface: built again whenever ui/ changed, so
# the page-side parts never measure an older interface.
build_ui

section "build ($BUILD)"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  mkdir -p "$BUILD"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTING=OFF >"$BUILD/bench-configure.log" 2>&1 ||
    { tail -30 "$BUILD/bench-configure.log"; exit 1; }
fi
build_target() {
  cmake --build "$BUILD" -j"$JOBS" --target "$1" >"$BUILD/bench-build-$1.log" 2>&1
}

if [ -n "${TARVELO_SERVER:-}" ]; then
  SERVER="$TARVELO_SERVER"
  echo "server: $SERVER (from TARVELO_SERVER)"
elif build_target tarvelo-server; then
  SERVER="$BUILD/server/tarvelo-server"
  echo "server: $SERVER"
elif [ -x "$ROOT/build/server/tarvelo-server" ]; then
  SERVER="$ROOT/build/server/tarvelo-server"
  echo "server: building failed (see $BUILD/bench-build-tarvelo-server.log); using $SERVER"
else
  tail -20 "$BUILD/bench-build-tarvelo-server.log"
  echo "server: cannot build tarvelo-server and no build/server/tarvelo-server exists" >&2
  exit 1
fi
export TARVELO_SERVER="$SERVER"

BENCH_SQL=""
if build_target bench_sql; then
  BENCH_SQL="$BUILD/bench/sql/bench_sql"
else
  echo "bench_sql: not built (needs libbenchmark-dev; log: $BUILD/bench-build-bench_sql.log)"
fi

BENCH_SERVER=""
if build_target bench_server; then
  BENCH_SERVER="$BUILD/bench/server/bench_server"
else
  echo "bench_server: not built (log: $BUILD/bench-build-bench_server.log)"
fi

# The in-process helper links the SQL service library of the same tree.
HELPER="$BUILD/bench/in-process-select"
HELPER_ARGS=()
if build_target tarvelo_sql; then
  SQL_LIBS="$BUILD/host/src/services/sql"
  SRC="$ROOT/bench/data-core/inProcessSelect.cpp"
  if [ ! -x "$HELPER" ] || [ "$SRC" -nt "$HELPER" ] || [ "$SQL_LIBS/libtarvelo_sql.a" -nt "$HELPER" ]; then
    mkdir -p "$(dirname "$HELPER")"
    g++ -std=c++20 -O2 -I"$ROOT/host/src" "$SRC" "$SQL_LIBS/libtarvelo_sql.a" "$SQL_LIBS/libtarvelo_core.a" \
      -lsqlite3 -pthread -o "$HELPER"
  fi
  HELPER_ARGS=(--in-process "$HELPER")
else
  echo "in-process helper: tarvelo_sql did not build; the HTTP / in-process lines are left out"
fi

if [ -n "$BENCH_SQL" ]; then
  section "SQL service (bench_sql; ratios at the end)"
  # One run per case: its ratio lines look the cases up by their plain names.
  SQL_ARGS=()
  [ "$QUICK" = 1 ] && SQL_ARGS+=(--benchmark_min_time=0.05)
  # Its reporter colours the table whatever --benchmark_color says; keep logs plain.
  "$BENCH_SQL" "${SQL_ARGS[@]}" | sed 's/\x1b\[[0-9;]*m//g'
fi

if [ -n "$BENCH_SERVER" ]; then
  section "HTTP round trip in C++ (bench_server, bench/server)"
  "$BENCH_SERVER" "$([ "$QUICK" = 1 ] && echo 200 || echo 1000)"
fi

section "PDF render (bench/pdf-render.mjs)"
(cd "$ROOT" && node bench/pdf-render.mjs "$([ "$QUICK" = 1 ] && echo 3 || echo 7)")

section "Download PDF in Chromium (bench/pdf-download)"
PDF_DOWNLOAD_ARGS=()
[ "$QUICK" = 1 ] && PDF_DOWNLOAD_ARGS+=(--scales 0.1 --reps 3)
(cd "$ROOT/ui" && npx vite-node ../bench/pdf-download/main.ts -- "${PDF_DOWNLOAD_ARGS[@]}")

section "data core over a large account (bench/data-core)"
DATA_ARGS=("${HELPER_ARGS[@]}")
[ "$QUICK" = 1 ] && DATA_ARGS+=(--scale 0.1 --rounds 0.4)
(cd "$ROOT/ui" && npx vite-node ../bench/data-core/main.ts -- "${DATA_ARGS[@]}")

section "restore of the 10,000-document account in Chromium (bench/restore)"
RESTORE_ARGS=(--scale 1 --logo-chars 0)
[ "$QUICK" = 1 ] && RESTORE_ARGS=(--scale 0.1 --logo-chars 0)
(cd "$ROOT/ui" && npx vite-node ../bench/restore/main.ts -- "${RESTORE_ARGS[@]}")

# The desktop window's builds: its screens are measured beside Chromium's below.
DESKTOP=0
build_target tarvelo && build_target tarvelo-webdriver && build_target bench_bare_handler && DESKTOP=1

section "list screens and later PDFs in Chromium and in the desktop window (bench/screens)"
SCREEN_ARGS=()
[ "$QUICK" = 1 ] && SCREEN_ARGS+=(--scales 0.1 --reps 3)
if [ "$DESKTOP" = 1 ] && command -v WebKitWebDriver >/dev/null && command -v xvfb-run >/dev/null; then
  (cd "$ROOT/ui" && xvfb-run -a -s "-screen 0 1600x1000x24" npx vite-node ../bench/screens/main.ts -- \
    "${SCREEN_ARGS[@]}" --window "$BUILD/host/tarvelo-webdriver")
else
  echo "(the desktop window's column left out: needs tarvelo-webdriver, WebKitWebDriver and xvfb-run)"
  (cd "$ROOT/ui" && npx vite-node ../bench/screens/main.ts -- "${SCREEN_ARGS[@]}")
fi

section "desktop window beside Chromium (bench/desktop)"
# Under Xvfb; needs chromium, xvfb-run and WebKitWebDriver (scripts/setup.sh).
if [ "$DESKTOP" = 1 ]; then
  python3 "$ROOT/bench/desktop/main.py" --host "$BUILD/host/tarvelo" \
    --webdriver-host "$BUILD/host/tarvelo-webdriver" --server "$SERVER" \
    --bare "$BUILD/bench/desktop/bench_bare_handler" --launches "$([ "$QUICK" = 1 ] && echo 3 || echo 9)"
else
  echo "desktop: the host or the bare handler did not build (logs: $BUILD/bench-build-*.log)"
fi

section "machine, after"
uptime
