#!/usr/bin/env bash
# Runs the input-mask benchmark against a build (default build): keys typed into masked text
# fields on the test surface at text lengths 40, 400 and 4000, then the pattern engine's
# compile and match times against Python's re and Tcl's regexp.
#   bench/masks/run.sh [BUILD_DIR] [LENGTH...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
shift || true
command -v tclsh >/dev/null || { echo "tclsh is not installed (tools/setup.sh installs it)" >&2; exit 2; }
cmake --build "$build" --target maskbench >/dev/null
echo "== keys typed into a masked text field (microseconds per key, median of runs)"
timeout 600 "$build/bench/maskbench" keys "$@"
echo
echo "== the pattern engine against Python's re and Tcl's regexp (microseconds per call)"
exec timeout 600 /usr/bin/python3 "$here/engines.py" "$build"
