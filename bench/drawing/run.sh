#!/usr/bin/env bash
# Builds vekbench against a build folder's libraries and times each row on the image-RGB canvas,
# on a GDI memory-DC canvas and with its Pillow peer (Debian's python3 with python3-pil),
# printing the wall-clock seconds and the ratio image-RGB/peer.
#   bench/drawing/run.sh [ROW...]        (BUILD_DIR selects the build; default build)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
build=$root/${BUILD_DIR:-build}
bin=$build/vekbench
font=$(fc-match -f '%{file}' 'Liberation Sans' 2>/dev/null)
g++ -std=c++20 -O2 -I"$root/drawing" -I"$root/platform/include" -I"$root/toolkit" "$here/vekbench.cpp" "$build"/lib/libvek.a "$build"/lib/libzopwin.a \
  "$build"/lib/libzop.a "$build"/lib/libplatform.a $(pkg-config --libs freetype2 fontconfig libpng zlib) \
  -o "$bin" || exit 1
"$bin" photo /tmp/vekbench_photo_512x512.ppm 512 512 && "$bin" photo /tmp/vekbench_photo_1024x768.ppm 1024 768 || exit 1
rows=${*:-lines dashed triangles stars arcs sectors hatch pattern zoom rgbtomap truetype vectortext}
seconds() {
  local s e
  s=$(date +%s.%N); "$@" >/dev/null 2>&1 || { echo fail; return; }; e=$(date +%s.%N)
  echo "$s $e" | awk '{ printf "%.3f", $2 - $1 }'
}
printf '%-12s %8s %8s %8s %8s\n' row vek gdi pillow vek/pil
for row in $rows; do
  ours=$(seconds "$bin" "$row" "$font")
  gdi=-
  case $row in rgbtomap) ;; *) gdi=$(seconds "$bin" --gdi "$row" "$font") ;; esac
  peer=-
  case $row in dashed|hatch|pattern|vectortext) ;; *) peer=$(seconds /usr/bin/python3 "$here/pillow_peer.py" "$row" "$font") ;; esac
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { if (b == "-" || b == "fail" || a == "fail") print "-"; else printf "%.2f", a / b }')
  printf '%-12s %8s %8s %8s %8s\n' "$row" "$ours" "$gdi" "$peer" "$ratio"
done
