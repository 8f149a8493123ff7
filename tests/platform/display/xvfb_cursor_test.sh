#!/usr/bin/env bash
# Pointer shapes and position on an X server of its own: a dialog's CURSOR shows as the
# server's pointer image (a predefined shape, an image with its hot spot and clear pixels,
# none), CURSORPOS moves the server's pointer, and CURSORPOS reads it back wherever it went.
#   xvfb_cursor_test.sh ZOPKUV5
set -u
bin=$1
. "$(dirname "$0")/xvfb_lib.sh"
need_xclient
start_xvfb

xdotool mousemove 900 700
timeout 60 "$bin" "$data/cursor.kuv" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
button() { awk -F'\t' -v n="$1" '$1 == "where" && $2 == n { print $3 + 20, $4 + 10 }' "$tmp/out"; }
# A place in the dialog away from its buttons.
read -r ex ey < <(awk -F'\t' '$1 == "where" && $2 == "text" { print $3 + 100, $4 + 80 }' "$tmp/out")
# The pointer's image once it rests at (ex, ey).
shape() { xdotool mousemove "$ex" "$ey"; sleep 0.3; "$xclient" cursor; }
press() {
  read -r x y < <(button "$1")
  click "$x" "$y"
  expect "set${tab}$1"
}

# CURSORPOS reads the server's pointer, also outside the program's windows.
expect "at${tab}900x700"
xdotool mousemove 17 19
expect "at${tab}17x19"

arrow=$(shape) || fail "no pointer image"
press text
text=$(shape)
[ "$text" != "$arrow" ] || fail "CURSOR=TEXT left the pointer as it was"
press image
shape >"$tmp/image"
{
  echo "8x8 hot 2,3"
  for y in 1 2 3 4 5 6; do echo "##......"; done
  for y in 7 8; do echo "########"; done
} >"$tmp/want"
cmp -s "$tmp/want" "$tmp/image" || { diff "$tmp/want" "$tmp/image"; fail "the image cursor is not the image"; }
press none
shape | tail -n +2 | grep -q '#' && fail "CURSOR=NONE still shows a pointer"

# CURSORPOS moves the server's pointer.
press pos
until_ok 5 bash -c 'xdotool getmouselocation --shell | grep -qx X=321' || fail "the pointer is not at x 321: $(xdotool getmouselocation)"
eval "$(xdotool getmouselocation --shell)"
[ "$Y" = 234 ] || fail "the pointer is at y $Y, not 234"
expect "at${tab}321x234"
echo "cursor test passed"
