#!/usr/bin/env bash
# The main job: the built-in test document (text in a device font and in
# DejaVu Sans, vector shapes with every pen and brush kind and a complex
# clip, photo-like, one-bit and masked images) printed through the
# application device context of the colour sample printer, installed in a
# fresh machine root, once through each driver generation: the Windows
# 2000/XP drivers (out/demo.prn) and the NT 4.0 drivers, whose kernel-mode
# graphics DLL writes a control stream that the spooler hands to the
# spooler-side DLL (out/demo-nt4.prn). Each job's PCL XL listing goes to
# out/demo.txt and out/demo-nt4.txt; the harness's summaries, the first
# lines of the first listing and the operator counts of both jobs side by
# side are shown. Then the document property sheet is opened headless as an
# application opens it, and a picture and a text dump of every page are
# written to out/sheets/.
set -euo pipefail
build=${1:-build}
mkdir -p out
"$build/bin/ombrprint" --build "$build" -o out/demo.prn
echo
"$build/bin/ombrprint" --build "$build" --driver nt4 -o out/demo-nt4.prn
"$build/bin/pxldump" out/demo.prn >out/demo.txt
"$build/bin/pxldump" out/demo-nt4.prn >out/demo-nt4.txt
echo
echo "---- pxldump out/demo.prn (first 40 lines; all in out/demo.txt, out/demo-nt4.txt) ----"
head -n 40 out/demo.txt
echo
echo "---- pxldump --counts out/demo.prn out/demo-nt4.prn (\"*\": the counts differ) ----"
"$build/bin/pxldump" --counts out/demo.prn out/demo-nt4.prn
echo
echo "---- the document property sheet (ombrprint --properties document) ----"
rm -rf out/sheets
"$build/bin/ombrprint" --build "$build" --properties document --pictures out/sheets
