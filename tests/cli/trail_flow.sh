#!/usr/bin/env bash
# A player who has won the first story levels enters the running trail and wins two of its
# levels: one line per level, then the trail's state with the tiers granted once.
#   trail_flow.sh TILECASE
set -euo pipefail
tilecase="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$tilecase" --headless --play 3 --profile "$dir/profile" > "$dir/story.txt"
"$tilecase" trail --profile "$dir/profile" --server-time 2026-06-01T12:00:00Z --play 2 --seed 3 \
  --screenshot "$dir/trail.png" > "$dir/trail.txt"
cat "$dir/trail.txt"
[ "$(grep -c '"level": "CT_CT001-' "$dir/trail.txt")" = 2 ] || { echo "two trail levels expected"; exit 1; }
tail -n 1 "$dir/trail.txt" | grep -q '"state": "running", "event": "CT_CT001"' || { echo "running trail expected"; exit 1; }
[ -s "$dir/trail.png" ] || { echo "no picture"; exit 1; }
# A second start-up grants nothing more.
"$tilecase" trail --profile "$dir/profile" --server-time 2026-06-01T12:05:00Z > "$dir/again.txt"
cat "$dir/again.txt"
grep -q '"granted": \[\]' "$dir/again.txt" || { echo "a tier was granted twice"; exit 1; }
