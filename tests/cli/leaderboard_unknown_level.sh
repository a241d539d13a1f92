#!/usr/bin/env bash
# A level the configuration does not have, named in the right form: refused with exit code 2
# and one line saying so, nothing on standard output.
#   leaderboard_unknown_level.sh TILECASE
set -uo pipefail
tilecase="$1"
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
out="$("$tilecase" --headless --leaderboard RUV-999 2>"$err")"
code=$?
if [ "$code" -ne 2 ]; then
  echo "exit code $code, not 2" >&2
  exit 1
fi
if [ -n "$out" ]; then
  echo "standard output holds: $out" >&2
  exit 1
fi
grep -q -- "--leaderboard: no level RUV-999 (RUV has 20 levels)" "$err" || {
  echo "no message naming the level:" >&2
  tail -3 "$err" >&2
  exit 1
}
