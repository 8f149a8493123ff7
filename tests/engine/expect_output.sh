#!/usr/bin/env bash
# Runs COMMAND... in the folder of EXPECTED and compares what it writes (standard output, then
# standard error) followed by a line "status N" with the file EXPECTED:
#   expect_output.sh EXPECTED COMMAND...
set -u
want=$1; shift
cd "$(dirname "$want")" || exit 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$@" >"$tmp/out" 2>"$tmp/err"
echo "status $?" >>"$tmp/err"
cat "$tmp/out" "$tmp/err" >"$tmp/all"
if ! cmp -s "$tmp/all" "$(basename "$want")"; then
  echo "output differs:"; diff "$(basename "$want")" "$tmp/all" | head -40; exit 1
fi
