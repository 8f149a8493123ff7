#!/usr/bin/env bash
# Runs every benchmark trio (NAME.kuv, NAME.py, NAME.tcl in bench/ and bench/lib/) on this
# machine and prints the wall-clock times side by side with the ratios Kuv/Python and Kuv/Tcl.
# The goal is Kuv/Python <= 0.7; rows that miss it are marked. Usage:
#   bench/run.sh [NAME...]      (KUVRUN=path selects the runner; default build/bin/kuvrun)
set -u
here=$(cd "$(dirname "$0")" && pwd)
kuvrun=${KUVRUN:-$here/../build/bin/kuvrun}
[ -x "$kuvrun" ] || { echo "no runner at $kuvrun (build first, or set KUVRUN)" >&2; exit 2; }
python=$(command -v python3 || true)
tcl=$(command -v tclsh || true)

# Prints the seconds that running "$@" in the program's folder took, or "fail".
timed() {
  local start end
  start=$(date +%s.%N)
  if ! "$@" >/dev/null 2>"$tmp/err"; then echo fail; return; fi
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
shopt -s nullglob
printf '%-22s %8s %8s %8s %8s %8s\n' program kuv python tcl kuv/py kuv/tcl
misses=0
for script in "$here"/*.kuv "$here"/lib/*.kuv; do
  dir=$(dirname "$script")
  name=$(basename "$script" .kuv)
  rel=${dir#"$here"}; rel=${rel#/}; label=${rel:+$rel/}$name
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* && ! " $* " == *" $label "* ]]; then continue; fi
  cd "$dir" || continue
  k=$(timed "$kuvrun" "$name.kuv")
  [ "$k" = fail ] && { echo "$label: kuvrun failed:"; head -5 "$tmp/err"; }
  p=-; t=-
  [ -n "$python" ] && [ -f "$name.py" ] && p=$(timed "$python" "$name.py")
  [ -n "$tcl" ] && [ -f "$name.tcl" ] && t=$(timed "$tcl" "$name.tcl")
  rp=$(ratio "$k" "$p")
  rt=$(ratio "$k" "$t")
  mark=
  if [ "$rp" != - ] && awk -v r="$rp" 'BEGIN { exit !(r > 0.7) }'; then mark=" MISS"; misses=$((misses + 1)); fi
  printf '%-22s %8s %8s %8s %8s %8s%s\n' "$label" "$k" "$p" "$t" "$rp" "$rt" "$mark"
done
echo "programs over 0.7 x python3: $misses"
