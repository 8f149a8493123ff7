#!/usr/bin/env bash
# Start-up of `zopkuv5 -e ""` (the toolkit, the GL canvas and the extra controls open with it)
# on this machine, headless: the mean of STARTUP_RUNS runs against `python3 -c pass`, with the
# goal of at most 10 ms, and the number of shared libraries the program loads at start. Then,
# on an Xvfb of its own (when Xvfb is installed), the same with DISPLAY set against headless
# (goal: within 5 ms; nothing is shown, so SDL's video does not start) and against `wish` on a
# script that exits.
#   bench/startup/run.sh        (BUILD_DIR selects the build; default build)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
zopkuv5=$root/${BUILD_DIR:-build}/bin/zopkuv5
runs=${STARTUP_RUNS:-200}
[ -x "$zopkuv5" ] || { echo "no zopkuv5 at $zopkuv5 (build first)" >&2; exit 2; }
unset KUV_INIT DISPLAY WAYLAND_DISPLAY ZOP_DISPLAY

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

ours=$(mean "$runs" env ZOP_DISPLAY=none "$zopkuv5" -e "")
py=$(mean "$runs" /usr/bin/python3 -c pass)
mark=$(awk -v t="$ours" 'BEGIN { print (t == "fail") ? "failed" : (t > 10) ? "OVER the 10 ms goal" : "within the 10 ms goal" }')
libs=$(ldd "$zopkuv5" | wc -l)
echo "== start-up, mean of $runs runs (load $(cut -d' ' -f1 /proc/loadavg))"
printf '%-18s %8s ms   %s\n' 'zopkuv5 -e ""' "$ours" "$mark"
printf '%-18s %8s ms   ratio %s\n' 'python3 -c pass' "$py" \
  "$(awk -v a="$ours" -v b="$py" 'BEGIN { if (a == "fail" || b == "fail" || b + 0 == 0) print "-"; else printf "%.2f", a / b }')"
printf '%-18s %8s\n' 'shared libraries' "$libs"

command -v Xvfb >/dev/null 2>&1 || { echo "(no Xvfb: the display figures are left out)"; exit 0; }
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
for ((i = 0; i < 100; i++)); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(head -n1 "$tmp/display")"
shown=$(DISPLAY=$display "$zopkuv5" -e 'print(zop.GetGlobal("SCREENSIZE"))' 2>&1)
[ "$shown" = 1024x768 ] || echo "with DISPLAY set, the screen size read $shown, not 1024x768"
with=$(mean "$runs" env DISPLAY="$display" "$zopkuv5" -e "")
wish_ms=$(command -v wish >/dev/null && mean "$runs" env DISPLAY="$display" wish "$here/exit.tcl" || echo fail)
echo "== with DISPLAY set (Xvfb $display), mean of $runs runs"
printf '%-18s %8s ms   %s\n' 'zopkuv5 -e ""' "$with" \
  "$(awk -v a="$with" -v b="$ours" 'BEGIN { if (a == "fail" || b == "fail") print "failed"; else printf "%+.2f ms against headless: %s", a - b, (a - b <= 5) ? "within the 5 ms goal" : "OVER the 5 ms goal" }')"
printf '%-18s %8s ms   ratio %s\n' 'wish exit.tcl' "$wish_ms" \
  "$(awk -v a="$with" -v b="$wish_ms" 'BEGIN { if (a == "fail" || b == "fail" || b + 0 == 0) print "-"; else printf "%.2f", a / b }')"
