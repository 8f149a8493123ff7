#!/usr/bin/env bash
# The controls' benchmarks on this machine:
#   1. start-up of `zopkuv5 -e ""` (the controls open with it) against `python3 -c pass`, the
#      mean of STARTUP_RUNS runs, with the goal of at most 10 ms; and the in-process cost of
#      the colour browser's hue ring (rendered and mapped once, when the first browser needs it);
#   2. error diffusion of a 1024 x 1024 photo-like picture onto the fixed 216-colour cube, against
#      `pnmremap -floyd` and ImageMagick's `convert -dither FloydSteinberg -remap` on the same
#      picture and cube (whole processes: read the PPM, map, write the result), medians of RUNS
#      runs, with the mean of each channel of every result.
#   bench/controls/run.sh        (BUILD_DIR selects the build; default build)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
build=$root/${BUILD_DIR:-build}
zopkuv5=$build/bin/zopkuv5
bin=$build/colormapbench
runs=${RUNS:-5}
startupruns=${STARTUP_RUNS:-40}
[ -x "$zopkuv5" ] || { echo "no zopkuv5 in $build (build first)" >&2; exit 2; }
g++ -std=c++20 -O2 -I"$root/controls" -I"$root/drawing" -I"$root/toolkit" "$here/colormap.cpp" \
  "$build"/lib/libzopcontrols.a "$build"/lib/libvek.a "$build"/lib/libzopwin.a "$build"/lib/libzop.a \
  "$build"/lib/libplatform.a $(pkg-config --libs freetype2 fontconfig libpng zlib) -o "$bin" || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Mean seconds of one run of "$@" over n runs.
mean() {
  local n=$1 s e i
  shift
  s=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do "$@" >/dev/null 2>&1 || { echo fail; return; }; done
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" -v n="$n" 'BEGIN { printf "%.4f", (e - s) / n }'
}
# Median seconds of one run of "$@" over $runs runs, after one warm-up.
median() {
  local i s e times=()
  "$@" >/dev/null 2>&1 || { echo fail; return; }
  for ((i = 0; i < runs; i++)); do
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    times+=("$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f", e - s }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

echo "== start-up"
ours=$(mean "$startupruns" "$zopkuv5" -e "")
py=$(mean "$startupruns" python3 -c pass)
mark=$(awk -v t="$ours" 'BEGIN { print (t > 0.010) ? "over the 10 ms goal" : "within the 10 ms goal" }')
printf 'zopkuv5 -e "" %8.2f ms (%s)\npython3 -c pass %6.2f ms   ratio %s\n' \
  "$(awk -v t="$ours" 'BEGIN { print t * 1000 }')" "$mark" "$(awk -v t="$py" 'BEGIN { print t * 1000 }')" \
  "$(ratio "$ours" "$py")"
"$bin" ring 50

echo "== colour mapping, 1024 x 1024 onto the 216-colour cube"
python3 - "$tmp/photo.ppm" <<'PY'
import sys
# Gradients with a ripple and pseudo-random noise: many colours, smooth areas and detail.
w = h = 1024
seed = 12345
out = bytearray()
for y in range(h):
    for x in range(w):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        n = (seed >> 16) % 41 - 20
        r = x * 255 // (w - 1)
        g = y * 255 // (h - 1)
        b = ((x + y) * 255 // (w + h - 2) + ((x * 7 + y * 3) % 64) - 32 + n)
        out += bytes((r, g, max(0, min(255, b))))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + out)
PY
pamseq -tupletype=RGB 3 5 | pamdepth 255 | pamtopnm > "$tmp/cube216.ppm"
in=$tmp/photo.ppm
cube=$tmp/cube216.ppm
t_ours=$(median "$bin" map "$in" "$tmp/ours.ppm")
t_pnm=$(median sh -c "pnmremap -floyd -mapfile='$cube' '$in' > '$tmp/pnm.ppm'")
t_im=$(median convert "$in" -dither FloydSteinberg -remap "$cube" "$tmp/im.ppm")
printf '%-28s %8s %8s\n' program seconds ours/it
printf '%-28s %8s %8s\n' "ours (per-channel)" "$t_ours" -
printf '%-28s %8s %8s\n' "pnmremap -floyd" "$t_pnm" "$(ratio "$t_ours" "$t_pnm")"
printf '%-28s %8s %8s\n' "convert -dither FloydSteinberg" "$t_im" "$(ratio "$t_ours" "$t_im")"
echo "channel means (input, ours, pnmremap, convert):"
for f in photo ours pnm im; do
  printf '  %-6s %s\n' "$f" "$(python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
parts = d.split(maxsplit=4)
px = parts[4]
n = len(px) // 3
print(" ".join("%.2f" % (sum(px[c::3]) / n) for c in range(3)))' "$tmp/$f.ppm")"
done
