#!/usr/bin/env bash
# Shared steps of run.sh and test.sh: install what is missing on a fresh
# Debian 12 machine (as root), build the interface and the C++ targets.
# Sourced by them; run by itself it prepares everything the test command
# needs without running a test. Every step is skipped when its inputs did not
# change, and a step that runs says what it is doing, how far along it is,
# and how long it took; a tree with nothing to do prints nothing.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
LOGS="$BUILD/logs"

# What building and starting the program needs.
PRODUCT_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libsqlite3-dev libbrotli-dev libssl-dev nlohmann-json3-dev libcpp-httplib-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev fonts-dejavu-core fonts-liberation2
  libegl-dev # the window keeps GL out of its own process where it draws without a GPU
  librsvg2-bin # the icon's sizes for the launcher entry, and the window's own icon as a PNG (no librsvg at run time)
)
# What only the tests, the benchmarks and the package check need.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  webkit2gtk-driver xvfb xauth dbus-x11 chromium python3 curl
  qpdf poppler-utils imagemagick
  libxml2-utils libsaxonhe-java default-jre-headless
  file dpkg-dev lintian desktop-file-utils appstream
  clang-format # the C++ half of the style check
)

seconds_since() { # start ($EPOCHREALTIME) -> "12.3"
  local now=$EPOCHREALTIME
  awk -v a="$1" -v b="$now" 'BEGIN { printf "%.1f", b - a }'
}

# run_step LABEL LOG COMMAND...: runs COMMAND with its output in LOG. While it
# runs, a status line shows the time so far and the log's last line (apt's
# "Setting up", ninja's "[12/40]"); on a terminal it is redrawn in place,
# otherwise a line goes out every few seconds. Ends with the step's duration,
# or with the log's tail when the command failed.
run_step() {
  local label="$1" log="$2"
  shift 2
  mkdir -p "$(dirname "$log")"
  local start=$EPOCHREALTIME
  local width=${COLUMNS:-100}
  [ -t 1 ] && width=$(tput cols 2>/dev/null || echo 100)
  # The command runs in the foreground, so Ctrl-C reaches it as usual; the
  # status line comes from a background loop that also ends once this
  # script is gone.
  (
    if [ -t 1 ]; then every=1; else every=5; fi
    tick=0
    # sleep's output goes nowhere: killed mid-sleep, the loop leaves it
    # behind for up to a second, and it must not hold a pipe open meanwhile.
    while sleep 1 >/dev/null 2>&1 && kill -0 $$ 2>/dev/null; do
      tick=$((tick + 1))
      ((tick % every == 0)) || continue
      last=$(tail -n 1 "$log" 2>/dev/null | tr -d '\r' | tr '\t' ' ')
      line="$label: $((${EPOCHREALTIME%.*} - ${start%.*})) s  $last"
      line=${line:0:$((width - 1))}
      if [ -t 1 ]; then printf '\r\033[K%s' "$line"; else printf '%s\n' "$line"; fi
    done
  ) &
  local ticker=$!
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  [ -t 1 ] && printf '\r\033[K'
  if ((status != 0)); then
    tail -n 60 "$log" >&2
    echo "$label: failed after $(seconds_since "$start") s (full log: $log)" >&2
    exit 1
  fi
  # A step that found nothing to do (its log matches QUIET_WHEN) ends silently.
  if [ -n "${QUIET_WHEN:-}" ] && grep -q "$QUIET_WHEN" "$log"; then return 0; fi
  echo "$label: done in $(seconds_since "$start") s"
}

# install_packages NAME...: apt-get install of those not installed yet. A
# stamp newer than dpkg's database says this list was complete then, which
# spares the query (most of a second) on every start.
install_packages() {
  local stamp missing
  stamp="$LOGS/.packages-$(printf '%s\n' "$@" | sha1sum | cut -c1-16)"
  [ "$stamp" -nt /var/lib/dpkg/status ] && return 0
  missing=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null |
    awk '$1 == "ii" { print $2 }' | sort | comm -13 - <(printf '%s\n' "$@" | sort)) || true
  if [ -n "$missing" ]; then
    echo "setup: installing $(echo $missing)"
    export DEBIAN_FRONTEND=noninteractive
    run_step "setup: apt-get update" "$LOGS/apt-update.log" apt-get update
    # shellcheck disable=SC2086
    run_step "setup: apt-get install" "$LOGS/apt-install.log" \
      apt-get install -y --no-install-recommends -o Dpkg::Use-Pty=0 $missing
  fi
  mkdir -p "$LOGS" && touch "$stamp"
}

# npm_ci DIR: reinstalls DIR's packages only when its lock file changed since
# the last install.
npm_ci() {
  local dir="$1"
  # Debian 12's own nodejs is older than the interface's build tools accept.
  if ! command -v npm >/dev/null; then
    echo "setup: npm is missing: install Node.js 20.19 or newer (with npm), then run this again" >&2
    exit 1
  fi
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
    [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    run_step "setup: npm ci in ${dir#$ROOT/}" "$LOGS/npm-ci-$(basename "$dir").log" \
      bash -c 'cd "$1" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error' _ "$dir"
  fi
}

# A digest of the name, size and modification time of every file under ui/
# (reading the files themselves would cost more than the rest of a warm
# start). Test files count too, which costs a rebuild now and then but never
# leaves a stale interface behind. node_modules counts through its lock file.
ui_inputs_digest() {
  (cd "$ROOT/ui" && find . \( -path ./node_modules -o -path ./dist \) -prune -o -type f \
    -printf '%p %s %T@\n' | LC_ALL=C sort | sha1sum | cut -d' ' -f1)
}

# build_ui: the Vite build of the interface when its inputs changed since the
# last successful one. The type check, which takes as long again and makes no
# output, is the test command's (check_ui_types). The digest lives in dist/ as
# a hidden file, which the asset packer leaves out.
build_ui() {
  local stamp="$ROOT/ui/dist/.inputs" digest
  digest=$(ui_inputs_digest)
  if [ -f "$ROOT/ui/dist/index.html" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$digest" ]; then return 0; fi
  run_step "setup: building the interface" "$LOGS/ui-build.log" \
    bash -c 'cd "$1/ui" && npx --no-install vite build' _ "$ROOT"
  echo "$digest" >"$stamp"
}

# configure_build ON|OFF: configures build/ the first time. The test command
# turns the tests on in an existing product build; nothing turns them off
# again, so the run command never undoes the test command's configuration.
configure_build() {
  local testing="$1" current=""
  [ -f "$BUILD/CMakeCache.txt" ] &&
    current=$(sed -n 's/^TARVELO_TESTING:BOOL=//p' "$BUILD/CMakeCache.txt")
  if [ -n "$current" ] && { [ "$testing" = OFF ] || [ "$current" = ON ]; }; then return 0; fi
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  # -g1 keeps what a backtrace needs (functions and lines) and leaves out the
  # types and variables, which cost about a third of the compile time of the
  # files that use the JSON library.
  run_step "setup: configuring the C++ build" "$LOGS/cmake-configure.log" \
    cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DTARVELO_TESTING="$testing"
}

# build_targets [TARGET...]: the C++ build (every target when none is named).
# Silent when the build tool finds nothing to do.
build_targets() {
  local targets=()
  (($#)) && targets=(--target "$@")
  NINJA_STATUS="[%f/%t %es] " QUIET_WHEN="no work to do" run_step "setup: C++ build" "$BUILD/build.log" \
    cmake --build "$BUILD" --parallel "$(nproc)" "${targets[@]}"
}

# Run by itself (bash scripts/setup.sh): everything the test command needs,
# built, without running any test.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  install_packages "${PRODUCT_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  npm_ci "$ROOT/ui"
  [ -f "$ROOT/e2e/package.json" ] && npm_ci "$ROOT/e2e"
  build_ui
  configure_build ON
  build_targets
fi
