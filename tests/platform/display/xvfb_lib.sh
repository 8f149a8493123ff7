# The harness of the tests that run zopkuv5 on an X server of their own: an Xvfb started with
# -displayfd (so tests never share a display), bounded waits, and the helpers every such test
# uses. Sourced by tests/platform/display/xvfb_*_test.sh after they set `bin`.
#   start_xvfb: starts the server and exports DISPLAY (skips, status 77, when it cannot).
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/setup.sh installs it)"
done

tmp=$(mktemp -d)
xpid= ppid=
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$tmp/out" 2>/dev/null
  echo "--- program errors"; cat "$tmp/err" 2>/dev/null
  exit 1
}

# until SECONDS COMMAND...: retries COMMAND every 0.1 s; false when time runs out.
until_ok() {
  local tries=$(( $1 * 10 )); shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
  xpid=$!
  until_ok 10 test -s "$tmp/display" || skip "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$tmp/display")"
  unset WAYLAND_DISPLAY ZOP_DISPLAY
}

said() { grep -qxF "$1" "$tmp/out"; }
# The program started last ends by itself after `what`.
ended() {
  until_ok 10 bash -c "! kill -0 $ppid" || fail "the program did not end after $1"
  wait "$ppid"
  status=$?
  ppid=
}
expect() { until_ok 10 said "$1" || fail "the program did not say: $1"; }

click() { xdotool mousemove "$1" "$2" click 1; }
# The id of the window titled exactly NAME, once it is there; false when it does not come.
window_named() {
  until_ok 10 bash -c "xdotool search --name '^$1\$' | grep -q ." || return 1
  xdotool search --name "^$1\$" | head -n1
}
