#!/usr/bin/env bash
# Each folder of src/ may include only its own layer and those below it:
#   data -> platform -> pdf, ui -> categories, names, printing, setup, dialing -> shell
# (match, the duplicate finder's pure matching, stands on data alone; pdf and ui stand side
# by side and never include each other; the subsystems may use each other's public headers).
# Prints every include that runs upward and fails if there is one.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
declare -A allowed=(
  [data]="data"
  [platform]="data platform"
  [pdf]="data platform pdf"
  [ui]="data platform ui"
  [match]="data match"
  [categories]="data platform pdf ui match categories names printing setup dialing"
  [names]="data platform pdf ui match categories names printing setup dialing"
  [printing]="data platform pdf ui match categories names printing setup dialing"
  [setup]="data platform pdf ui match categories names printing setup dialing"
  [dialing]="data platform pdf ui match categories names printing setup dialing"
  [shell]="data platform pdf ui match categories names printing setup dialing shell"
)
bad=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+x}" ]; then
    echo "src/$folder: a folder with no place in the layers"
    bad=1
    continue
  fi
  while IFS=: read -r file line target; do
    layer=${target%%/*}
    case " ${allowed[$folder]} " in
      *" $layer "*) ;;
      *) echo "${file#"$src"/}:$line includes $target, above its layer"; bad=1 ;;
    esac
  done < <(grep -HnoE '^#include "[a-z_]+/[^"]+"' "$dir"* | sed -E 's/#include "([^"]+)"/\1/')
done
exit $bad
