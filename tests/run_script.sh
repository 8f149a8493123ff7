#!/usr/bin/env bash
# Runs one script test: RUNNER SCRIPT [EXPECTATIONS]. Beside SCRIPT (name.kuv), or in the folder
# EXPECTATIONS when given, it reads, when present:
#   name.opts    options, one per line, given before the script
#   name.args    arguments, one per line, given after the script
#   name.env     lines NAME=VALUE put into the environment
#   name.stdin   fed to standard input (else /dev/null)
#   name.out     expected standard output, byte for byte
#   name.err     expected standard error, byte for byte ("@DIR@" stands for the script's folder,
#                "@PROG@" for RUNNER)
#   name.status  expected exit status (default 0)
# The script runs in its own folder. Any difference fails the test and is shown.
set -u
runner=$1
script=$2
dir=$(cd "$(dirname "$script")" && pwd)
base=$(basename "$script" .kuv)
expect=$(cd "${3:-$dir}" && pwd)
cd "$dir" || exit 2
opts=()
if [ -f "$expect/$base.opts" ]; then
  mapfile -t opts < "$expect/$base.opts"
fi
args=()
if [ -f "$expect/$base.args" ]; then
  mapfile -t args < "$expect/$base.args"
fi
envs=()
if [ -f "$expect/$base.env" ]; then
  mapfile -t envs < "$expect/$base.env"
fi
stdin=/dev/null
[ -f "$expect/$base.stdin" ] && stdin="$expect/$base.stdin"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
env "${envs[@]}" "$runner" "${opts[@]}" "$base.kuv" "${args[@]}" <"$stdin" >"$tmp/out" 2>"$tmp/err"
status=$?
want_status=0
[ -f "$expect/$base.status" ] && want_status=$(tr -d '[:space:]' < "$expect/$base.status")
fail=0
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  fail=1
fi
if [ -f "$expect/$base.out" ]; then
  if ! cmp -s "$tmp/out" "$expect/$base.out"; then
    echo "standard output differs:"; diff "$expect/$base.out" "$tmp/out" | head -40; fail=1
  fi
fi
if [ -f "$expect/$base.err" ]; then
  sed "s|@DIR@|$dir|g; s|@PROG@|$runner|g" "$expect/$base.err" > "$tmp/want_err"
  if ! cmp -s "$tmp/err" "$tmp/want_err"; then
    echo "standard error differs:"; diff "$tmp/want_err" "$tmp/err" | head -40; fail=1
  fi
elif [ "$want_status" = 0 ] && [ -s "$tmp/err" ]; then
  echo "unexpected standard error:"; head -40 "$tmp/err"; fail=1
fi
exit $fail
