#!/usr/bin/env bash
# Cost per element from n to 8n of a string-heavy, a table-heavy and a call-heavy program:
# instructions (valgrind's callgrind, independent of the machine's load) and peak memory,
# each divided by the size. Flat columns mean linear cost. Usage:
#   bench/scale/run.sh [NAME...]      (KUVRUN selects the runner; default build/bin/kuvrun)
set -u
here=$(cd "$(dirname "$0")" && pwd)
kuvrun=${KUVRUN:-$here/../../build/bin/kuvrun}
[ -x "$kuvrun" ] || { echo "no runner at $kuvrun (build first, or set KUVRUN)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "needs valgrind for the instruction counts" >&2; exit 2; }
declare -A base=([strings]=75000 [tables]=250000 [calls]=100000)
names=${*:-strings tables calls}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$here" || exit 2
printf '%-8s %9s %14s %10s %10s %10s\n' program n instructions instr/n peak-KB bytes/n
for name in $names; do
  for k in 1 2 4 8; do
    n=$((base[$name] * k))
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$kuvrun" "$name.kuv" "$n" \
      >/dev/null 2>"$tmp/cg" || { echo "$name $n: failed"; continue; }
    ir=$(awk '/refs:/ { gsub(",", "", $NF); print $NF }' "$tmp/cg")
    /usr/bin/time -f %M -o "$tmp/mem" "$kuvrun" "$name.kuv" "$n" >/dev/null
    kb=$(tail -n 1 "$tmp/mem")
    awk -v p="$name" -v n="$n" -v ir="$ir" -v kb="$kb" \
      'BEGIN { printf "%-8s %9d %14d %10.1f %10d %10.1f\n", p, n, ir, ir / n, kb, kb * 1024 / n }'
  done
done
