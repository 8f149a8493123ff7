#!/usr/bin/env bash
# Compiles SCRIPT with kuvc, runs the precompiled chunk with kuvrun and compares its standard
# output with SCRIPT's .out file: kuvc_roundtrip.sh KUVC KUVRUN SCRIPT
set -u
kuvc=$1 kuvrun=$2 script=$3
dir=$(cd "$(dirname "$script")" && pwd)
base=$(basename "$script" .kuv)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$dir" || exit 2
"$kuvc" -o "$tmp/$base.kc" "$base.kuv" || { echo "kuvc failed"; exit 1; }
"$kuvrun" "$tmp/$base.kc" >"$tmp/out" 2>"$tmp/err"
status=$?
if [ "$status" != 0 ]; then echo "kuvrun exit status $status:"; head -20 "$tmp/err"; exit 1; fi
if ! cmp -s "$tmp/out" "$base.out"; then
  echo "standard output differs:"; diff "$base.out" "$tmp/out" | head -40; exit 1
fi
