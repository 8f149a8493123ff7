#!/usr/bin/env bash
# Runs every benchmark trio (NAME.kuv, NAME.py, NAME.tcl in bench/ and bench/lib/) on this
# machine and prints the wall-clock times and peak memory side by side, with the ratios
# Kuv/Python and Kuv/Tcl, then the start-up of zopkuv5 on a one-line script against
# `python3 -c pass` and tclsh on an empty script (the mean of STARTUP_RUNS runs each).
# The programs of a row run in turn, kuv python tcl kuv python tcl ..., PAIRS times (default
# 5): the times are the medians, the ratios the medians of each round's ratios, so that a
# drift of the machine's speed moves both sides of a ratio alike.
# The goals: Kuv/Python <= 0.5 in time and <= 1.5 in peak memory; rows that miss one are
# marked. The peer is Debian's /usr/bin/python3 (faster here than other builds on PATH); its
# version heads the output. Usage:
#   bench/run.sh [NAME...]      (KUVRUN, ZOPKUV5, PYTHON and TCLSH select the programs; default
#                                build/bin, /usr/bin/python3 and tclsh; TCLSH= leaves Tcl out)
#   bench/run.sh -i [NAME...]   instruction counts instead (callgrind, whole process, which the
#                                machine's load does not move): kuv, python3 and their ratio
set -u
if [ "${1:-}" = -i ]; then
  shift
  exec bash "$(dirname "$0")/instructions.sh" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
kuvrun=${KUVRUN:-$here/../build/bin/kuvrun}
zopkuv5=${ZOPKUV5:-$here/../build/bin/zopkuv5}
startupruns=${STARTUP_RUNS:-20}
pairs=${PAIRS:-5}
[ -x "$kuvrun" ] || { echo "no runner at $kuvrun (build first, or set KUVRUN)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time for the peak memory" >&2; exit 2; }
python=${PYTHON:-/usr/bin/python3}
[ -x "$python" ] || python=
tcl=${TCLSH-$(command -v tclsh || true)}
timegoal=0.5
memgoal=1.5

# Runs "$@" n times in the current folder; prints the mean seconds of a run and its peak
# resident size in KB (from one more run under /usr/bin/time, outside the timed ones, so that
# neither that program's start nor reading its figure is timed), or "fail fail".
measure() {
  local n=$1 start end peak i
  shift
  if ! /usr/bin/time -f %M -o "$tmp/mem" "$@" >/dev/null 2>"$tmp/err"; then echo "fail fail"; return; fi
  peak=$(tail -n 1 "$tmp/mem")
  start=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do
    if ! "$@" >/dev/null 2>"$tmp/err"; then echo "fail fail"; return; fi
  done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$n" -v p="$peak" 'BEGIN { printf "%.4f %d", (e - s) / n, p }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
over() { [ "$1" != - ] && awk -v r="$1" -v g="$2" 'BEGIN { exit !(r > g) }'; }
mb() { awk -v k="$1" 'BEGIN { if (k == "fail" || k == "-") print "-"; else printf "%.1f", k / 1024 }'; }

# The median of the numbers given ("-" for none).
median() {
  [ $# -eq 0 ] && { echo -; return; }
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (!NR) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One row: label, runs a sample, then the kuv, python and tcl commands (a "-" for one that is
# absent).
row() {
  local label=$1 runs=$2 kcmd=$3 pcmd=$4 tcmd=$5 k km=0 p=- pm=- t=- tm=- mark= m j
  local ks=() ps=() ts=() rps=() rts=()
  for ((j = 0; j < pairs; j++)); do
    read -r k m <<<"$(measure "$runs" $kcmd)"
    if [ "$k" = fail ]; then echo "$label: kuv failed:"; head -5 "$tmp/err"; km=fail; ks=(); break; fi
    ks+=("$k"); [ "$m" -gt "$km" ] && km=$m
    if [ "$pcmd" != - ]; then
      read -r p m <<<"$(measure "$runs" $pcmd)"
      if [ "$p" != fail ]; then
        ps+=("$p"); rps+=("$(ratio "$k" "$p")"); { [ "$pm" = - ] || [ "$m" -gt "$pm" ]; } && pm=$m
      fi
    fi
    if [ "$tcmd" != - ]; then
      read -r t m <<<"$(measure "$runs" $tcmd)"
      if [ "$t" != fail ]; then
        ts+=("$t"); rts+=("$(ratio "$k" "$t")"); { [ "$tm" = - ] || [ "$m" -gt "$tm" ]; } && tm=$m
      fi
    fi
  done
  k=$(median "${ks[@]}"); [ "$k" = - ] && k=fail
  p=$(median "${ps[@]}")
  t=$(median "${ts[@]}")
  local rp rt rm
  rp=$(median "${rps[@]}" | awk '{ print $1 == "-" ? "-" : sprintf("%.2f", $1) }')
  rt=$(median "${rts[@]}" | awk '{ print $1 == "-" ? "-" : sprintf("%.2f", $1) }')
  rm=$(ratio "$km" "$pm")
  if over "$rp" "$timegoal"; then mark=" TIME"; misses=$((misses + 1)); fi
  if over "$rm" "$memgoal"; then mark="$mark MEM"; misses=$((misses + 1)); fi
  printf '%-18s %8s %8s %8s %7s %7s %8s %8s %7s%s\n' "$label" "$k" "$p" "$t" "$rp" "$rt" \
    "$(mb "$km")" "$(mb "$pm")" "$rm" "$mark"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -n "$python" ]; then echo "python: $python ($("$python" --version 2>&1))"; else echo "python: none"; fi
echo "times: medians of $pairs rounds; ratios: medians of the rounds' ratios"
shopt -s nullglob
printf '%-18s %8s %8s %8s %7s %7s %8s %8s %7s\n' program kuv python tcl kuv/py kuv/tcl kuv-MB py-MB mem/py
misses=0
for script in "$here"/*.kuv "$here"/lib/*.kuv; do
  dir=$(dirname "$script")
  name=$(basename "$script" .kuv)
  rel=${dir#"$here"}; rel=${rel#/}; label=${rel:+$rel/}$name
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* && ! " $* " == *" $label "* ]]; then continue; fi
  cd "$dir" || continue
  pcmd=-; tcmd=-
  [ -n "$python" ] && [ -f "$name.py" ] && pcmd="$python $name.py"
  [ -n "$tcl" ] && [ -f "$name.tcl" ] && tcmd="$tcl $name.tcl"
  row "$label" 1 "$kuvrun $name.kuv" "$pcmd" "$tcmd"
done
if [ $# -eq 0 ] || [[ " $* " == *" startup "* ]]; then
  cd "$here/startup" || exit 2
  if [ -x "$zopkuv5" ]; then
    pcmd=-; tcmd=-
    [ -n "$python" ] && pcmd="$python -c pass"
    [ -n "$tcl" ] && tcmd="$tcl empty.tcl"
    row startup "$startupruns" "$zopkuv5 oneline.kuv" "$pcmd" "$tcmd"
  else
    echo "startup: no zopkuv5 at $zopkuv5 (build it, or set ZOPKUV5)"
  fi
fi
echo "goals missed (time over $timegoal or memory over $memgoal x python3): $misses"
