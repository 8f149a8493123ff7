#!/usr/bin/env bash
# Sets up, builds and runs the interpreter: tools/run.sh script.kuv [args]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" >/dev/null
if [ -x "$root/build/bin/zopkuv5" ]; then
  exec "$root/build/bin/zopkuv5" "$@"
fi
exec "$root/build/bin/kuvrun" "$@"
