#!/usr/bin/env bash
# The font dialog on a real X server: it shows and waits for the person; keys alone choose a
# face, a style and a size (arrows in the lists, Tab between them, type-ahead, Enter for OK), a
# click sets an effect, and the caller gets that font; Escape cancels.
#   ZK_FONT_PROBE=PROBE xvfb_fontdialog_test.sh ZOPKUV5 [--wm openbox]
set -u
probe=${ZK_FONT_PROBE:?the font probe program (ZK_FONT_PROBE)}

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb

# dialog: starts the probe and waits for its dialog; sets X Y WIDTH HEIGHT to the dialog's.
dialog() {
  timeout 60 "$probe" >"$tmp/out" 2>"$tmp/err" &
  ppid=$!
  until_ok 10 bash -c 'xdotool search --name "^Font$" | grep -q .' || fail "no font dialog on the screen"
  sleep 0.5
  [ -s "$tmp/out" ] && fail "the dialog did not wait for its answer"
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name "^Font$" | head -n1)")"
}

dialog
# Liberation Mono is chosen at first: two steps down to Serif, then Bold, then 12 points.
xdotool key --delay 60 Down Down Tab Down Down Tab 1 Down Down
# The Underline box of the effects, in the client area under the dialog's frame and caption.
click $((X + 3 + 20 + 8)) $((Y + 3 + 19 + 194 + 10))
sleep 0.3
xdotool key Return
ended "OK"
got=$(cat "$tmp/out")
want=$'1\tLiberation Serif\t-16\t700\t0\t1\t120'
[ "$got" = "$want" ] || fail "the dialog answered '$got', not '$want'"

dialog
xdotool key Escape
ended "Escape"
[ "$(cut -f1 "$tmp/out")" = 0 ] || fail "Escape did not cancel: $(cat "$tmp/out")"
echo "PASS"
