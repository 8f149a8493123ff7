#!/usr/bin/env bash
# zopkuv5 without arguments prints its two version lines and opens the console; headless, the
# console's loop gives up and names the dialog it waited for.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
"$1" </dev/null >out 2>err
status=$?
fail=0
[ "$status" = 0 ] || { echo "exit status $status"; fail=1; }
printf 'Kuv 5.0.2 Copyright (C) the Kuv authors\nZOP 2.3.1   Copyright (C) the Zop authors\n' > want
cmp -s want out || { echo "standard output differs:"; diff want out; fail=1; }
grep -q 'dialog "Complete ZopKuv5 Interpreter" \[Commands | Load... | Save | Save As... | Clear | Execute' err ||
  { echo "no console in:"; cat err; fail=1; }
exit $fail
