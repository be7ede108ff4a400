#!/usr/bin/env bash
# Layout check, run by `make test` (CTest "source_format"): every tracked C++
# file is laid out as the pinned formatter lays it out, so `make format`
# changes nothing. Exit 77 (reported as skipped) when the formatter or git is
# absent or the tree is not a git checkout.
# usage: scripts/check_format.sh [source root]
set -uo pipefail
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
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 -r -P 2 -n 64 "$formatter" --dry-run -Werror; then
  echo "source layout: run \`make format\` and commit the result"
  exit 1
fi
