#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build) with any extra CMake arguments given.
# A Release build with GCC makes the engine profile-guided: a build in BUILD_DIR/profile records
# a profile by running the benchmark and engine test programs (tools/profile_train.sh), and the
# engine is then built from it. It is recorded again only when the engine's sources or the
# programs change. ZK_PGO=0 (or a sanitizer or fuzz build) gives a plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
launcher=()
# A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

pgo=${ZK_PGO:-1}
for arg in "$@"; do
  case $arg in -DZK_SANITIZE=ON | -DZK_FUZZ=ON | -DCMAKE_BUILD_TYPE=*) pgo=0 ;; esac
done
cxx=${CXX:-c++}
"$cxx" --version 2>/dev/null | grep -q 'Free Software Foundation' || pgo=0

if [ "$pgo" = 1 ]; then
  # The profile's key: the compiler, the engine's sources and the training programs.
  key=$({ "$cxx" --version | head -1; cat engine/*.cpp engine/*.h engine/tools/*.cpp engine/CMakeLists.txt \
    tools/profile_train.sh bench/*.kuv bench/lib/*.kuv tests/engine/*.kuv; } | sha1sum | cut -d' ' -f1)
  stamp=$dir/engine-profile.stamp
  if [ "$(cat "$stamp" 2>/dev/null)" != "$key" ]; then
    train=$dir/profile
    cmake -S . -B "$train" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_TESTS=OFF -DZK_PROFILE=generate \
      "${launcher[@]}" >/dev/null
    cmake --build "$train" -j "$(nproc)" --target kuvrun >/dev/null
    find "$train" -name '*.gcda' -delete
    bash tools/profile_train.sh "$(cd "$train" && pwd)/bin/kuvrun"
    # Each object's profile goes beside the same object of the main build.
    profiles=$(cd "$train" && find engine -name '*.gcda')
    [ -n "$profiles" ] || { echo "build: the training runs recorded no profile" >&2; exit 1; }
    for f in $profiles; do
      mkdir -p "$dir/$(dirname "$f")"
      cp "$train/$f" "$dir/$f"
    done
    echo "$key" >"$stamp"
  fi
  set -- -DZK_PROFILE=use "$@"
else
  set -- -DZK_PROFILE= "$@"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
