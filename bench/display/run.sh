#!/usr/bin/env bash
# Times the display back end's present on a fresh Xvfb (1024 x 768 x 24): a full window redraw
# and a one-button repaint. Usage: bench/display/run.sh [RUNS]  (BENCH=path selects the binary;
# default build/bench/display_present_bench)
set -u
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../../build/bench/display_present_bench}
[ -x "$bench" ] || { echo "no benchmark at $bench (build first, or set BENCH)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (tools/setup.sh installs it)" >&2; exit 2; }
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 2; }
DISPLAY=":$(head -n1 "$tmp/display")" timeout 120 "$bench" "$@"
