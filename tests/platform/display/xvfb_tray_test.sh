#!/usr/bin/env bash
# Tray icons in a system tray (the test's own minimal tray manager, an XEmbed embedder): the icon
# docks, shows TRAYIMAGE, shows TRAYTIP while the pointer rests on it, and presses, releases and
# double clicks of the three buttons raise TRAYCLICK_CB; TRAY=NO takes it out. Without a tray
# manager no icon is asked for.
#   xvfb_tray_test.sh ZOPKUV5
set -u
bin=$1
. "$(dirname "$0")/xvfb_lib.sh"
need_xclient
# The test's tray manager is a bare window of its own; under a window manager it would be framed
# and moved like any other window, which is not how a desktop's panel holds a tray.
[ -z "$wm" ] || skip "the tray test runs without a window manager"
start_xvfb

tpid=
trap '[ -n "$tpid" ] && kill "$tpid" 2>/dev/null; cleanup' EXIT
start_tray() {
  "$xclient" tray 700 0 >"$tmp/tray" 2>&1 &
  tpid=$!
  until_ok 5 grep -qx ready "$tmp/tray" || fail "the tray manager did not start"
}
tray_said() { until_ok 10 grep -qx "$1" "$tmp/tray" || fail "the tray manager did not say: $1 ($(cat "$tmp/tray"))"; }

# No tray manager: the program runs on; a manager started later gets no icon.
timeout 60 "$bin" "$data/tray.kuv" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
start_tray
sleep 1
grep -q docked "$tmp/tray" && fail "an icon docked that was added with no tray manager there"
kill "$ppid"
wait "$ppid" 2>/dev/null
ppid=

# With the manager: the icon docks in slot 0 and shows the image (scaled onto its 24 x 24).
timeout 60 "$bin" "$data/tray.kuv" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
tray_said "docked 0 712 12"
red() { import -window root -crop 1x1+"$1"+"$2" +repage -depth 8 txt:- | grep -q "#FF0000"; }
until_ok 5 red 712 12 || fail "the icon does not show its image"
red 702 2 || fail "the image does not fill the icon"

# The tip shows while the pointer rests on the icon.
xdotool mousemove 712 12
until_ok 5 bash -c 'xdotool search --onlyvisible --name "^Zop tray\$" | grep -q .' || fail "no tip over the icon"

xdotool click 1
expect "click${tab}1${tab}1${tab}0"
expect "click${tab}1${tab}0${tab}0"
# A double click: press, release, double click, release (after the double-click time has gone).
sleep 0.6
xdotool click --repeat 2 --delay 80 1
expect "click${tab}1${tab}0${tab}1"
[ "$(grep -c "^click${tab}1${tab}1${tab}0" "$tmp/out")" = 2 ] || fail "a double click did not start with one press"
[ "$(grep -c "^click${tab}1${tab}0${tab}0" "$tmp/out")" = 3 ] || fail "a double click did not release twice"
xdotool click 3
expect "click${tab}3${tab}1${tab}0"
expect "click${tab}3${tab}0${tab}0"
xdotool click 2
expect "click${tab}2${tab}0${tab}0"
tray_said "gone 0"
echo "tray test passed"
