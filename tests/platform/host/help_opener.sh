#!/usr/bin/env bash
# zop.Help opens files and addresses with xdg-open (a stand-in first on PATH that records its
# arguments): the name reaches it as one argument, whatever characters it holds; a missing file
# starts nothing.
#   help_opener.sh ZOPKUV5
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/docs"
cat >"$tmp/bin/xdg-open" <<EOF2
#!/bin/sh
printf '%s|' "\$#" "\$@" >>"$tmp/args"
echo >>"$tmp/args"
EOF2
chmod +x "$tmp/bin/xdg-open"
odd="-my doc 'q' \"d\"; \$(touch pwned) *.html"
: >"$tmp/docs/$odd"
cat >"$tmp/help.kuv" <<'KUV'
zop.Help(arg[1])
zop.Help("missing.html")
zop.Help("https://example.org/?a=1&b=$(x)")
print("done")
KUV
cd "$tmp/docs" || exit 2
PATH="$tmp/bin:$PATH" ZOP_DISPLAY=none "$1" "$tmp/help.kuv" "$odd" >"$tmp/out" 2>"$tmp/err" ||
  { echo "exit status $?"; cat "$tmp/err"; exit 1; }
grep -qx done "$tmp/out" || { echo "the script did not end:"; cat "$tmp/out" "$tmp/err"; exit 1; }
printf '%s\n' "1|./$odd|" "1|https://example.org/?a=1&b=\$(x)|" >"$tmp/want"
cmp -s "$tmp/want" "$tmp/args" || { echo "xdg-open saw other arguments:"; diff "$tmp/want" "$tmp/args"; exit 1; }
[ ! -e "$tmp/docs/pwned" ] || { echo "a shell read the name"; exit 1; }
