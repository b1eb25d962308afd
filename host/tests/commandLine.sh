#!/usr/bin/env bash
# commandLine.sh VERSION EXECUTABLE...: each executable answers --help and
# --version on stdout with status 0, without a display, and refuses what it
# does not know with one line on stderr and status 2 before doing anything.
set -u
version="$1"
shift
failures=0

for binary in "$@"; do
  name=$(basename "$binary")
  # arguments | exit status | stdout's first line (regex) | stderr (regex, one line or none)
  while IFS='|' read -r args status out err; do
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY "$binary" $args >/tmp/cli.$$.out 2>/tmp/cli.$$.err </dev/null
    got=$?
    first=$(head -n 1 /tmp/cli.$$.out)
    error=$(cat /tmp/cli.$$.err)
    lines=$(wc -l </tmp/cli.$$.err)
    problems=()
    [ "$got" = "$status" ] || problems+=("exit status $got, expected $status")
    [[ "$first" =~ $out ]] || problems+=("stdout began \"$first\"")
    [[ "$error" =~ $err ]] || problems+=("stderr was \"$error\"")
    { [ -z "$error" ] || [ "$lines" = 1 ]; } || problems+=("stderr has $lines lines")
    if ((${#problems[@]})); then
      echo "FAIL: $name $args: ${problems[*]}"
      failures=$((failures + 1))
    else
      echo "ok: $name $args"
    fi
  done <<CASES
--help|0|^Usage: $name |^$
-h|0|^Usage: $name |^$
--version|0|^$name ${version//./\\.}$|^$
--version --no-such-option|0|^$name |^$
--no-such-option|2|^$|^$name: unknown option --no-such-option \(see --help\)$
--no-such-option --version|2|^$|^$name: unknown option --no-such-option
stray|2|^$|^$name: unexpected argument stray \(see --help\)$
--automation|2|^$|^$name: unknown option --automation
CASES
done
rm -f /tmp/cli.$$.out /tmp/cli.$$.err
exit $((failures > 0))
