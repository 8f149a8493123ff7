#!/usr/bin/env bash
# CGM benchmark: play throughput of our metafiles (about a million polyline points, and 100 000
# small elements, in both encodings) onto a 1024 x 768 image-RGB canvas and onto the recording
# driver; writer throughput (a million lines, a 2048 x 2048 image); then a race with GNU
# plotutils on one drawing of a million points: `plot -T png` and `plot -T pnm` (GNU metafile to
# raster) against our player (plotutils' CGM of it to a PPM), and `plot -T cgm` against our
# player writing the drawing again through a CGM canvas. Process rows are medians of 5 runs.
#   bench/cgm/run.sh            (BUILD_DIR selects the build; default build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../${BUILD_DIR:-build}
cmake --build "$build" --target cgmbench cgm_player >/dev/null
bench=$build/bench/cgmbench
player=$build/tests/cgm_player
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bench" make-lines lines.cgm && "$bench" make-lines lines.txt -t
"$bench" make-small small.cgm && "$bench" make-small small.txt -t
for f in lines.cgm lines.txt small.cgm small.txt; do
  for target in rgb rec; do "$bench" play "$f" "$target"; done
done
for row in write-lines write-image; do
  "$bench" "$row" out.cgm && "$bench" "$row" out.txt -t
done

command -v plot >/dev/null || { echo "plotutils not installed: no race"; exit 0; }
# A random walk of a million points, as a GNU metafile and as plotutils' CGM.
awk 'BEGIN { srand(1); y = 0; for (i = 0; i < 1000000; i++) { y += rand() - 0.5; printf "%.4f %.4f\n", i / 1e5, y } }' >walk.dat
graph -T meta walk.dat >walk.meta
graph -T cgm walk.dat >walk.cgm
median() {  # median wall seconds of 5 runs of a command, after one warm-up
  "$@" >/dev/null 2>&1
  for _ in 1 2 3 4 5; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    echo "$s $e" | awk '{ printf "%.4f\n", $2 - $1 }'
  done | sort -n | sed -n 3p
}
ours_raster=$(median "$player" walk.cgm walk_ours.ppm 1024 768)
peer_png=$(median sh -c 'plot -T png --bitmap-size 1024x768 walk.meta >walk.png')
peer_pnm=$(median sh -c 'plot -T pnm --bitmap-size 1024x768 walk.meta >walk.ppm')
ours_cgm=$(median "$bench" transcode walk.cgm walk_ours.cgm)
peer_cgm=$(median sh -c 'plot -T cgm walk.meta >walk_peer.cgm')
printf '%-34s %8s\n' race seconds
printf '%-34s %8s\n' "ours: CGM to PPM 1024x768" "$ours_raster" "plot -T pnm: metafile to PPM" "$peer_pnm" \
  "plot -T png: metafile to PNG" "$peer_png" "ours: CGM to CGM" "$ours_cgm" "plot -T cgm: metafile to CGM" "$peer_cgm"
