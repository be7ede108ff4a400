#!/usr/bin/env bash
# The quiet faces of `make build` and `make test`: a progress line at every
# tenth of the work, everything a step says that is not its own status line
# (compiler warnings and errors, a failing test's output), and a short
# summary. The whole output of the test run stays in BUILD_DIR/Testing/ctest.log.
#
# usage: scripts/quiet.sh build BUILD_DIR JOBS
#        scripts/quiet.sh test BUILD_DIR JOBS TIMEOUT
# Exit status: that of the build or of ctest.
set -uo pipefail
mode=${1:?mode}
dir=${2:?build folder}
jobs=${3:?jobs}

case "$mode" in
  build)
    # Ninja's status lines ("[12/701] Building ...") become progress; any
    # other line (a compiler's message, a failed command) is shown.
    cmake --build "$dir" -j "$jobs" 2>&1 | awk '
      /^\[[0-9]+\/[0-9]+\] / {
        split(substr($1, 2), n, "/")
        done = n[1] + 0; total = n[2] + 0
        tenth = int(done * 10 / total)
        if (tenth > shown) {
          shown = tenth
          printf "build: %3d%%  %d/%d steps\n", tenth * 10, done, total
          fflush()
        }
        next
      }
      /^ninja: no work to do/ { print "build: up to date"; next }
      { print; fflush() }'
    exit "${PIPESTATUS[0]}"
    ;;
  test)
    timeout=${4:?timeout}
    log="$dir/Testing/ctest.log"
    mkdir -p "$dir/Testing"
    # ctest writes one start line and one result line per test; only a
    # failing test's result line and its output, progress and the summary
    # are shown.
    (cd "$dir" && ctest --output-on-failure --timeout "$timeout" -j "$jobs") 2>&1 | tee "$log" | awk '
      function now(  t) { "date +%s" | getline t; close("date +%s"); return t }
      BEGIN { t0 = now(); failing = 0; failed = 0; summary = 0 }
      summary { print; next }
      /tests passed, .* tests failed out of / { summary = 1; print ""; print; next }
      /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
        split($1, n, "/")
        done = n[1] + 0; total = n[2] + 0
        failing = 0
        if ($0 ~ /\*\*\*Skipped/ || $0 ~ / Skipped /) { print; fflush() }
        else if ($0 !~ / Passed /) { failing = 1; failed++; print; fflush() }
        tenth = int(done * 10 / total)
        if (tenth > shown) {
          shown = tenth
          printf "test:  %3d%%  %d/%d tests, %d failed, %d s\n", tenth * 10, done, total, failed, now() - t0
          fflush()
        }
        next
      }
      /^ *Start +[0-9]+: / { failing = 0; next }
      failing { print; fflush() }'
    rc=${PIPESTATUS[0]}
    echo "Whole test output: $log"
    exit "$rc"
    ;;
  *)
    echo "usage: scripts/quiet.sh build|test BUILD_DIR JOBS [TIMEOUT]" >&2
    exit 2
    ;;
esac
