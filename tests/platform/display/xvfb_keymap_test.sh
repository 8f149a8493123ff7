#!/usr/bin/env bash
# The keyboard layout comes from the X server: started under `setxkbmap br`, the key right of P
# is the ABNT dead acute, so it and "e" type "é"; after `setxkbmap us` while the program runs
# the same key types "[".
#   xvfb_keymap_test.sh ZOPKUV5
set -u
bin=$1
. "$(dirname "$0")/xvfb_lib.sh"
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed (tools/setup.sh installs it)"
start_xvfb

setxkbmap br || skip "the server has no Brazilian layout"
ZOP_CODEPAGE=1252 timeout 60 "$bin" "$data/keymap.kuv" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
wid=$(window_named "Keymap test") || fail "no window named 'Keymap test'"
until_ok 10 bash -c "xdotool search --onlyvisible --name '^Keymap test\$' | grep -q ." || fail "the dialog was not mapped"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X Y WIDTH HEIGHT
# The points the script gave, moved along with the dialog from where it was shown (100, 80) to
# where the screen has it (a window manager may place it elsewhere).
read -r tx ty bx by < <(awk -v dx=$((X - 100)) -v dy=$((Y - 80)) -F'\t' \
  '$1 == "where" { print $2 + dx, $3 + dy, $4 + dx, $5 + dy }' "$tmp/out")
click "$tx" "$ty"
# keycode 34: the key right of P.
xdotool key 34 e
click "$bx" "$by"
expect "value${tab}233"
setxkbmap us
sleep 2  # the program takes the new keymap from its next event; a loaded machine is slow to deliver it
click "$tx" "$ty"
xdotool key End 34
click "$bx" "$by"
expect "value${tab}233 91"
echo "keymap test passed"
