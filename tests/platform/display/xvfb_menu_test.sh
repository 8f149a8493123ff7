#!/usr/bin/env bash
# Menus by keyboard and mouse on a real X server, with and without a window manager: Alt+letter
# opens a bar menu that stays open, the arrows go into a submenu and along the bar, mnemonics pick
# items, hovering the bar switches menus, a press on the desktop closes an open menu and one
# on the close box closes the menu and the dialog, and so does the keyboard going to another
# program; the X focus stays on the dialog otherwise. 
# Driven with xdotool; every wait is bounded.
#   xvfb_menu_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb
cd "$data" || exit 2

timeout 60 "$bin" menus.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
wid=$(window_named "Menu test") || fail "no window named 'Menu test'"
read -r ex ey < <(awk -F'\t' '$1 == "where" && $2 == "text" { print $3, $4 }' "$tmp/out")
file_x=$((ex + 12)) edit_x=$((ex + 45)) bar_y=$((ey - 10))  # the bar sits right above the client area

# The menus open on the screen: unnamed windows beside the dialog's own unnamed ones.
unnamed() { xdotool search --onlyvisible --name '^$' 2>/dev/null | wc -l; }
base=$(unnamed)
menus_are() { [ "$(( $(unnamed) - base ))" = "$1" ]; }
shows() { until_ok 5 menus_are "$1" || fail "$2: $(( $(unnamed) - base )) menus open, not $1"; }
focused() { until_ok 5 bash -c "[ \"\$(xdotool getwindowfocus -f)\" = $wid ]" || fail "$1: the X focus left the dialog"; }
picked() { expect "menu${tab}$1"; shows 0 "after picking $1"; focused "after picking $1"; }

focused "shown"
xdotool key alt+f
shows 1 "Alt+F"
sleep 0.5
shows 1 "Alt+F, a moment later"
focused "Alt+F"
xdotool key Down Right
shows 2 "Right on the submenu item"
xdotool key Return
picked one

xdotool key alt+f
shows 1 "Alt+F again"
xdotool key r
shows 2 "the submenu's mnemonic"
xdotool key t
picked two

xdotool key alt+f
shows 1 "Alt+F for the bar"
xdotool key Right
sleep 0.3
xdotool key Return
picked copy

xdotool key alt+e
shows 1 "Alt+E"
xdotool key Left Escape
shows 0 "Left, then Escape"
focused "Escape"

# The mouse: hovering Edit with File open switches menus; a click picks in it.
click "$file_x" "$bar_y"
shows 1 "a click on File"
xdotool mousemove "$edit_x" "$bar_y"
sleep 0.5
shows 1 "hovering Edit"
click "$edit_x" $((bar_y + 20))
picked copy

# A press on the desktop closes the menu; so does one on the close box, which closes the dialog.
click "$file_x" "$bar_y"
shows 1 "a click on File"
click 900 700
shows 0 "a click on the desktop"
focused "a click on the desktop"
# The keyboard going to another program closes the menu (wish's window stands in for one).
if command -v wish >/dev/null 2>&1; then
  echo 'wm title . "Other program"; wm geometry . 120x60+600+500; label .l -text other; pack .l' >"$tmp/other.tcl"
  wish "$tmp/other.tcl" &
  other=$!
  oid=$(window_named "Other program") || fail "wish did not show its window"
  sleep 0.5
  base=$(unnamed)  # with wish's own
  # A window manager gives wish's new window the focus once it maps it: hand it back first.
  if [ -n "$wm" ]; then
    until_ok 5 bash -c "[ \"\$(xdotool getwindowfocus -f)\" = $oid ]" || fail "$wm did not focus wish's window"
  fi
  xdotool windowfocus "$wid"
  focused "wish shown"
  xdotool key alt+f
  shows 1 "Alt+F before the focus goes"
  xdotool windowfocus "$oid"
  shows 0 "the focus going to another program"
  kill "$other"
  wait "$other" 2>/dev/null
  until_ok 5 bash -c "! xdotool search --name '^Other program\$' | grep -q ." || fail "wish did not end"
  sleep 0.5
  base=$(unnamed)
  xdotool windowfocus "$wid"
fi
click "$file_x" "$bar_y"
shows 1 "a click on File"
eval "$(xdotool getwindowgeometry --shell "$wid")"
click $((X + WIDTH - 13)) $((Y + 13))
expect "closed"
expect "end"
ended "its dialog closed"
echo "menu test passed"
