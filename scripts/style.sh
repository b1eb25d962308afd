#!/usr/bin/env bash
# Checks (or with --fix, applies) the one formatting and lint setup: clang-format
# for the C++, Prettier and ESLint for the interface, the browser tests and the
# benchmarks. Needs ui/'s npm packages.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
mode=check
[ "${1:-}" = --fix ] && mode=fix

mapfile -t cpp < <(find host server tools bench -type f \( -name '*.cpp' -o -name '*.h' \) \
  -not -path '*/node_modules/*' | sort)
bin="$ROOT/ui/node_modules/.bin"
status=0
if [ "$mode" = fix ]; then
  clang-format -i "${cpp[@]}"
  "$bin/prettier" --log-level warn --write ui e2e bench
  "$bin/eslint" -c ui/eslint.config.js --fix ui e2e bench
else
  echo "clang-format: ${#cpp[@]} files"
  clang-format --dry-run -Werror "${cpp[@]}" || status=1
  echo "prettier"
  "$bin/prettier" --log-level warn --check ui e2e bench || status=1
  echo "eslint"
  "$bin/eslint" -c ui/eslint.config.js --max-warnings 0 ui e2e bench || status=1
  [ $status = 0 ] || echo "style: run 'bash scripts/style.sh --fix', then fix what remains by hand"
fi
exit $status
