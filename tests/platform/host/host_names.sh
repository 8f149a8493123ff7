#!/usr/bin/env bash
# USERNAME and COMPUTERNAME come from the host: the login name of `id -un`, and the first label
# of `hostname` in upper case, cut to 15 characters as a computer name is.
#   host_names.sh ZOPKUV5
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/names.kuv" <<'KUV'
print(zop.GetGlobal("USERNAME"))
print(zop.GetGlobal("COMPUTERNAME"))
KUV
ZOP_DISPLAY=none "$1" "$tmp/names.kuv" >"$tmp/out" 2>"$tmp/err" || { echo "exit status $?"; cat "$tmp/err"; exit 1; }
host=$(hostname)
host=${host%%.*}
printf '%s\n%s\n' "$(id -un)" "$(printf '%s' "${host:0:15}" | tr '[:lower:]' '[:upper:]')" >"$tmp/want"
cmp -s "$tmp/want" "$tmp/out" || { echo "names differ from the host's:"; diff "$tmp/want" "$tmp/out"; exit 1; }
