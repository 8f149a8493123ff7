#!/usr/bin/env bash
# A program run from a shell with a display: a script error shows the error dialog and writes
# its text once on standard error (a file here), never on a pipe; headless it is written once,
# by the dialog's own report.
#   xvfb_console_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb

script='error("boom at the start")'
"$bin" -e "$script" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Error Message$" | grep -q .' || fail "no error dialog on the screen"
until_ok 5 grep -q "boom at the start" "$tmp/err" || fail "the error is not on standard error"
[ "$(grep -c 'boom at the start' "$tmp/err")" = 1 ] || fail "the error is on standard error more than once"
grep -q "^stack traceback:" "$tmp/err" || fail "the traceback the dialog shows is not on standard error"
kill "$ppid"; wait "$ppid" 2>/dev/null; ppid=

# Standard error a pipe: the dialog alone.
"$bin" -e "$script" 2> >(cat >"$tmp/piped") >/dev/null &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Error Message$" | grep -q .' || fail "no error dialog with a pipe"
sleep 0.3
kill "$ppid"; wait "$ppid" 2>/dev/null; ppid=
sleep 0.2
grep -q "boom" "$tmp/piped" && fail "the error went down a pipe"

# Headless: once, from the dialog's report.
ZOP_DISPLAY=none timeout 20 "$bin" -e "$script" >"$tmp/out" 2>"$tmp/err"
[ "$(grep -c 'boom at the start' "$tmp/err")" = 1 ] || fail "headless, the error is not on standard error exactly once"
echo "console test passed"
