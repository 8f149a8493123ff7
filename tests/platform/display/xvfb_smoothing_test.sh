#!/usr/bin/env bash
# Font smoothing on a real X server: by default the text on the screen is grey-scale (many
# shades where one-bit text has a few), with ZOP_FONTSMOOTHING=0 it is one-bit; either way the
# screen shows exactly the layer's picture of the window.
#   xvfb_smoothing_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
command -v identify >/dev/null 2>&1 || skip "identify is not installed (tools/setup.sh installs it)"
start_xvfb
cd "$data" || exit 2

# shades NAME [VAR=VALUE...]: runs the dialog with the settings given and prints the number of
# colours in the screen grab of its window, which must equal the layer's dump.
shades() {
  local name=$1
  shift
  env "$@" ZOP_DISPLAY_DUMP="$tmp/dump.png" timeout 60 "$bin" dialog.kuv >"$tmp/out" 2>"$tmp/err" &
  ppid=$!
  expect "shown"
  until_ok 10 bash -c 'xdotool search --name "^Display test$" | grep -q .' || fail "$name: no window"
  local wid
  wid=$(xdotool search --name "^Display test$" | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  sleep 0.5
  until_ok 5 test -s "$tmp/dump.png" || fail "$name: no PNG dump"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$tmp/$name.png" || fail "screen grab failed"
  local diff
  diff=$(compare -metric AE "$tmp/$name.png" "$tmp/dump.png" null: 2>&1)
  [ "$diff" = "0" ] || fail "$name: screen and dump differ in $diff pixels"
  kill "$ppid" 2>/dev/null
  wait "$ppid" 2>/dev/null
  ppid=
  rm -f "$tmp/dump.png"
  identify -format %k "$tmp/$name.png"
}

smooth=$(shades smooth) || exit 1
plain=$(shades plain ZOP_FONTSMOOTHING=0) || exit 1
[ "$smooth" -ge $((plain + 16)) ] || fail "smoothed text shows $smooth colours, one-bit text $plain"
diff=$(compare -metric AE "$tmp/smooth.png" "$tmp/plain.png" null: 2>&1)
[ "$diff" != "0" ] || fail "ZOP_FONTSMOOTHING=0 changed nothing"
echo "PASS ($smooth colours smoothed, $plain one-bit)"
