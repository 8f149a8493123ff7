#!/usr/bin/env bash
# Start-up of `zopkuv5 -e ""` (the toolkit, the GL canvas and the extra controls open with it)
# on this machine, headless: the mean of STARTUP_RUNS runs against `python3 -c pass`, with the
# goal of at most 10 ms, and the number of shared libraries the program loads at start.
#   bench/startup/run.sh        (BUILD_DIR selects the build; default build)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
zopkuv5=$root/${BUILD_DIR:-build}/bin/zopkuv5
runs=${STARTUP_RUNS:-200}
[ -x "$zopkuv5" ] || { echo "no zopkuv5 at $zopkuv5 (build first)" >&2; exit 2; }
export ZOP_DISPLAY=none
unset KUV_INIT

# Mean milliseconds of one run of "$@" over n runs, after one warm-up.
mean() {
  local n=$1 s e i
  shift
  "$@" >/dev/null 2>&1 || { echo fail; return; }
  s=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do "$@" >/dev/null 2>&1 || { echo fail; return; }; done
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" -v n="$n" 'BEGIN { printf "%.2f", (e - s) / n * 1000 }'
}

ours=$(mean "$runs" "$zopkuv5" -e "")
py=$(mean "$runs" python3 -c pass)
mark=$(awk -v t="$ours" 'BEGIN { print (t == "fail") ? "failed" : (t > 10) ? "OVER the 10 ms goal" : "within the 10 ms goal" }')
libs=$(ldd "$zopkuv5" | wc -l)
echo "== start-up, mean of $runs runs (load $(cut -d' ' -f1 /proc/loadavg))"
printf '%-18s %8s ms   %s\n' 'zopkuv5 -e ""' "$ours" "$mark"
printf '%-18s %8s ms   ratio %s\n' 'python3 -c pass' "$py" \
  "$(awk -v a="$ours" -v b="$py" 'BEGIN { if (a == "fail" || b == "fail" || b + 0 == 0) print "-"; else printf "%.2f", a / b }')"
printf '%-18s %8s\n' 'shared libraries' "$libs"
