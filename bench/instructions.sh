#!/usr/bin/env bash
# Instruction counts of every benchmark (NAME.kuv and NAME.py in bench/ and bench/lib/) under
# callgrind, whole process: kuvrun's, python3's and the ratio kuv/py, in G. The counts repeat to
# the instruction whatever the machine's load, so each change to the engine is judged by them.
# JOBS programs run at a time (default 4). Usage (or `bench/run.sh -i`):
#   bench/instructions.sh [NAME...]   (KUVRUN and PYTHON select the programs, as for run.sh)
set -u
here=$(cd "$(dirname "$0")" && pwd)
kuvrun=${KUVRUN:-$here/../build/bin/kuvrun}
python=${PYTHON:-/usr/bin/python3}
jobs=${JOBS:-4}
[ -x "$kuvrun" ] || { echo "no runner at $kuvrun (build first, or set KUVRUN)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "needs valgrind (callgrind)" >&2; exit 2; }
[ -x "$python" ] || python=
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# count OUT DIR COMMAND...: the instructions COMMAND runs in DIR, or "fail", into OUT.
count() {
  local out=$1 dir=$2
  shift 2
  if (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$out.log"); then
    grep -o 'refs: *[0-9,]*' "$out.log" | tr -d ', ' | cut -d: -f2 >"$out"
  else
    echo fail >"$out"
  fi
}

labels=()
shopt -s nullglob
for script in "$here"/*.kuv "$here"/lib/*.kuv; do
  dir=$(dirname "$script")
  name=$(basename "$script" .kuv)
  rel=${dir#"$here"}; rel=${rel#/}; label=${rel:+$rel/}$name
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* && ! " $* " == *" $label "* ]]; then continue; fi
  id=${label//\//_}
  labels+=("$label")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  count "$tmp/$id.kuv" "$dir" "$kuvrun" "$name.kuv" &
  if [ -n "$python" ] && [ -f "$dir/$name.py" ]; then
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    count "$tmp/$id.py" "$dir" "$python" "$name.py" &
  fi
done
wait
if [ -n "$python" ]; then echo "python: $python ($("$python" --version 2>&1))"; else echo "python: none"; fi
printf '%-18s %9s %9s %7s\n' program kuv-G py-G kuv/py
for label in "${labels[@]}"; do
  id=${label//\//_}
  k=$(cat "$tmp/$id.kuv")
  p=-
  [ -f "$tmp/$id.py" ] && p=$(cat "$tmp/$id.py")
  awk -v l="$label" -v k="$k" -v p="$p" 'BEGIN {
    ks = k == "fail" ? "fail" : sprintf("%.3f", k / 1e9)
    ps = (p == "fail" || p == "-") ? p : sprintf("%.3f", p / 1e9)
    r = (k == "fail" || p == "fail" || p == "-" || p + 0 == 0) ? "-" : sprintf("%.2f", k / p)
    printf "%-18s %9s %9s %7s\n", l, ks, ps, r }'
done
