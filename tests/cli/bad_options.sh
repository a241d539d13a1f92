#!/usr/bin/env bash
# Options that cannot be followed are errors with their exit code and a message that says
# why, never a run that goes on as if they were fine.
#   bad_options.sh TILECASE
set -uo pipefail
tilecase="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

printf 'notes' > "$dir/a-file"
mkdir -p "$dir/broken"
printf '{"dailyBonus": [{"answer": "Maybe"}]}' > "$dir/broken/publishing.json"
cat > "$dir/store.json" <<'JSON'
{"initializationDelayMs": 0, "purchaseDelayMs": 0,
 "products": [{"id": "com.dazarazovo.qzr.goldpack1", "price": "0.99 €", "available": false}]}
JSON

# arguments | exit code | what standard error says
cases=(
  "profile show --profile $dir/a-file|1|is not a profile folder"
  "profile show --profile $dir/missing|1|does not exist"
  "--headless --level |2|wants a level file"
  "--headless --frames 5 --services $dir/broken|1|publishing.json"
)
fail=0
for c in "${cases[@]}"; do
  IFS='|' read -r args code says <<< "$c"
  # shellcheck disable=SC2086
  if [[ "$args" == *"--level " ]]; then
    "$tilecase" ${args% } '' > "$dir/out" 2> "$dir/err"
  else
    "$tilecase" $args > "$dir/out" 2> "$dir/err"
  fi
  got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$says" "$dir/err"; then
    echo "FAIL: tilecase $args: exit $got (wanted $code), standard error:"
    cat "$dir/err"
    fail=1
  fi
done

# A product the store does not offer is refused at once, not after the frame limit.
"$tilecase" --headless --store "$dir/store.json" --buy com.dazarazovo.qzr.goldpack1 --frames 600 \
  > "$dir/out" 2> "$dir/err"
got=$?
if [ "$got" != 1 ] || ! grep -q '"result":"unavailable"' "$dir/out"; then
  echo "FAIL: --buy of an unavailable product: exit $got, standard output:"
  cat "$dir/out"
  fail=1
fi
exit $fail
