#!/usr/bin/env bash
# A player who has won the first story levels enters the running trail and wins two of its
# levels: one line per level played, then the trail's state with its first tier granted once.
#   trail_flow.sh TILECASE
set -euo pipefail
tilecase="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "$1"; exit 1; }
"$tilecase" --headless --play 3 --profile "$dir/profile" > "$dir/story.txt"
timeout 120 "$tilecase" trail --profile "$dir/profile" --server-time 2026-06-01T12:00:00Z \
  --play 2 --seed 3 --screenshot "$dir/trail.png" > "$dir/trail.txt"
cat "$dir/trail.txt"
[ "$(grep -c '"level": "CT-CT001-[0-9]*", "result": "won"' "$dir/trail.txt")" = 2 ] ||
  fail "two trail levels won expected"
grep -q '"level": "CT-CT001-001", "result": "won", "stars": 3, "tierReached": true' "$dir/trail.txt" ||
  fail "the first level reaches the first tier"
# A lost level earns no stars.
if grep '"result": "failed"' "$dir/trail.txt" | grep -qv '"stars": 0,'; then
  fail "a lost level with stars"
fi
tail -n 1 "$dir/trail.txt" | grep -q \
  '^{"state": "running", "event": "CT_CT001", "timeLeftMs": [0-9]*, "stars": 6, "rewardGrantedIndex": 1, "isNew": false, "granted": \[{"type": "Coins", "count": 50}\], "startPopupTaps": 0}$' ||
  fail "running trail, six stars and the first tier's coins expected"
[ -s "$dir/trail.png" ] || fail "no picture"
# A second start-up grants nothing more.
timeout 120 "$tilecase" trail --profile "$dir/profile" --server-time 2026-06-01T12:05:00Z > "$dir/again.txt"
cat "$dir/again.txt"
grep -q '"stars": 6, "rewardGrantedIndex": 1, "isNew": false, "granted": \[\]' "$dir/again.txt" ||
  fail "a tier was granted twice"
