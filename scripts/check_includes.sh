#!/usr/bin/env bash
# Include rules, run by `make test` (CTest "include_rules"):
#   a module's private header (<module>/<name>_internal.h) is included only by
#   the module's own sources, tests and fuzzers, i.e. files below the folder
#   that holds the header.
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
exit $status
