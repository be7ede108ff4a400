#!/usr/bin/env bash
# The main job: the built-in test document (text in a device font and in
# DejaVu Sans, vector shapes with every pen and brush kind and a complex
# clip, photo-like, one-bit and masked images) printed through the
# application device context of the colour sample printer, installed in a
# fresh machine root. The spooled job goes to out/demo.prn and its PCL XL
# listing to out/demo.txt; the harness's summary and the listing's first
# lines are shown.
set -euo pipefail
build=${1:-build}
mkdir -p out
"$build/bin/ombrprint" --build "$build" -o out/demo.prn
"$build/bin/pxldump" out/demo.prn >out/demo.txt
echo "---- pxldump out/demo.prn (first 40 lines; all in out/demo.txt) ----"
head -n 40 out/demo.txt
