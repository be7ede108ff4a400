#!/usr/bin/env bash
# Shows that scripts/check_includes.sh refuses what it should: a tiny tree
# with a module's private header used by its own test (allowed) and then by
# another module (refused).
set -uo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_includes.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/common/a/tests" "$tmp/common/b"
printf '#pragma once\nint a_Hidden();\n' > "$tmp/common/a/a_internal.h"
printf '#include "a/a_internal.h"\n' > "$tmp/common/a/a.cpp"
printf '#include "a/a_internal.h"\n' > "$tmp/common/a/tests/a_test.cpp"
printf 'int b;\n' > "$tmp/common/b/b.cpp"
if ! "$check" "$tmp" >/dev/null; then echo "FAIL: a module's own use was refused"; exit 1; fi
printf '#include "a/a_internal.h"\n' > "$tmp/common/b/b.cpp"
if "$check" "$tmp" >/dev/null; then echo "FAIL: another module's use of a private header passed"; exit 1; fi
echo "include rules refuse a private header used outside its module"
