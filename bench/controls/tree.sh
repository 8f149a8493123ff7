#!/usr/bin/env bash
# Runs the tree benchmark (10 000 nodes: build, names, 100 repaints, 1000 x "NEXT", deleting all
# children) on the test surface, then the same phases with Tk's ttk::treeview under xvfb-run
# wish when both are installed (tools/setup.sh installs them). Usage:
#   bench/controls/tree.sh [ROW] [NODES]   (BENCH=path selects the binary; default build/bench/tree_bench)
set -u
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../../build/bench/tree_bench}
[ -x "$bench" ] || { echo "no benchmark at $bench (build first, or set BENCH)" >&2; exit 2; }
row=${1:-all}
nodes=${2:-10000}
echo "== tree (test surface)"
timeout 120 "$bench" "$row" "$nodes"
if command -v wish >/dev/null && command -v xvfb-run >/dev/null; then
  echo "== ttk::treeview (xvfb-run wish)"
  timeout 120 xvfb-run -a wish "$here/tree_peer.tcl" "$row" "$nodes"
else
  echo "(no wish or xvfb-run: the peer is skipped)"
fi
