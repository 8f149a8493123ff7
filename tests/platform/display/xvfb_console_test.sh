#!/usr/bin/env bash
# A program run from a shell with a display: a script error shows the error dialog and writes
# its text once on standard error (a file here), never on a pipe; headless it is written once,
# by the dialog's own report. SDL's video waits for the first window: before it the screen's
# size and work area (also one a window manager sets) come from Xlib with SDL's own numbers,
# and when SDL then fails to start, one line says so and the run goes on headless.
#   xvfb_console_test.sh ZOPKUV5
set -u
bin=$1

. "$(dirname "$0")/xvfb_lib.sh"
start_xvfb

script='error("boom at the start")'
"$bin" -e "$script" >"$tmp/out" 2>"$tmp/err" &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Error Message$" | grep -q .' || fail "no error dialog on the screen"
until_ok 5 grep -q "boom at the start" "$tmp/err" || fail "the error is not on standard error"
[ "$(grep -c 'boom at the start' "$tmp/err")" = 1 ] || fail "the error is on standard error more than once"
grep -q "^stack traceback:" "$tmp/err" || fail "the traceback the dialog shows is not on standard error"
kill "$ppid"; wait "$ppid" 2>/dev/null; ppid=

# Standard error a pipe: the dialog alone.
"$bin" -e "$script" 2> >(cat >"$tmp/piped") >/dev/null &
ppid=$!
until_ok 10 bash -c 'xdotool search --name "^Error Message$" | grep -q .' || fail "no error dialog with a pipe"
sleep 0.3
kill "$ppid"; wait "$ppid" 2>/dev/null; ppid=
sleep 0.2
grep -q "boom" "$tmp/piped" && fail "the error went down a pipe"

# Headless: once, from the dialog's report.
ZOP_DISPLAY=none timeout 20 "$bin" -e "$script" >"$tmp/out" 2>"$tmp/err"
[ "$(grep -c 'boom at the start' "$tmp/err")" = 1 ] || fail "headless, the error is not on standard error exactly once"

# The screen's size with nothing shown: SDL is not loaded, and the work area is what SDL
# itself reports (asked through python3's ctypes), with and without _NET_WORKAREA.
sdl_says() {
  /usr/bin/python3 - <<'PY' 2>/dev/null
import ctypes
sdl = ctypes.CDLL("libSDL2-2.0.so.0")
class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]
r = Rect()
if sdl.SDL_InitSubSystem(0x20) == 0 and sdl.SDL_GetDisplayUsableBounds(0, ctypes.byref(r)) == 0:
    print("%dx%d" % (r.w, r.h))
PY
}
probe='local m = io.open("/proc/self/maps"):read("*a")
print(zop.GetGlobal("SCREENSIZE"), string.find(m, "libSDL2") and "sdl" or "no sdl")'
for area in none 0,24,1024,700; do
  if [ "$area" = none ]; then want=1024x768; else
    command -v xprop >/dev/null || continue
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$area"
    want=1024x700
  fi
  ref=$(sdl_says)
  [ -z "$ref" ] || [ "$ref" = "$want" ] || fail "SDL reports the work area $ref, the test expects $want"
  got=$(timeout 20 "$bin" -e "$probe" 2>"$tmp/err")
  [ "$got" = "${want}${tab}no sdl" ] || fail "with nothing shown (work area $area): '$got', expected '${want}${tab}no sdl'"
done
command -v xprop >/dev/null && xprop -root -remove _NET_WORKAREA
shown='local d = zop.dialog{zop.label{title = "late"}; title = "Late start"}
d:show()
zop.LoopStep()
local m = io.open("/proc/self/maps"):read("*a")
print(string.find(m, "libSDL2") and "sdl" or "no sdl")
os.exit(0)'
got=$(timeout 20 "$bin" -e "$shown" 2>"$tmp/err")
[ "$got" = "sdl" ] || fail "a shown dialog did not start SDL's video: '$got'"

# SDL that does not start at the first window (a library without its functions): one line,
# then the dialog's headless report.
if command -v cc >/dev/null; then
  mkdir -p "$tmp/lib"
  echo 'int zk_nothing;' | cc -shared -fPIC -x c -o "$tmp/lib/libSDL2-2.0.so.0" - || fail "cannot build the stand-in SDL"
  LD_LIBRARY_PATH="$tmp/lib" timeout 20 "$bin" -e 'zop.Message("Late", "no screen after all")' >"$tmp/out" 2>"$tmp/err"
  [ "$(grep -c '^display: cannot open the screen' "$tmp/err")" = 1 ] || fail "no single line about SDL not starting"
  grep -q "no screen after all" "$tmp/err" || fail "no headless report of the message after SDL did not start"
fi
echo "console test passed"
