#!/usr/bin/env bash
# Files dropped from another program (an XDND drag by the test's own X client) reach the canvas
# that takes them as DROPFILES_CB, one call per file with the names as the file system has them
# and the point in the canvas; a window that takes no files gets nothing.
#   xvfb_drop_test.sh ZOPKUV5
set -u
bin=$1
. "$(dirname "$0")/xvfb_lib.sh"
need_xclient
start_xvfb

mkdir "$tmp/in"
a="$tmp/in/plain.txt"
b="$tmp/in/with space, 100% and ç.png"
: >"$a"
: >"$b"
timeout 60 "$bin" "$data/drop.kuv" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
read -r cx cy < <(awk -F'\t' '$1 == "canvas" { print $2, $3 }' "$tmp/out")
x=$((cx + 30)) y=$((cy + 40))
xdotool mousemove "$x" "$y"
# Retried while the window is still being placed (a window manager maps it a moment later).
until_ok 5 "$xclient" drop "$x" "$y" "$a" "$b" || fail "the drop did not complete"
# The point is in the canvas's client area, inside its one-pixel border.
expect "dropped${tab}$a${tab}1${tab}29${tab}39"
expect "dropped${tab}$b${tab}0${tab}29${tab}39"
# The other dialog takes no files: the drag completes, nothing arrives.
xdotool mousemove 540 130
until_ok 5 "$xclient" drop 540 130 "$a" || fail "the drop on the other dialog did not complete"
sleep 0.5
[ "$(grep -c '^dropped' "$tmp/out")" = 2 ] || fail "a window without DROPFILES_CB got files"
echo "drop test passed"
