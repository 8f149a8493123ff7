#!/usr/bin/env bash
# Sets up, builds and runs the interpreter: tools/run.sh script.kuv [args]. BUILD_DIR as build.sh.
# Only the program is built; the build's progress and the compiler's errors go to standard error,
# and a build with nothing to do says nothing. Once built, build/bin/zopkuv5 runs on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/${BUILD_DIR:-build}
bash "$root/tools/setup.sh"
# A build folder configured before (with any generator) is kept; the build reconfigures itself
# when the CMake files change.
if [ ! -f "$dir/CMakeCache.txt" ]; then
  echo "run.sh: configuring the build in $dir (the first build takes a minute or two)" >&2
  if ! log=$(cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release 2>&1); then
    printf '%s\n' "$log" >&2
    echo "run.sh: configuring the build failed (messages above)" >&2
    exit 1
  fi
fi
# The build tool's own lines of a build with nothing to do are dropped (ninja's and make's); on
# a terminal the progress lines overwrite each other.
tty=0
[ -t 2 ] && tty=1
if ! cmake --build "$dir" --target zopkuv5 -j "$(nproc)" 2>&1 |
     awk -v tty="$tty" '
       /^\[[0-9]+\/[0-9]+\] Re-checking globbed directories/ || /^ninja: no work to do/ { next }
       /^\[ *[0-9]+%\] Built target / || /^Consolidate compiler generated dependencies/ { next }
       /^\[[0-9]+\/[0-9]+\] / || /^\[ *[0-9]+%\] / { if (tty) { printf "\r\033[K%s", substr($0, 1, 100); shown = 1 } else print; fflush(); next }
       { if (shown) { printf "\n"; shown = 0 } print; fflush() }
       END { if (shown) printf "\r\033[K" }' >&2; then
  echo "run.sh: the build failed (the compiler's messages are above)" >&2
  exit 1
fi
exec "$dir/bin/zopkuv5" "$@"
