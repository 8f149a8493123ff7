#!/usr/bin/env bash
# Runs one script test: RUNNER SCRIPT. Beside SCRIPT (name.kuv) it reads, when present:
#   name.opts    options, one per line, given before the script
#   name.args    arguments, one per line, given after the script
#   name.env     lines NAME=VALUE put into the environment
#   name.stdin   fed to standard input (else /dev/null)
#   name.out     expected standard output, byte for byte
#   name.err     expected standard error, byte for byte ("@DIR@" stands for the script's folder)
#   name.status  expected exit status (default 0)
# The script runs in its own folder. Any difference fails the test and is shown.
set -u
runner=$1
script=$2
dir=$(cd "$(dirname "$script")" && pwd)
base=$(basename "$script" .kuv)
cd "$dir" || exit 2
opts=()
if [ -f "$base.opts" ]; then
  mapfile -t opts < "$base.opts"
fi
args=()
if [ -f "$base.args" ]; then
  mapfile -t args < "$base.args"
fi
envs=()
if [ -f "$base.env" ]; then
  mapfile -t envs < "$base.env"
fi
stdin=/dev/null
[ -f "$base.stdin" ] && stdin="$base.stdin"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
env "${envs[@]}" "$runner" "${opts[@]}" "$base.kuv" "${args[@]}" <"$stdin" >"$tmp/out" 2>"$tmp/err"
status=$?
want_status=0
[ -f "$base.status" ] && want_status=$(tr -d '[:space:]' < "$base.status")
fail=0
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  fail=1
fi
if [ -f "$base.out" ]; then
  if ! cmp -s "$tmp/out" "$base.out"; then
    echo "standard output differs:"; diff "$base.out" "$tmp/out" | head -40; fail=1
  fi
fi
if [ -f "$base.err" ]; then
  sed "s|@DIR@|$dir|g" "$base.err" > "$tmp/want_err"
  if ! cmp -s "$tmp/err" "$tmp/want_err"; then
    echo "standard error differs:"; diff "$tmp/want_err" "$tmp/err" | head -40; fail=1
  fi
elif [ "$want_status" = 0 ] && [ -s "$tmp/err" ]; then
  echo "unexpected standard error:"; head -40 "$tmp/err"; fail=1
fi
exit $fail
