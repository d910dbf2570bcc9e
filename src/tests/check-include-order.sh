#!/usr/bin/env bash
# The host's folders build on each other one way: core <- base <- platform <- app.
# A file may include its own folder and the folders below it, never one above.
set -uo pipefail
src=$1
layers=(core base platform app)
status=0
for i in "${!layers[@]}"; do
  layer=${layers[$i]}
  above=("${layers[@]:$((i + 1))}")
  ((${#above[@]})) || continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${above[*]}"))/"
  [ -d "$src/$layer" ] || continue
  if found=$(grep -rnE "$pattern" "$src/$layer"); then
    echo "FAIL: $layer includes a folder above it:"
    echo "$found"
    status=1
  fi
done
((status == 0)) && echo "include order ok"
exit "$status"
