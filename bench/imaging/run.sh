#!/usr/bin/env bash
# Runs the imaging benchmark (bench.py) against a build: BUILD_DIR defaults to build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target qzbench qzpeer zopkuv5 >/dev/null
exec /usr/bin/python3 "$here/bench.py" "$build"
