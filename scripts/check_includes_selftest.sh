#!/usr/bin/env bash
# Shows that scripts/check_includes.sh refuses what it should, on a tiny tree:
# a module's private header used by its own test (allowed) and then by another
# module (refused); a module including one of a lower layer (allowed) and one
# of a higher layer (refused); two modules of one layer including each other
# (refused as a cycle).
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
printf 'int b;\n' > "$tmp/common/b/b.cpp"
printf 'low: a\nhigh: b\n' > "$tmp/common/layers.txt"
printf '#pragma once\n' > "$tmp/common/a/a.h"
printf '#pragma once\n' > "$tmp/common/b/b.h"
printf '#include "a/a.h"\n' > "$tmp/common/b/b.cpp"
if ! "$check" "$tmp" >/dev/null; then echo "FAIL: an include of a lower layer was refused"; exit 1; fi
printf '#include "b/b.h"\n' >> "$tmp/common/a/a.cpp"
if "$check" "$tmp" >/dev/null; then echo "FAIL: an include of a higher layer passed"; exit 1; fi
printf 'int a;\n' > "$tmp/common/a/a.cpp"
printf 'low: a\nhigh: b c\n' > "$tmp/common/layers.txt"
mkdir -p "$tmp/common/c"
printf '#pragma once\n' > "$tmp/common/c/c.h"
printf '#include "c/c.h"\n' > "$tmp/common/b/b2.cpp"
if ! "$check" "$tmp" >/dev/null; then echo "FAIL: includes within a layer without a cycle were refused"; exit 1; fi
printf '#include "b/b.h"\n' > "$tmp/common/c/c.cpp"
if "$check" "$tmp" >/dev/null; then echo "FAIL: a cycle between two modules of a layer passed"; exit 1; fi
echo "include rules refuse a private header used outside its module, an upward include and an include cycle"
