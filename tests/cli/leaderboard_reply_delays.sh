#!/usr/bin/env bash
# The friends' rows of a level's leaderboard are there however quickly the publishing service
# answers: the login's question about the player's own profile shares their callback.
#   leaderboard_reply_delays.sh TILECASE DATA_DIR
set -uo pipefail
tilecase="$1"
data="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
status=0
for delay in 0 1 16 30 250 1000; do
  rm -rf "$dir/services"
  cp -r "$data/services" "$dir/services"
  # The shipped publishing behaviour, friends' scores and all, at this delay.
  python3 - "$data/service/behaviour.json" "$dir/services/behaviour.json" "$delay" <<'PY' || exit 1
import json, sys
source, target, delay = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(source) as f:
    behaviour = json.load(f)
behaviour["replyDelayMs"] = delay
with open(target, "w") as f:
    json.dump(behaviour, f)
PY
  out="$("$tilecase" --headless --services "$dir/services" --leaderboard RUV-003 2>"$dir/err")"
  code=$?
  friends="$(printf '%s' "$out" | python3 -c '
import json, sys
line = json.loads(sys.stdin.read())
print(" ".join(sorted(r["name"] for r in line["rows"] if not r["isMe"] and not r["isFake"])))' 2>/dev/null)"
  if [ "$code" -ne 0 ] || [ "$friends" != "Bruno Chiara" ]; then
    echo "reply delay ${delay} ms: exit code $code, friends [$friends]" >&2
    printf '%s\n' "$out" >&2
    tail -3 "$dir/err" >&2
    status=1
  fi
done
exit "$status"
