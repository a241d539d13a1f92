#!/usr/bin/env bash
# A headless tap that no point of its object takes is refused as a player's finger would find
# it: exit code 1, the object and why named on standard error, and the JSON line with the miss.
#   tap_misses.sh TILECASE DATA_DIR
set -uo pipefail
tilecase="$1"
data="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
level="$data/levels/01_footbridge.json"
bar=GameHUD/Bottom/Content/PowerUps

# what | miss | the run
cases=(
  "a button the window hid|hidden (inactive)|--show LevelFailed --tap Panel/Watchvideo --screenshot $dir/p.png"
  "a power-up on its cooldown|disabled (not interactable)|--level $level --tap $bar/Lightning --tap $bar/Lightning"
  "a row scrolled out of the list|outside its viewport (scrolled out of its view)|--grant Coins=0 --show SimpleShopInApp --tap Panel/Viewport/Content/Row6/Buy --screenshot $dir/p.png"
  "the level's bar under a window|covered (by LevelSession/WindowsFader)|--level $level --grant Lightning=0 --tap $bar/Lightning --tap $bar/Shuffle"
  "a button no window has|not there|--show ExitLevelConfirmation --context \"Quit\" --tap Panel/Nonesuch --screenshot $dir/p.png"
)

failed=0
for c in "${cases[@]}"; do
  what="${c%%|*}"
  rest="${c#*|}"
  reason="${rest%%|*}"
  read -r -a args <<< "${rest#*|}"
  timeout 60 "$tilecase" --headless "${args[@]}" >"$dir/out" 2>"$dir/err"
  code=$?
  tapped="${args[-1]}"
  [ "${args[-2]}" = --screenshot ] && tapped="${args[-3]}"
  if [ "$code" != 1 ] || ! grep -qF -- "$tapped" "$dir/err" || ! grep -qF -- "cannot be tapped: $reason" "$dir/err" ||
     ! grep -qF -- "\"tapped\": false" "$dir/out" || ! grep -qF -- "\"reason\": \"$reason\"" "$dir/out"; then
    echo "FAIL $what: exit $code, wanted 1 and '$tapped ... cannot be tapped: $reason'" >&2
    echo "  stderr: $(grep -F "cannot be tapped" "$dir/err" | head -c 400)" >&2
    echo "  stdout: $(head -c 400 "$dir/out")" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "${#cases[@]} taps refused, each naming its object and why, with exit code 1"
exit "$failed"
