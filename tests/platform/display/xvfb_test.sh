#!/usr/bin/env bash
# The display back end on a real X server: starts its own Xvfb, runs zopkuv5 on a dialog with a
# menu bar, a button, a text field and a list, drives it with xdotool (click, type, pick a menu
# item, the clipboard, a move and a resize from outside, the layer's own close box) and checks
# what the callbacks saw and that the screen shows, pixel for pixel, the layer's own picture of
# the window; then that a message box, a file dialog and the folder browser wait for the
# person, that losing the X server ends the program with status 1, and that ZOP_DISPLAY=none
# and a screen that does not open run headless. Without the X tools it skips (status 77, with
# the reason). Every wait is bounded; on a timeout the program is killed and the test fails
# with what it had printed.
#   xvfb_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb

cd "$data" || exit 2
# Headless on request: ZOP_DISPLAY=none opens no window and the wait ends with its diagnostic.
ZOP_DISPLAY=none timeout 20 "$bin" dialog.kuv >"$tmp/out" 2>"$tmp/err"
headless_ran() { grep -q '"Display test"' "$tmp/err" && said "end"; }
headless_ran || fail "ZOP_DISPLAY=none: no headless run (saying what the dialog showed, then ending)"
[ -z "$(xdotool search --name '^Display test$' 2>/dev/null)" ] || fail "ZOP_DISPLAY=none showed a window"
# A screen that does not open: one line on standard error, then the headless run.
DISPLAY=":$(( $(head -n1 "$tmp/display") + 1000 ))" timeout 20 "$bin" dialog.kuv >"$tmp/out" 2>"$tmp/err"
[ "$(grep -c '^display: cannot open the screen' "$tmp/err")" = 1 ] || fail "no single line about the screen that did not open"
headless_ran || fail "no headless run after the screen did not open"

ZOP_DISPLAY_DUMP="$tmp/dump.png" timeout 60 "$bin" dialog.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!


expect "shown"
wid=$(xdotool search --name "^Display test$" 2>/dev/null | head -n1)
[ -n "$wid" ] || until_ok 10 bash -c 'xdotool search --name "^Display test$" | grep -q .' || fail "no window named 'Display test'"
wid=$(xdotool search --name "^Display test$" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X Y WIDTH HEIGHT
[ "$X,$Y" = "100,80" ] || fail "the window is at $X,$Y, not where the script put it (100,80)"

# The centre of a control the script located ("where NAME x y WxH").
centre() {
  awk -v n="$1" -F'\t' '$1 == "where" && $2 == n { split($5, s, "x"); print $3 + int(s[1] / 2), $4 + int(s[2] / 2) }' "$tmp/out"
}
read -r bx by < <(centre button)
read -r tx ty < <(centre text)
read -r lx ly < <(awk -F'\t' '$1 == "where" && $2 == "list" { print $3 + 20, $4 + 3 + 13 + 6 }' "$tmp/out")
read -r cx cy < <(awk -F'\t' '$1 == "where" && $2 == "button" { print $3, $4 }' "$tmp/out")

same_picture "shown"

# Idle, the program waits: it uses (next to) no processor time.
prog=
for f in /proc/[0-9]*/stat; do
  { read -r pid _ _ parent _ <"$f"; } 2>/dev/null || continue
  [ "$parent" = "$ppid" ] && prog=$pid
done
[ -n "$prog" ] || fail "cannot find the program's process under $ppid"
ticks() { awk '{ print $14 + $15 }' "/proc/$prog/stat"; }
before=$(ticks)
sleep 2
used=$(( $(ticks) - before ))
[ "$used" -le 10 ] || fail "idle, the program used $used clock ticks in 2 s"

at="${tab}100${tab}80"
click "$bx" "$by"
expect "pressed${tab}${at}"
click "$tx" "$ty"
xdotool type --delay 30 "Hello"
click "$bx" "$by"
expect "pressed${tab}Hello${at}"
# The clipboard goes out to the screen's and comes back: copy the text, paste it after itself.
click "$tx" "$ty"
xdotool key End shift+Home ctrl+c End ctrl+v
click "$bx" "$by"
expect "pressed${tab}HelloHello${at}"
click "$lx" "$ly"
expect "list${tab}two${tab}2${tab}1"
# The menu bar sits right above the client area; its first item opens below itself.
click $((cx + 12)) $((cy - 10))
sleep 0.5
click $((cx + 40)) $((cy + 12))
expect "menu${tab}hello"
same_picture "after the clicks and typing"

# A move and a resize made outside the program come back to the layer: the dialog reports its
# new place, clicks land on the moved button, and the screen shows the resized window as drawn.
xdotool windowmove "$wid" 300 200
sleep 0.5
click $((bx + 200)) $((by + 120))
expect "pressed${tab}HelloHello${tab}300${tab}200"
xdotool windowsize "$wid" 260 240
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH,$HEIGHT" = "260,240" ] || fail "the window is ${WIDTH}x${HEIGHT} after the resize, not 260x240"
same_picture "after a move and a resize"

# The close box the layer draws at the right of the caption.
click $((X + WIDTH - 13)) $((Y + 13))
expect "closed"
expect "end"
ended "its dialog closed"
[ "$status" = 0 ] || fail "exit status $status"

# A message box on the screen shows its button and waits for it: the program goes on only after
# the click.
timeout 60 "$bin" message.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Greeting$" | grep -q .' || fail "no message box on the screen"
sleep 0.5
said "answered" && fail "the message box did not wait for its answer"
mid=$(xdotool search --name "^Greeting$" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$mid")"
click $((X + WIDTH / 2)) $((Y + HEIGHT - 3 - 10 - 11))  # the OK button, centred at the bottom
expect "answered"
ended "the message box"

# A file dialog on the screen lists the folder (subfolders, then the files its filter admits):
# a double click opens a subfolder, another picks a file there.
mkdir -p "$tmp/files/sub"
touch "$tmp/files/a.txt" "$tmp/files/b.png" "$tmp/files/sub/c.txt"
ZK_FILES="$tmp/files" timeout 60 "$bin" filedlg.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Pick one$" | grep -q .' || fail "no file dialog on the screen"
sleep 0.5
fid=$(xdotool search --name "^Pick one$" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$fid")"
row() { echo $((X + 40)) $((Y + 60 + 12 * $1)); }  # the list's rows: [..], [sub], a.txt
xdotool mousemove $(row 1) click --repeat 2 --delay 80 1
sleep 0.5
xdotool mousemove $(row 1) click --repeat 2 --delay 80 1  # in sub: [..], c.txt
expect "status${tab}0${tab}$tmp/files/sub/c.txt"
ended "the file dialog"

# The folder browser on the screen: a double click opens a subfolder, OK takes it.
ZK_FILES="$tmp/files" timeout 60 "$bin" folder.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Browse For Folder$" | grep -q .' || fail "no folder browser on the screen"
sleep 0.5
bid=$(xdotool search --name "^Browse For Folder$" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$bid")"
xdotool mousemove $((X + 30)) $((Y + 91 + 12)) click --repeat 2 --delay 80 1  # [..], [sub]
sleep 0.5
click $((X + WIDTH - 143)) $((Y + HEIGHT - 23))  # OK
expect "status${tab}0${tab}$tmp/files/sub"
ended "the folder browser"

# A display that goes away ends the program with a clear message and status 1.
: >"$tmp/out"
timeout 60 "$bin" dialog.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
kill "$xpid"
xpid=
ended "the display went away"
[ "$status" = 1 ] || fail "exit status $status when the display went away, expected 1"
grep -q "^display: .*went away" "$tmp/err" || fail "no message saying the display went away"
echo "display test passed"
