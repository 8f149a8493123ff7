// Builds one control of the input's choosing in a dialog, gives every callback of its class a
// script function, and drives it with the input's actions (repaint, focus, keys, clicks, the
// wheel, attributes). Each callback takes the next byte of its plan and may destroy the
// control or the dialog, reshape the control, re-enter it (repaint, focus, redraw), or answer
// IGNORE, DEFAULT or CLOSE. The engine state is small: the base, table, string and math
// libraries with the toolkit and the controls' bindings.
#include <win32/testing.h>
#include <win32/user.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "kuvlib.h"
#include "win/zopwin.h"
#include "zk.h"
#include "zop.h"
#include "zopattrib.h"
#include "zopcontrols.h"
#include "zophandle.h"
#include "zopregistry.h"

namespace {

// Splits the input into a control kind, a plan for the callbacks and a list of actions. A
// generated script builds the control in a dialog and binds one shared function, act, to all the
// callbacks listed for its kind; the native loop then sends actions to the control's window and
// pumps messages, which lets callbacks run. Each callback takes its behaviour from the plan, and
// once one has destroyed the control or the dialog, the script's dead flag turns later ones into
// no-ops. The native side checks separately that the control is alive before each action.
struct Kind {
  const char* make;
  const char* callbacks;  // space-separated script fields
};

// Each make text must leave the control in the global e and end with a newline, since more script
// is appended directly after it. The callback names are split at single spaces, so a double space
// would produce an empty field name and a setup script that does not compile.
const Kind kKinds[] = {
    {"e = zop.matrix{numlin = 12, numcol = 6, numlin_visible = 4, numcol_visible = 3}\n"
     "e['1:1'] = 'one' e['0:1'] = 'title' e['2:0'] = 'line'\n",
     "action click_cb drop_cb dropcheck_cb draw_cb dropselect_cb edition_cb enteritem_cb "
     "leaveitem_cb mousemove_cb scroll_cb fgcolor_cb bgcolor_cb getfocus_cb killfocus_cb"},
    {"e = zop.matrix{numlin = 5, numcol = 4, numlin_visible = 3, numcol_visible = 3}\n",
     "value_cb value_edit_cb action edition_cb enteritem_cb leaveitem_cb draw_cb bgcolor_cb"},
    {"e = zop.text{value = 'abc'}\n", "action getfocus_cb killfocus_cb"},
    {"e = zop.tree{}\n", "selection_cb getfocus_cb killfocus_cb branchopen_cb executeleaf_cb"},
    {"e = zop.list{'a', 'b', 'c'; value = 1}\n", "action getfocus_cb killfocus_cb"},
    {"e = zop.list{'a', 'b', 'c'; dropdown = 'YES'}\n", "action getfocus_cb killfocus_cb"},
    {"e = zop.button{title = 'press'}\n", "action getfocus_cb killfocus_cb"},
    {"e = zop.toggle{title = 'flip'}\n", "action getfocus_cb killfocus_cb"},
    {"e = zop.canvas{rastersize = '60x60'}\n",
     "action button_cb motion_cb keypress_cb wheel_cb resize_cb getfocus_cb killfocus_cb"},
    {"e = zop.val{'HORIZONTAL'}\n", "mousemove_cb button_press_cb button_release_cb"},
    {"e = zop.dial{'HORIZONTAL'}\n", "mousemove_cb button_press_cb button_release_cb"},
};

// What every callback does: the plan's next byte picks it.
constexpr char kScript[] = R"(
dead = false
zop._ERRORMESSAGE = function() end
local at = 0
local reshapes = {
  {'NUMLIN', '3'}, {'NUMCOL', '1'}, {'NUMLIN', '0'}, {'SIZE', '40x20'}, {'VALUE', '2'},
  {'ADDLIN', '1'}, {'DELCOL', '1'}, {'ACTIVE', 'NO'}, {'VISIBLE', 'NO'}, {'RASTERSIZE', '10x90'},
}
local function nextbyte()
  at = at + 1
  return string.byte(plan, at) or 0
end
function act(self, ...)
  if dead then return end
  local b = nextbyte()
  local k = math.mod(b, 11)
  if k == 1 then dead = true zop.Destroy(e.handle)
  elseif k == 2 then dead = true zop.Destroy(d.handle)
  elseif k == 3 or k == 4 then
    local r = reshapes[math.mod(nextbyte(), table.getn(reshapes)) + 1]
    zop.SetAttribute(e.handle, r[1], r[2])
  elseif k == 5 then zop.SetAttribute(e.handle, 'REDRAW', 'ALL')
  elseif k == 6 then zop.SetFocus(e.handle)
  elseif k == 7 then zop.SetAttribute(d.handle, 'SIZE', '120x90')
  elseif k == 8 then return zop.IGNORE
  elseif k == 9 then return zop.CLOSE
  elseif k == 10 then return zop.DEFAULT end
end
)";

// The stack is cleared after each library so that nothing an opener leaves behind piles up. The
// caller closes the returned state, which is null when none could be made.
kuv_State* openState() {
  kuv_State* L = kuv_openstate();
  if (!L) return nullptr;
  for (kuv_NativeFunc open : {kuvopen_base, kuvopen_table, kuvopen_string, kuvopen_math}) {
    open(L);
    kuv_settopindex(L, 0);
  }
  return L;
}

// Compiles and runs a chunk, returning false if either step fails. Any error message is dropped
// and the stack is empty afterwards in every case.
bool run(kuv_State* L, const std::string& code) {
  if (kuvL_loadchunkbuffer(L, code.data(), code.size(), "=fuzz")) {
    kuv_settopindex(L, 0);
    return false;
  }
  bool ok = kuv_callprotected(L, 0, 0, 0) == 0;
  kuv_settopindex(L, 0);
  return ok;
}

// A quoted script string of the bytes.
std::string quoted(const uint8_t* data, size_t size) {
  // Every byte becomes a decimal escape, so quotes, newlines and zero bytes need no special care.
  // The digits need no padding because a backslash or the closing quote always follows them: bytes
  // 1 and 50 give "\1\50".
  std::string s = "\"";
  for (size_t i = 0; i < size; ++i) s += "\\" + std::to_string(data[i]);
  return s + "\"";
}

// Performs one action on the control's native window, or nothing if it has none. The operation is
// taken modulo 9, while arg supplies the position, key, button or wheel direction.
void act(Zhandle* e, uint8_t op, uint8_t arg) {
  HWND w = static_cast<HWND>(e->nativeHandle);
  if (!w) return;
  RECT r{};
  GetClientRect(w, &r);
  // Folds arg into the client area, with 0 for an empty side to avoid a modulo by zero. In a 60x60
  // area, arg 200 gives x = 200 % 60 = 20 and y = 1400 % 60 = 20.
  const int x = r.right > 0 ? arg % r.right : 0, y = r.bottom > 0 ? (arg * 7) % r.bottom : 0;
  const POINT p = plat_test_client_to_screen(w, x, y);
  static const int kKeys[] = {VK_DOWN, VK_UP,   VK_LEFT,  VK_RIGHT, VK_RETURN, VK_ESCAPE,
                              VK_TAB,  VK_NEXT, VK_PRIOR, VK_HOME,  VK_END,    VK_DELETE,
                              VK_BACK, 'A',     '7',      VK_SPACE, VK_F2};
  switch (op % 9) {
    case 0: InvalidateRect(w, nullptr, TRUE); break;
    case 1: SetFocus(w); break;
    case 2: plat_test_key(kKeys[arg % (sizeof kKeys / sizeof kKeys[0])]); break;
    case 3: plat_test_click(p.x, p.y); break;
    case 4: plat_test_double_click(p.x, p.y); break;
    case 5: plat_test_wheel(arg & 1 ? 120 : -120, p.x, p.y); break;
    case 6: plat_test_mouse_move(p.x, p.y); break;
    case 7:
      // A short drag: press, move 9 right and 5 down, release. The release must name the same
      // button as the press, so both derive it from the low bit of arg.
      plat_test_mouse_down(arg & 1 ? 2 : 1, p.x, p.y);
      plat_test_mouse_move(p.x + 9, p.y + 5);
      plat_test_mouse_up(arg & 1 ? 2 : 1, p.x + 9, p.y + 5);
      break;
    case 8: SetFocus(nullptr); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 512) return 0;
  const Kind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
  // The plan length is capped by what is left after the two header bytes. With 10 bytes and
  // data[1] = 3, the plan has 3 bytes and the actions 5; with data[1] = 200, the plan takes all 8
  // and there are no actions.
  const size_t planSize = std::min<size_t>(data[1], size - 2);
  const uint8_t* plan = data + 2;
  const uint8_t* ops = plan + planSize;
  const size_t opCount = size - 2 - planSize;

  plat_test_reset();
  plat_test_set_failure_handler([](const std::string&) {});  // a wait with nothing scripted ends
  kuv_State* L = openState();
  if (!L) return 0;
  if (ZopOpen() == 0) {
    ZopControlsOpen();
    zk_open(L);
    zk_keyopen(L);
    zk_controlsopen(L);
    kuv_settopindex(L, 0);
    // The order matters: act must exist before it is bound, and e before the dialog that holds it.
    // The callbacks read plan as they run, and past its end they get 0, which matches no branch,
    // so an exhausted plan makes them do nothing.
    std::string setup = std::string(kScript) + "plan = " + quoted(plan, planSize) + "\n" +
                        kind.make + "d = zop.dialog{zop.vbox{e, zop.text{value = 'other'}}}\n";
    std::string names = kind.callbacks;
    for (size_t at = 0; at < names.size();) {
      size_t end = names.find(' ', at);
      if (end == std::string::npos) end = names.size();
      setup += "e." + names.substr(at, end - at) + " = act\n";
      at = end + 1;
    }
    // Registers the control under a name, which is how the native code below gets hold of the
    // element the script created.
    setup += "zop.SetHandle('fuzz_element', e.handle)\n";
    if (run(L, setup)) {
      Zhandle* e = ZopGetHandle("fuzz_element");
      run(L, "zop.ShowXY(d.handle, 10, 10)");
      plat_test_pump();
      // Each action uses two bytes, and a missing last argument counts as 0: with 5 bytes, i is 0,
      // 2 and 4, and the third action gets 0. The liveness test comes first each time because a
      // callback in the previous round may have destroyed the control.
      for (size_t i = 0; i + 1 < opCount + 1 && zopHandleIsAlive(e); i += 2) {
        act(e, ops[i], i + 1 < opCount ? ops[i + 1] : 0);
        plat_test_pump();
      }
    }
  }
  kuv_closestate(L);
  // Whatever the script left standing is destroyed root by root, also when the setup failed
  // halfway. The loop ends only when no root remains, so each ZopDestroy has to take its root off
  // the list.
  while (Zhandle* root = zopHandleAnyRoot()) {
    zopAttribSet(root, "NOT_WM_DESTROY", "YES");
    ZopDestroy(root);
  }
  ZopControlsClose();
  ZopClose();
  while (zopDialogListPop()) {
  }
  plat_test_reset();
  return 0;
}
