#!/usr/bin/env bash
# Level files that cannot be played, through both ways of playing one: `deal` and the headless
# run. Each is refused with exit code 1, an error naming the file and the field, and nothing
# on standard output.
#   level_file_errors.sh TILECASE
set -uo pipefail
tilecase="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

two='[{"cell": [1, 1, 0]}, {"cell": [3, 1, 0]}]'
write() { printf '%s' "$2" > "$dir/$1.json"; }
write huge_cells '{"fieldCellSize": [2000000000, 2000000000, 2000000000], "layout": '"$two"'}'
write wide_cells '{"fieldCellSize": [100000, 100000, 100], "layout": '"$two"'}'
write half_cell '{"fieldCellSize": [12.5, 8, 2], "layout": '"$two"'}'
{
  printf '{"fieldCellSize": [128, 128, 16], "layout": ['
  for ((i = 0; i < 40000; ++i)); do printf '{"cell":[1,1,0]},'; done
  printf '{"cell":[1,1,0]}]}'
} > "$dir/many_tiles.json"
write long_time '{"timeToCompleteInSeconds": 1e20, "fieldCellSize": [4, 2, 1], "layout": '"$two"'}'
write tile_type '{"fieldCellSize": [4, 2, 1], "layout": [{"cell": [1, 1, 0], "tileType": 99}, {"cell": [3, 1, 0]}]}'
write empty_layout '{"fieldCellSize": [4, 2, 1], "layout": []}'
mkdir "$dir/folder.json"
write odd_tiles '{"fieldCellSize": [6, 2, 1], "layout": [{"cell": [1, 1, 0]}, {"cell": [3, 1, 0], "blocked": true}, {"cell": [5, 1, 0]}]}'
write wrong_flags '{"fieldCellSize": [4, 2, 1], "layout": [{"cell": [1, 1, 0], "blocked": true}, {"cell": [3, 1, 0]}]}'
write negative_feature '{"fieldCellSize": [4, 2, 1], "layout": '"$two"', "features": [{"type": "EmbeddedFieldObject", "CellCoord": [1, 1, 0], "size": [-2, 2, 1]}]}'
write object_template '{"fieldCellSize": [4, 2, 1], "layout": '"$two"', "objects": [{"template": "../../etc/passwd", "cell": [1, 1, 0]}]}'
write object_missing '{"fieldCellSize": [4, 2, 1], "layout": '"$two"', "objects": [{"template": "features/nonesuch", "cell": [1, 1, 0]}]}'
write object_cell '{"fieldCellSize": [4, 2, 1], "layout": '"$two"', "objects": [{"template": "features/hidden_evidence", "cell": [4, 1, 0]}]}'
write not_json '{"layout": [1e999]}'
write unclearable '{"fieldCellSize": [2, 2, 2], "layout": [{"cell": [1, 1, 0], "blocked": true, "topBlocked": true, "topOverlapped": true}, {"cell": [1, 1, 1]}]}'

# file | what the error says
cases=(
  "huge_cells|fieldCellSize: (2000000000, 2000000000, 2000000000) is larger than (128, 128, 16)"
  "wide_cells|fieldCellSize: (100000, 100000, 100) is larger than (128, 128, 16)"
  "half_cell|fieldCellSize: [json.exception.type_error.302] width: expected a whole number, not 12.5"
  "many_tiles|layout: more than the 2048 entries a level may have"
  "long_time|timeToCompleteInSeconds: number out of range: 1e+20"
  "tile_type|layout[0]: tileType: unknown TileType 99"
  "empty_layout|layout: no tiles"
  "folder|is a folder, not a file"
  "odd_tiles|layout: 3 tiles; tiles leave in pairs"
  "wrong_flags|layout[0]: the tile at (1, 1, 0) starts with blocked true, topBlocked false, topOverlapped false but the free-tile rule gives blocked false"
  "negative_feature|features[0]: size: (-2, 2, 1) has a negative side"
  "object_template|objects[0]: template: ../../etc/passwd is not a name under templates/"
  "object_missing|objects[0]: template: no prepared object templates/features/nonesuch.json"
  "object_cell|objects[0]: cell: (4, 1, 0) is outside the level's grid"
  "not_json|number overflow parsing '1e999'"
  "unclearable|no clearable pairing"
)

failed=0
for c in "${cases[@]}"; do
  name="${c%%|*}"
  message="${c#*|}"
  file="$dir/$name.json"
  for mode in deal headless; do
    if [ "$mode" = deal ]; then
      args=(deal --level "$file" --seed 1)
    else
      args=(--headless --level "$file" --autoplay --seed 1)
    fi
    timeout 20 "$tilecase" "${args[@]}" >"$dir/out" 2>"$dir/err"
    code=$?
    # The unclearable layout reads well: its deal says why none can be played.
    expect="$message"
    [ "$name" = unclearable ] && [ "$mode" = deal ] && expect="no pairing of the layout can be cleared"
    if [ "$code" != 1 ] || ! grep -qF -- "$expect" "$dir/err" || ! grep -qF -- "$file" "$dir/err" ||
       [ -s "$dir/out" ]; then
      echo "FAIL $name ($mode): exit $code, wanted 1 and '$expect' naming the file" >&2
      echo "  stderr: $(head -c 400 "$dir/err")" >&2
      echo "  stdout: $(head -c 200 "$dir/out")" >&2
      failed=1
    fi
  done
done
[ "$failed" = 0 ] && echo "${#cases[@]} level files refused, each with its message and exit code 1"
exit "$failed"
