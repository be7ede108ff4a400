#!/usr/bin/env bash
# The main job: until the print path stands, the most meaningful end-to-end
# slice the system has.
set -euo pipefail
build=${1:-build}
echo "ombr demo: deliverables built in $build/lib:"
ls -1 "$build/lib"
