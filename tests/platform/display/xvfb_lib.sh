# The harness of the tests that run zopkuv5 on an X server of their own: an Xvfb started with
# -displayfd (so tests never share a display), bounded waits, and the helpers every such test
# uses. Sourced by tests/platform/display/xvfb_*_test.sh after they set `bin`; the test's own
# arguments after ZOPKUV5 may name a window manager to run the test under (`--wm openbox`).
#   start_xvfb: starts the server and exports DISPLAY (skips, status 77, when it cannot), then
#   the window manager named, if any.
#   start_wm NAME: starts a window manager on DISPLAY and waits until it manages the screen.
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/setup.sh installs it)"
done

wm=
if [ "${2:-}" = --wm ]; then
  wm=${3:-}
  case "$wm" in
    openbox) command -v openbox >/dev/null 2>&1 || skip "openbox is not installed (tools/setup.sh installs it)" ;;
    *) echo "unknown window manager: $wm"; exit 2 ;;
  esac
fi

tmp=$(mktemp -d)
xpid= ppid= wmpid=
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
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
  [ -z "$wm" ] || start_wm "$wm"
}

# A manager manages the screen once it names itself on the root window (_NET_SUPPORTING_WM_CHECK).
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_wm() {
  case "$1" in
    openbox)
      # Its own empty configuration folder, so no user's settings or autostart apply.
      mkdir -p "$tmp/wmhome"
      HOME="$tmp/wmhome" XDG_CONFIG_HOME="$tmp/wmhome" openbox --sm-disable >"$tmp/wm.log" 2>&1 &
      wmpid=$!
      ;;
  esac
  until_ok 10 wm_running || { cat "$tmp/wm.log"; fail "$1 did not start managing the screen"; }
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

# The screen holds what the layer drew: the grab of the window at X Y WIDTH HEIGHT (as
# `xdotool getwindowgeometry --shell` sets them) is its PNG dump ($tmp/dump.png, the program run
# with ZOP_DISPLAY_DUMP set to it).
same_picture() {
  sleep 0.3
  until_ok 5 test -s "$tmp/dump.png" || fail "no PNG dump of the window"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$tmp/grab.png" || fail "screen grab failed"
  local diff
  diff=$(compare -metric AE "$tmp/grab.png" "$tmp/dump.png" null: 2>&1)
  [ "$diff" = "0" ] || { cp "$tmp/grab.png" "$tmp/dump.png" /tmp/ 2>/dev/null; fail "$1: screen and dump differ in $diff pixels"; }
}

# The scripts' data folder, and a tab for the lines they expect.
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/data" && pwd)
tab=$'\t'

# need_xclient: `xclient` is the tests' own X client (xclient.cpp), built beside the program;
# skips without it.
need_xclient() {
  xclient=$(dirname "$bin")/zk_xclient
  [ -x "$xclient" ] || skip "zk_xclient was not built (it needs the X11 and Xfixes headers)"
}

# The id of the window titled exactly NAME, once it is there; false when it does not come.
window_named() {
  until_ok 10 bash -c "xdotool search --name '^$1\$' | grep -q ." || return 1
  xdotool search --name "^$1\$" | head -n1
}
