#!/usr/bin/env bash
# Include rules, run by `make test` (CTest "include_rules"):
#   1. a module's private header (<module>/<name>_internal.h) is included only
#      by the module's own sources, tests and fuzzers, i.e. files below the
#      folder that holds the header;
#   2. the sources of a module of common/ include no header of a module in a
#      higher layer (common/layers.txt); every folder of common/ has a layer;
#   3. the includes between the modules of common/ form no cycle, within a
#      layer too (a module's tests, fuzzers and test support do not count).
# usage: scripts/check_includes.sh [source root]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
dirs=()
for d in common render platform ui kernel spooler tools win2000 winnt4.0; do [ -d "$d" ] && dirs+=("$d"); done
mapfile -t internals < <(find "${dirs[@]}" -name '*_internal.h' -not -path '*/build*' | sort)
status=0
while IFS=: read -r file _ text; do
  inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$text")
  # The header the include names: beside the including file, or any private
  # header whose path ends with the name written.
  here="$(dirname "$file")/$inc"
  matches=()
  if [ -f "$here" ]; then
    matches=("$(realpath --relative-to=. "$here")")
  else
    for h in "${internals[@]}"; do
      case "$h" in */"$inc") matches+=("$h") ;; esac
    done
  fi
  for h in "${matches[@]}"; do
    owner=$(dirname "$h")
    case "$file" in
      "$owner"/*) ;;
      *) echo "$file: includes $h, private to $owner/"; status=1 ;;
    esac
  done
done < <(grep -rnE --include='*.cpp' --include='*.h' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]*_internal\.h"' "${dirs[@]}")
[ $status -eq 0 ] || echo "include rules: a private header is used outside its module (move the declaration to the module's public header or keep the caller inside the module)"

# ---- Layers of common/ ----
if [ -f common/layers.txt ]; then
  declare -A layer=()
  i=0
  while IFS= read -r line; do
    [[ "$line" =~ ^([a-z_]+):(.*)$ ]] || continue
    for m in ${BASH_REMATCH[2]}; do layer[$m]=$i; done
    i=$((i + 1))
  done < common/layers.txt
  for d in common/*/; do
    m=$(basename "$d")
    if [ -z "${layer[$m]+x}" ]; then echo "common/$m: no layer in common/layers.txt"; status=1; fi
  done
  edges=()
  while IFS=: read -r file _ text; do
    case "$file" in */tests/* | */fuzz/* | */testsupport/*) continue ;; esac
    m=${file#common/}; m=${m%%/*}
    inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$text")
    t=${inc%%/*}
    [ "$t" != "$inc" ] && [ -n "${layer[$t]+x}" ] && [ -n "${layer[$m]+x}" ] || continue
    if [ "${layer[$t]}" -gt "${layer[$m]}" ]; then
      echo "$file: includes $inc from a higher layer (common/layers.txt)"; status=1
    fi
    [ "$t" != "$m" ] && edges+=("$m $t")
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' common)
  # tsort names the modules of each cycle it meets.
  if [ ${#edges[@]} -gt 0 ]; then
    loops=$(printf '%s\n' "${edges[@]}" | sort -u | tsort 2>&1 >/dev/null)
    if [ -n "$loops" ]; then
      echo "include cycle between modules of common/ (move the code that closes it to the module it belongs to):"
      sed -n 's/^tsort: -: input contains a loop:$/  a cycle through:/p; s/^tsort: \([a-z_]*\)$/    \1/p' <<<"$loops"
      status=1
    fi
  fi
fi
exit $status
