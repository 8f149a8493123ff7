#!/usr/bin/env bash
# Windows as a person handles them with the mouse. With or without a window manager, a double
# click on the caption maximises the dialog (the canvas says its new size, the screen shows it)
# and another restores it. Under a manager (`--wm openbox`): a click on the caption leaves the
# window in place; dragging the caption moves the window (the dialog knows its new place);
# dragging the frame's corner resizes it (RESIZE_CB, and the screen shows the layer's picture
# at the new size); the manager's close (`wmctrl -c`) reaches CLOSE_CB.
#   xvfb_wm_test.sh ZOPKUV5 [--wm openbox]
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
[ -z "$wm" ] || command -v wmctrl >/dev/null 2>&1 || skip "wmctrl is not installed (tools/setup.sh installs it)"
start_xvfb

cd "$data" || exit 2
ZOP_DISPLAY_DUMP="$tmp/dump.png" timeout 60 "$bin" wm.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
until_ok 10 bash -c 'xdotool search --name "^WM test$" | grep -q .' || fail "no window named 'WM test'"
wid=$(xdotool search --name "^WM test$" | head -n1)
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }  # X Y WIDTH HEIGHT
geometry
x0=$X y0=$Y w0=$WIDTH h0=$HEIGHT
read -r bx by < <(awk -F'\t' '$1 == "where" && $2 == "button" { split($5, s, "x"); print $3 + int(s[1] / 2), $4 + int(s[2] / 2) }' "$tmp/out")
resized() { grep -F "resized${tab}$1${tab}$2" "$tmp/out" >/dev/null; }
# The size the canvas said last.
last_size() { awk -F'\t' '$1 == "resized" { s = $2 "x" $3 } END { print s }' "$tmp/out"; }

# Caption: the middle of its top band.
caption() { echo $((X + WIDTH / 2)) $((Y + 10)); }
read -r cx cy < <(caption)
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
until_ok 5 bash -c "xdotool getwindowgeometry '$wid' | grep -q 'Geometry: 1024x768'" ||
  fail "a double click on the caption did not maximise the window: $(xdotool getwindowgeometry "$wid")"
sleep 0.3
geometry
[ "$(last_size)" != "200x120" ] || fail "the canvas did not say its maximised size"
same_picture "maximised"
read -r cx cy < <(caption)
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
until_ok 5 bash -c "xdotool getwindowgeometry '$wid' | grep -q 'Geometry: ${w0}x${h0}'" ||
  fail "a second double click did not restore the window: $(xdotool getwindowgeometry "$wid")"
geometry
[ "$X,$Y" = "$x0,$y0" ] || fail "restored at $X,$Y, not $x0,$y0"

if [ -n "$wm" ]; then
  # A plain click on the caption (past the double-click time): the window stays where it is.
  sleep 0.6
  read -r cx cy < <(caption)
  click "$cx" "$cy"
  sleep 0.2
  xdotool mousemove $((cx + 80)) $((cy + 60))
  sleep 0.3
  geometry
  [ "$X,$Y" = "$x0,$y0" ] || fail "a click on the caption left the window following the pointer (at $X,$Y)"
  # Drag the caption 150 right and 100 down: the window follows, and the dialog knows it.
  sleep 0.3
  read -r cx cy < <(caption)
  xdotool mousemove "$cx" "$cy" mousedown 1 sleep 0.2 mousemove $((cx + 50)) $((cy + 30)) sleep 0.1 \
    mousemove $((cx + 150)) $((cy + 100)) sleep 0.2 mouseup 1
  until_ok 5 bash -c "xdotool getwindowgeometry '$wid' | grep -q 'Position: $((x0 + 150)),$((y0 + 100))'" ||
    fail "dragging the caption did not move the window by 150,100: $(xdotool getwindowgeometry "$wid")"
  sleep 0.3
  click $((bx + 150)) $((by + 100))
  until_ok 5 grep -q "^at${tab}$((x0 + 150))${tab}$((y0 + 100))${tab}" "$tmp/out" ||
    fail "the dialog does not know where it was dragged to (or the click missed its moved button)"
  geometry
  # Drag the frame's bottom right corner 120 right and 80 down: the canvas grows as much.
  IFS=x read -r cw ch <<<"$(last_size)"
  xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) mousedown 1 sleep 0.2 \
    mousemove $((X + WIDTH + 40)) $((Y + HEIGHT + 30)) sleep 0.1 \
    mousemove $((X + WIDTH + 118)) $((Y + HEIGHT + 78)) sleep 0.2 mouseup 1
  until_ok 5 bash -c "xdotool getwindowgeometry '$wid' | grep -q 'Geometry: $((w0 + 120))x$((h0 + 80))'" ||
    fail "dragging the corner did not resize the window by 120x80: $(xdotool getwindowgeometry "$wid")"
  until_ok 5 resized $((cw + 120)) $((ch + 80)) ||
    fail "the canvas did not grow from ${cw}x${ch} by 120x80 (it said $(last_size))"
  geometry
  same_picture "resized by the frame"
  # The manager's own close.
  wmctrl -c "WM test" || fail "wmctrl could not close the window"
  expect "closed"
  expect "end"
  ended "the manager closed its window"
  [ "$status" = 0 ] || fail "exit status $status"
fi
echo "window manager test passed${wm:+ under $wm}"
