#!/usr/bin/env bash
# Layout check, run by `make test` (CTest "source_format"): every tracked C++
# file is laid out by the pinned formatter. The formatter places a file's own
# header first when it knows the file's name and sorts it with the others
# when it reads the source from standard input (as the landing check does);
# a file laid out either way passes.
#
#   scripts/check_format.sh [source root]         check
#   scripts/check_format.sh --fix [source root]   lay out the files that fail
#                                                 (make format), the way the
#                                                 landing check reads them
#
# Exit 77 (reported as skipped) when the formatter or git is absent or the
# tree is not a git checkout.
set -uo pipefail
fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
# Another version lays the same source out differently: only this one counts.
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "$formatter not installed: layout not checked (scripts/deps.sh format installs it)"
  exit 77
fi
if ! command -v git >/dev/null 2>&1 || ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: layout not checked"
  exit 77
fi
# Files the named run finds fault with, then those of them that the run on
# standard input finds fault with too.
mapfile -t suspects < <(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -r -n 64 "$formatter" --dry-run 2>&1 >/dev/null |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted.*/\1/p' | sort -u)
bad=()
for f in "${suspects[@]}"; do
  "$formatter" --dry-run -Werror <"$f" >/dev/null 2>&1 || bad+=("$f")
done
[ ${#bad[@]} -eq 0 ] && exit 0
if [ $fix -eq 1 ]; then
  for f in "${bad[@]}"; do
    tmp=$(mktemp) && "$formatter" <"$f" >"$tmp" && cat "$tmp" >"$f"
    rm -f "$tmp"
    echo "laid out: $f"
  done
  exit 0
fi
printf '%s\n' "${bad[@]}"
echo "source layout: these files are not laid out by $formatter; run \`make format\` and commit the result"
exit 1
