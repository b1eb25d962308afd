#!/usr/bin/env bash
# Brings a fresh Debian 12 machine (as root) to a built tree, and does nothing
# noisy when everything is already there. Sourced by run.sh and test.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

APT_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libsqlite3-dev sqlite3 libbrotli-dev libssl-dev nlohmann-json3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  xvfb xauth dbus-x11 chromium qpdf poppler-utils python3 curl imagemagick librsvg2-bin
  fonts-dejavu-core fonts-liberation2
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

npm_ci() {
  local dir="$1"
  # Reinstall only when the lock file changed since the last install.
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in ${dir#$ROOT/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}
npm_ci "$ROOT/ui"
[ -f "$ROOT/e2e/package.json" ] && npm_ci "$ROOT/e2e"

(cd "$ROOT/ui" && npm run --silent build >/dev/null)

GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_TESTING=ON >/dev/null
fi
if ! cmake --build "$BUILD" --parallel "$(nproc)" >"$BUILD/build.log" 2>&1; then
  tail -60 "$BUILD/build.log"
  echo "setup: the build failed (full log: $BUILD/build.log)" >&2
  exit 1
fi
