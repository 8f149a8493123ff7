#!/usr/bin/env bash
# Runs the matrix benchmark on the headless surface, then the ttk::treeview peer under Xvfb when
# wish and xvfb-run are there. Usage: bench/controls/matrix.sh [RUNS]
# (BENCH=path selects the binary; default build/bench/matrix_bench)
set -u
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../../build/bench/matrix_bench}
[ -x "$bench" ] || { echo "no benchmark at $bench (build first, or set BENCH)" >&2; exit 2; }
timeout 300 "$bench" "$@"
if command -v wish >/dev/null && command -v xvfb-run >/dev/null; then
  timeout 300 xvfb-run -a wish "$here/treeview_peer.tcl" "$@"
fi
