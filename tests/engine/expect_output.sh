#!/usr/bin/env bash
# Runs COMMAND... in the folder of EXPECTED and compares its standard output with EXPECTED:
#   expect_output.sh EXPECTED COMMAND...
set -u
want=$1; shift
cd "$(dirname "$want")" || exit 2
out=$("$@" 2>&1; echo "status $?")
if [ "$out" != "$(cat "$(basename "$want")"; echo "status 0")" ]; then
  echo "output differs:"; diff <(cat "$(basename "$want")"; echo "status 0") <(echo "$out"); exit 1
fi
