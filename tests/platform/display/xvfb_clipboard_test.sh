#!/usr/bin/env bash
# Text copied in the program reaches every X client: xclip reads each target (TARGETS lists
# them; STRING is Latin-1, the UTF-8 ones carry the Euro sign), wish reads it with a plain
# `clipboard get`, all while the program waits idle; once another client takes the clipboard,
# a paste in the program brings that client's text.
#   xvfb_clipboard_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
for tool in xclip wish; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/setup.sh installs it)"
done
start_xvfb
export LC_ALL=C.UTF-8

cd "$data" || exit 2
timeout 60 "$bin" clipboard.kuv >"$tmp/out" 2>"$tmp/err" &
ppid=$!
expect "shown"
centre() {
  awk -v n="$1" -F'\t' '$1 == "where" && $2 == n { split($5, s, "x"); print $3 + int(s[1] / 2), $4 + int(s[2] / 2) }' "$tmp/out"
}
read -r tx ty < <(centre text)
read -r bx by < <(centre button)
until_ok 10 bash -c 'xdotool search --name "^Clipboard test$" | grep -q .' || fail "no window named 'Clipboard test'"
sleep 0.5  # mapped, and under a window manager given the focus
click "$tx" "$ty"
sleep 0.3
xdotool key End shift+Home ctrl+c

# Each target, asked with a bounded wait (a selection nobody serves hangs xclip).
target() { timeout 5 xclip -o -selection clipboard -t "$1"; }
until_ok 10 target TARGETS || fail "no answer to TARGETS after the copy"
targets=$(target TARGETS) || fail "no answer to TARGETS"
for t in TARGETS UTF8_STRING STRING TEXT 'text/plain;charset=utf-8'; do
  grep -qxF "$t" <<<"$targets" || fail "TARGETS does not list $t (it lists: $(echo $targets))"
done
[ "$(target STRING | od -An -tx1 | tr -d ' \n')" = "636166e920353f" ] ||
  fail "STRING is not the Latin-1 text 'caf\\xe9 5?': $(target STRING | od -An -tx1)"
for t in UTF8_STRING 'text/plain;charset=utf-8'; do
  [ "$(target "$t")" = "café 5€" ] || fail "$t is not 'café 5€': $(target "$t")"
done
got=$(target TEXT | od -An -tx1 | tr -d ' \n')
[ "$got" = "636166c3a92035e282ac" ] || fail "TEXT does not carry the whole text in UTF-8: $got"

# wish's plain clipboard get, while the program idles.
sleep 1
wish_said=$(printf 'fconfigure stdout -encoding utf-8\nputs [clipboard get]\nexit\n' | timeout 10 wish 2>&1) ||
  fail "wish could not read the clipboard: $wish_said"
case "$wish_said" in
  "café 5€" | "café 5?") ;;
  *) fail "wish read '$wish_said'" ;;
esac

# Another client takes the clipboard: a paste in the program brings its text.
printf 'from xclip' | timeout 20 xclip -quiet -i -selection clipboard 2>/dev/null &
clipper=$!
sleep 0.3
click "$tx" "$ty"
xdotool key End shift+Home ctrl+v
click "$bx" "$by"
expect $'field\tfrom xclip'
kill "$clipper" 2>/dev/null
echo "clipboard test passed"
