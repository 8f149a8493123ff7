#!/usr/bin/env bash
# The ANSI code page on a real X server: a script saved as UTF-8 and the same script in
# Windows-1252, each run under the code page it was written in, show the same title on the X
# window and the same pixels, and Backspace in the text field removes one character; the UTF-8
# script run under 1252 shows its bytes one by one (and Backspace removes one byte). Text pasted
# from the screen's clipboard arrives in the code page, and copied text leaves as UTF-8.
#   xvfb_codepage_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
for tool in iconv xclip; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/setup.sh installs it)"
done
start_xvfb

cp "$data/codepage.kuv" "$tmp/utf8.kuv"
iconv -f UTF-8 -t CP1252 "$data/codepage.kuv" >"$tmp/ansi.kuv" || fail "iconv"

# The centre of a control the script located ("where NAME x y WxH").
centre() {
  awk -v n="$1" -F'\t' '$1 == "where" && $2 == n { split($5, s, "x"); print $3 + int(s[1] / 2), $4 + int(s[2] / 2) }' "$tmp/out"
}

# run NAME CODEPAGE SCRIPT EXPECTED-TITLE EXPECTED-VALUE EXPECTED-PASTE: runs SCRIPT under
# CODEPAGE, checks the X window's title, keeps the picture shown at start in $tmp/NAME.png, then
# deletes the last two characters of the field, types "x" and checks the bytes of the value;
# then pastes "ção" from the clipboard over the field, checks the bytes, and copies it back.
run() {
  local name=$1 cp=$2 script=$3 title=$4 value=$5 pasted=$6
  ZOP_CODEPAGE=$cp ZOP_DISPLAY_DUMP="$tmp/dump.png" timeout 60 "$bin" "$script" >"$tmp/out" 2>"$tmp/err" &
  ppid=$!
  expect "shown"
  until_ok 10 bash -c 'xdotool search --name "car$" | grep -q .' || fail "$name: no window"
  local wid got
  wid=$(xdotool search --name "car$" | head -n1)
  got=$(xdotool getwindowname "$wid")
  [ "$got" = "$title" ] || fail "$name: the window's title is '$got', not '$title'"
  sleep 0.5
  until_ok 5 test -s "$tmp/dump.png" || fail "$name: no PNG dump"
  cp "$tmp/dump.png" "$tmp/$name.png"
  local tx ty bx by
  read -r tx ty < <(centre text)
  read -r bx by < <(centre button)
  click "$tx" "$ty"
  xdotool key End BackSpace BackSpace
  xdotool type --delay 30 "x"
  click "$bx" "$by"
  expect "value${tab}${value}"
  printf 'ção' | xclip -selection clipboard
  click "$tx" "$ty"
  xdotool key End shift+Home ctrl+v
  click "$bx" "$by"
  expect "value${tab}${pasted}"
  printf 'none' | xclip -selection clipboard
  click "$tx" "$ty"
  xdotool key End shift+Home ctrl+c
  until_ok 5 bash -c '[ "$(xclip -o -selection clipboard)" = "ção" ]' ||
    fail "$name: the clipboard holds '$(xclip -o -selection clipboard)' after a copy, not 'ção'"
  kill "$ppid" 2>/dev/null
  wait "$ppid" 2>/dev/null
  ppid=
  rm -f "$tmp/dump.png"
}

# "pão": Backspace twice leaves "p" when "ã" is one character, "p" and the first byte of "ã"
# when the UTF-8 text is read byte by byte.
run utf8 utf8 "$tmp/utf8.kuv" "Açúcar" "112 120" "195 167 195 163 111"
run ansi 1252 "$tmp/ansi.kuv" "Açúcar" "112 120" "231 227 111"
run mixed 1252 "$tmp/utf8.kuv" "AÃ§Ãºcar" "112 195 120" "231 227 111"

diff=$(compare -metric AE "$tmp/utf8.png" "$tmp/ansi.png" null: 2>&1)
[ "$diff" = "0" ] || fail "the UTF-8 script under UTF-8 and the 1252 script under 1252 differ in $diff pixels"
diff=$(compare -metric AE "$tmp/utf8.png" "$tmp/mixed.png" null: 2>&1)
[ "$diff" != "0" ] || fail "the UTF-8 script under 1252 looks as under UTF-8"
echo "PASS"
