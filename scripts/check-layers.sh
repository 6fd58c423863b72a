#!/usr/bin/env bash
# Each folder of src/ may include only its own layer and those below it:
#   data -> platform -> store, format, pdf -> ui -> exchange
#        -> categories, names, printing, setup, dialing -> shell
# (store, format and pdf stand side by side and never include each other; match, the
# duplicate finder's pure matching, stands on data alone). A subsystem may include a
# sibling's header only where the list below declares it, with its reason. Prints every
# include that runs upward or sideways undeclared, and fails if there is one.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
below_subsystems="data platform store format pdf ui exchange match"
declare -A allowed=(
  [data]="data"
  [platform]="data platform"
  [store]="data platform store"
  [format]="data format"
  [match]="data match"
  [pdf]="data platform pdf"
  [ui]="data platform store ui"
  [exchange]="data platform store format ui exchange"
  [categories]="$below_subsystems categories"
  [names]="$below_subsystems names"
  [printing]="$below_subsystems printing"
  [setup]="$below_subsystems setup"
  [dialing]="$below_subsystems dialing"
  [shell]="$below_subsystems categories names printing setup dialing shell"
)
# Sideways includes between subsystems: file, the header it includes, and why.
declared=(
  "names/show_nme.cpp printing/envelope.h"  # F2 in the browse prints the envelope of the name under the bar
  "names/show_nme.cpp printing/labels.h"    # F3 in the browse prints its labels
  "names/show_nme.cpp dialing/autodial.h"   # the browse dials the name under the bar
  "names/updt_nme.cpp dialing/autodial.h"   # so does the name form
  "names/show_nme.cpp categories/categories.h"  # F6 in the browse opens the categories
  "names/show_nme.cpp categories/parms.h"   # F9 in the browse opens Initialize
  "names/updt_nme.cpp categories/categories.h"  # the name form checks its category codes
  "setup/setup1.cpp printing/grid_job.h"    # Setup 1's PDF adjustment window prints the alignment grid
  "setup/setup1.cpp printing/stock_labels.h"  # ... and the outline sheet of format 8's stock
  "printing/merge_nme.cpp categories/categories.h"  # the merge form checks its category codes
)
is_declared() {
  local entry
  for entry in "${declared[@]}"; do
    [ "$entry" = "$1 $2" ] && return 0
  done
  return 1
}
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
      *" $layer "*) continue ;;
    esac
    is_declared "${file#"$src"/}" "$target" && continue
    echo "${file#"$src"/}:$line includes $target, above its layer or sideways undeclared"
    bad=1
  done < <(grep -HnoE '^#include "[a-z_]+/[^"]+"' "$dir"* | sed -E 's/#include "([^"]+)"/\1/')
done
exit $bad
