#!/usr/bin/env bash
# Runs the program on each script in data/memory/ under a virtual-memory limit: running out of
# memory must end the program with status 1 (or what NAME.status beside the script says) and
# "not enough memory" on standard error, never in silence or with a signal. Usage:
# out_of_memory.sh PROGRAM. A program that cannot start under
# the limit at all (a sanitizer build reserves terabytes of address space) skips (status 77).
set -u
program=$1
limit_kb=${ZK_MEMORY_LIMIT_KB:-120000}
dir=$(cd "$(dirname "$0")/data/memory" && pwd)
if ! (ulimit -v "$limit_kb" && "$program" -e 'print(1)') >/dev/null 2>&1; then
  echo "skipped: the program does not start within $limit_kb KB of address space"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
for script in "$dir"/*.kuv; do
  name=$(basename "$script" .kuv)
  (cd "$dir" && ulimit -v "$limit_kb" && exec timeout 60 "$program" "$script") \
    >"$tmp/out" 2>"$tmp/err"
  status=$?
  want=1
  [ -f "$dir/$name.status" ] && want=$(tr -d '[:space:]' < "$dir/$name.status")
  if [ "$status" != "$want" ]; then
    echo "$name: exit status $status, expected $want"; head -5 "$tmp/err"; fail=1
  elif ! grep -q "not enough memory" "$tmp/err"; then
    echo "$name: no \"not enough memory\" on standard error:"; head -5 "$tmp/err"; fail=1
  else
    echo "$name: ok"
  fi
done
exit $fail
