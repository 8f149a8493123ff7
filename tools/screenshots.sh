#!/usr/bin/env bash
# Remakes the manual's pictures (docs/images/*.png): runs each example on an X server of its
# own (Xvfb), waits for its window and grabs it. Needs Xvfb, xdotool and ImageMagick (all
# installed by tools/setup.sh) and a built program (tools/build.sh).
#   tools/screenshots.sh [ZOPKUV5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/bin/zopkuv5}")
out=$root/docs/images
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is not installed (tools/setup.sh)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "screenshots: no program at $bin (run tools/build.sh)" >&2; exit 1; }
mkdir -p "$out"

tmp=$(mktemp -d)
xpid= ppid=
trap '[ -n "$ppid" ] && kill "$ppid" 2>/dev/null; [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY ZOP_DISPLAY

# shot PICTURE TITLE SCRIPT [ARGS]: runs SCRIPT (in its folder), grabs the window TITLE after
# WAIT seconds (default 0.8), for timers and the first repaints to run.
shot() {
  local picture=$1 title=$2 script=$3; shift 3
  (cd "$(dirname "$script")" && exec "$bin" "$(basename "$script")" "$@") >/dev/null 2>&1 &
  ppid=$!
  local wid=
  for _ in $(seq 300); do  # up to 30 s: a loaded machine starts slowly
    wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -n1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "screenshots: no window \"$title\" from $script" >&2; exit 1; }
  sleep "${WAIT:-0.8}"
  import -window "$wid" "$out/$picture.png"
  kill "$ppid" 2>/dev/null || true
  wait "$ppid" 2>/dev/null || true
  ppid=
  echo "docs/images/$picture.png"
}

ex=$root/docs/examples
shot first_dialog "First dialog" "$ex/first_dialog.kuv"
shot matrix_tree "Regions" "$ex/matrix_tree.kuv"
shot controls "Controls" "$ex/controls.kuv"
shot colorbrowser "Colour" "$ex/colorbrowser.kuv"
shot gallery "Gallery" "$ex/gallery.kuv"
for c in matrix tree tabs gauge val dial spin spinbox sbox colorbrowser; do
  shot "control_$c" "Gallery: $c" "$ex/gallery.kuv" "$c"
done
shot example_hello "Hello" "$root/examples/hello.kuv"
shot example_menu "Menu example" "$root/examples/menu.kuv"
shot example_list "List example" "$root/examples/list.kuv"
WAIT=0.3 shot example_timer "Timer example" "$root/examples/timer.kuv"
shot example_led "LED example" "$root/examples/led.kuv"
shot example_tree "Tree example" "$root/examples/tree.kuv"
