#!/usr/bin/env bash
# Keyboard focus on a real X server, with and without a window manager: after a message box, the
# error dialog, a dropdown pick by mouse and Escape out of a menu the X input focus is back on the
# dialog and keys reach it; a click into another top-level window of the program takes the
# focus there and a click back returns it. Driven with xdotool; every wait is bounded.
#   xvfb_focus_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb
cd "$data" || exit 2

timeout 60 "$bin" focus.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
wid=$(window_named "Focus test") || fail "no window named 'Focus test'"
oid=$(window_named "Other window") || fail "no window named 'Other window'"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X Y WIDTH HEIGHT
# The centre of a control the script located ("where NAME x y WxH"), moved along with the
# dialog from where the script showed it (100, 80) to where the screen has it.
centre() {
  awk -v n="$1" -v dx=$((X - 100)) -v dy=$((Y - 80)) -F'\t' \
    '$1 == "where" && $2 == n { split($5, s, "x"); print $3 + dx + int(s[1] / 2), $4 + dy + int(s[2] / 2) }' "$tmp/out"
}
read -r tx ty < <(centre text)
read -r fx fy < <(centre fail)
read -r px py < <(centre pick)
read -r ex ey < <(awk -v dx=$((X - 100)) -v dy=$((Y - 80)) -F'\t' '$1 == "where" && $2 == "text" { print $3 + dx, $4 + dy }' "$tmp/out")

# The message box shown by Enter closed: one more "answered" line.
boxes=0
answered() {
  boxes=$((boxes + 1))
  until_ok 10 bash -c "[ \$(grep -c '^answered\$' '$tmp/out') -ge $boxes ]" || fail "message box $boxes did not close"
}
focus_is() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]; }
# After `what`, the X focus comes back to the dialog (the bounded wait covers the server's round
# trip) and the keys typed then reach its text field: Enter reports it.
keys_back() {
  until_ok 5 focus_is "$wid" || fail "after $1 the X focus is $(xdotool getwindowfocus -f 2>&1), not the dialog ($wid)"
  xdotool type --delay 30 "$2"
  xdotool key Return
  expect "enter${tab}$3"
  until_ok 10 bash -c 'xdotool search --name "^Note$" | grep -q .' || fail "no message box after Enter"
  sleep 0.3
  xdotool key Escape
  answered
}

until_ok 5 focus_is "$wid" || fail "the dialog does not have the X focus when shown"
click "$tx" "$ty"
xdotool key Return  # the default button: a message box, then Escape closes it
expect "enter${tab}"
until_ok 10 bash -c 'xdotool search --name "^Note$" | grep -q .' || fail "no message box after Enter"
sleep 0.3
xdotool key Escape
answered
keys_back "a message box closed by Escape" "a" "a"

# The error dialog of a failing callback, closed by Escape.
click "$fx" "$fy"
until_ok 10 bash -c 'xdotool search --name "^Error Message$" | grep -q .' || fail "no error dialog"
sleep 0.3
xdotool key Escape
until_ok 10 bash -c '! xdotool search --name "^Error Message$" | grep -q .' || fail "the error dialog did not close on Escape"
click "$tx" "$ty"  # the button took the layer's focus; the field gets it back without the keyboard
xdotool key End
keys_back "the error dialog" "b" "ab"

# A menu opened from the bar by a click, left by Escape (the menu, then the bar).
click $((ex + 12)) $((ey - 10))
sleep 0.5
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.3
keys_back "Escape out of a menu" "c" "abc"

# A dropdown pick by mouse: the list shows below the box, its second row is picked.
click $((px + 35)) "$py"
sleep 0.5
click "$px" $((py + 10 + 8 + 13))
expect "picked${tab}two"
until_ok 5 focus_is "$wid" || fail "after a dropdown pick the X focus is $(xdotool getwindowfocus -f), not the dialog"
click "$tx" "$ty"
xdotool key End
keys_back "a dropdown pick" "d" "abcd"

# A click into the other top-level window takes the focus there, one back returns it.
eval "$(xdotool getwindowgeometry --shell "$oid")"
click $((X + WIDTH / 2)) $((Y + HEIGHT - 10))
until_ok 5 focus_is "$oid" || fail "a click into the other window left the X focus at $(xdotool getwindowfocus -f)"
click "$tx" "$ty"
xdotool key End
keys_back "a click back into the dialog" "e" "abcde"
echo "focus test passed"
