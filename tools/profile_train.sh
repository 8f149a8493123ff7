#!/usr/bin/env bash
# Runs the programs a profile-guided engine is trained on with the runner given: the engine
# benchmarks (their loops, tables, strings and library calls) and the engine's test scripts
# (errors, coroutines, metatables, the collector). What they print and their exit status do not
# matter here.
set -u
kuvrun=$1
[ -x "$kuvrun" ] || { echo "profile_train: no runner at $kuvrun" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
for script in "$root"/bench/*.kuv "$root"/bench/lib/*.kuv "$root"/tests/engine/*.kuv; do
  (cd "$(dirname "$script")" && timeout 60 "$kuvrun" "$(basename "$script")" >/dev/null 2>&1 </dev/null)
done
exit 0
