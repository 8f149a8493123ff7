#!/usr/bin/env bash
# Runs the matrix benchmark on the headless surface. Usage: bench/controls/run.sh [RUNS]
# (BENCH=path selects the binary; default build/bench/matrix_bench)
set -u
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../../build/bench/matrix_bench}
[ -x "$bench" ] || { echo "no benchmark at $bench (build first, or set BENCH)" >&2; exit 2; }
timeout 300 "$bench" "$@"
