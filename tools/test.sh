#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. BUILD_DIR and extra CMake arguments as build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$@"
cd "$root/${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
