#!/usr/bin/env bash
# Message boxes on a real X server: a box shows every line of its text (the rows of text in its
# grab are counted), and the file dialog's create prompt shows its question icon and takes Enter
# as its default button, Yes. Driven with xdotool; every wait is bounded.
#   xvfb_msgbox_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb
cd "$data" || exit 2

# The runs of rows holding dark pixels in a part of the screen (WxH+X+Y), one blank row inside a
# run (the dot of an i) allowed: lines of text.
text_rows() {
  import -window root png:- 2>/dev/null |
    convert png:- -crop "$1" +repage -colorspace gray -threshold 50% -negate -scale '1x!' txt:- 2>/dev/null |
    awk -F'[(,)]' 'NR > 1 { if ($3 > 0) { if (!run || blank > 1) runs++; run = 1; blank = 0 } else blank++ } END { print runs + 0 }'
}
# The lines of text a message box shows between its caption and its buttons' row (23 high, 10
# above the bottom frame of 3), from `left` pixels into the window.
box_lines() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local top=$((Y + 3 + 19 + 4)) bottom=$((Y + HEIGHT - 3 - 10 - 23 - 4))
  text_rows "$((WIDTH - $2 - 6))x$((bottom - top))+$((X + $2))+$top"
}
pixel_at() { import -window root png:- 2>/dev/null | convert png:- -crop "1x1+$1+$2" +repage txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }

timeout 60 "$bin" lines.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
mid=$(window_named "Six lines") || fail "no window named 'Six lines'"
sleep 0.5
rows=$(box_lines "$mid" 15)
[ "$rows" = 6 ] || fail "the six-line box (${WIDTH}x${HEIGHT}) shows $rows lines of text"
xdotool key Return
expect "answered"
ended "the six-line box"

mkdir -p "$tmp/files"
ZK_FILES="$tmp/files" timeout 60 "$bin" newfile.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
fid=$(window_named "Pick one") || fail "no window named 'Pick one'"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$fid")"
xdotool mousemove $((X + 150)) $((Y + HEIGHT - 3 - 62)) click 1  # the name field
xdotool type --delay 30 "new.txt"
xdotool key Return
prompt() { xdotool search --name "^Pick one$" | grep -v "^$fid\$" | head -n1; }
until_ok 10 bash -c "[ -n \"\$(xdotool search --name '^Pick one\$' | grep -v '^$fid\$')\" ]" || fail "no create prompt"
sleep 0.5
pid_=$(prompt)
eval "$(xdotool getwindowgeometry --shell "$pid_")"
# The question icon: a blue disc at the top left of the client area.
colour=$(pixel_at $((X + 3 + 12 + 8)) $((Y + 3 + 19 + 12 + 22)))
[ "$colour" = "#0000FF" ] || fail "the create prompt has no question icon (pixel $colour)"
rows=$(box_lines "$pid_" $((3 + 56)))
[ "$rows" = 3 ] || fail "the create prompt (${WIDTH}x${HEIGHT}) shows $rows lines of text, not 3"
xdotool key Return
expect "status${tab}1${tab}$tmp/files/new.txt"
ended "the create prompt"
echo "message box test passed"
