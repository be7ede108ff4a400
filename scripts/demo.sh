#!/usr/bin/env bash
# The main job: until the print path stands, the most meaningful end-to-end
# slice the system has: the default sample printer installed in a fresh
# machine root, and the job-control header and tail it sends for a two-page
# job, byte for byte (escape characters shown as <ESC>, line feeds as <LF>).
set -euo pipefail
build=${1:-build}
"$build/bin/printjob" "$build"
