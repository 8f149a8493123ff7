// The binding in-process on the platform layer's test surface: callbacks fired by injected
// clicks, trampoline results and errors, elements without engine state, the idle function's
// errors and the loop state they leave, and the default error dialog.
#include <win32/kernel.h>
#include <win32/user.h>

#include <string>
#include <vector>

#include "binding_fixture.h"

namespace {

class BindingTest : public BindingFixture {
 protected:
  Zhandle* element(const char* name) { return ZopGetHandle(name); }

  // Gives a dialog and one of its controls native windows, the way mapping does.
  static HWND nativeDialog(Zhandle* dialog) {
    HWND w = CreateWindowExA(WS_EX_CONTROLPARENT, "ZOP1", "dialog", WS_OVERLAPPEDWINDOW, 0, 0,
                             200, 150, nullptr, nullptr, nullptr, nullptr);
    zopSetNativeHandle(dialog, w);
    zopwinWindowTableAdd(w, dialog);
    return w;
  }
  static HWND nativeControl(Zhandle* e, const char* cls, DWORD style, int id) {
    HWND parent = static_cast<HWND>(ZopGetDialog(e)->nativeHandle);
    HWND w = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 50,
                             20, parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                             nullptr, nullptr);
    zopSetNativeHandle(e, w);
    zopwinWindowTableAdd(w, e);
    return w;
  }
  // A dialog with a native window, shown and counted visible as showing it does.
  HWND showNative(const char* name) {
    HWND w = nativeDialog(element(name));
    ShowWindow(w, SW_SHOW);
    zopwinIncVisibleCount();
    return w;
  }
  static POINT centreOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(BindingTest, ClickCallsTheScriptFunctionWithTheHandle) {
  run("clicks = 0\n"
      "ok = zop.button{title = 'OK', action = function(self) clicks = clicks + 1 "
      "  seen = (self == ok) return zop.CLOSE end}\n"
      "dlg = zop.dialog{zop.vbox{ok}}\n"
      "zop.SetHandle('dlg', dlg) zop.SetHandle('ok', ok)");
  HWND dw = showNative("dlg");
  HWND bw = nativeControl(element("ok"), "BUTTON", BS_PUSHBUTTON, 100);
  POINT p = centreOf(bw);
  plat_test_script([p] { plat_test_click(p.x, p.y); });
  run("zop.MainLoop()");
  EXPECT_EQ(eval("clicks"), "1");
  EXPECT_EQ(eval("seen"), "true");
  EXPECT_FALSE(IsWindowVisible(dw));  // CLOSE hid the dialog that fired
}

// The trampolines are called here the way the toolkit calls them, to read the codes they answer.
TEST_F(BindingTest, CallbackResultsBecomeCodes) {
  run("b = zop.button{title = 'b'} zop.SetHandle('b', b)");
  Zcallback action = ZopGetFunction("button_action");
  ASSERT_NE(action, nullptr);
  struct Case {
    const char* body;
    int code;
  } cases[] = {
      {"", ZOP_DEFAULT},           {"return zop.CLOSE", ZOP_CLOSE}, {"return '-3'", -3},
      {"return true", 0},          {"return 2.7", 2},               {"return nil", ZOP_DEFAULT},
      {"error('bad')", ZOP_DEFAULT},
  };
  for (const Case& c : cases) {
    run(std::string("b.action = function(self) ") + c.body + " end");
    EXPECT_EQ(action(element("b")), c.code) << c.body;
  }
  EXPECT_EQ(eval("errors[1]"), "test:1: bad");  // no traceback
  // Without an error display the message is lost and the code is 0.
  run("zop._ERRORMESSAGE = nil");
  EXPECT_EQ(action(element("b")), 0);
  // A text callback runs as a chunk.
  run("b.action = 'return zop.CLOSE'");
  EXPECT_EQ(action(element("b")), ZOP_CLOSE);
  EXPECT_EQ(kuv_topindex(L), 0);
}

// A display that raises while it reports stays inside the callback's protected call: the
// callback answers 0 and a loop around it carries on.
TEST_F(BindingTest, FailingErrorDisplayStaysInsideTheCallback) {
  run("zop._ERRORMESSAGE = function(m) error('display failed') end\n"
      "d = zop.dialog{zop.vbox{zop.label{title = 'x'}}} zop.SetHandle('d', d)\n"
      "t = zop.timer{time = 10} zop.SetHandle('t', t)\n"
      "t.action_cb = function() n = (n or 0) + 1 if n == 1 then error('first') end "
      "  return zop.CLOSE end");
  EXPECT_EQ(ZopGetFunction("timer_action_cb")(element("t")), 0);
  showNative("d");
  const int restLevel = zopwinModalLevel();
  run("t.run = 'YES' zop.MainLoop() t.run = 'NO'");
  EXPECT_EQ(eval("n"), "2");
  EXPECT_EQ(zopwinInMainLoop(), 0);
  EXPECT_EQ(zopwinModalLevel(), restLevel);
}

TEST_F(BindingTest, TrampolinesPushTheirArguments) {
  run("l = zop.list{} zop.SetHandle('l', l)\n"
      "l.action = function(self, text, item, state) got = text .. ',' .. item .. ',' .. state end\n"
      "l.killfocus_cb = function(self, other) other_is = tostring(other) end\n"
      "c = zop.canvas{} zop.SetHandle('c', c)\n"
      "c.scroll_cb = function(self, op, x, y) scrolled = op .. ',' .. x .. ',' .. y end");
  auto list = zopwinCallbackAs<int (*)(Zhandle*, const char*, int, int)>(
      ZopGetFunction("list_action"));
  list(element("l"), "two", 2, 1);
  EXPECT_EQ(eval("got"), "two,2,1");
  zopwinCallbackAs<ZopwinIntCallback>(ZopGetFunction("list_killfocus_cb"))(element("l"), 0);
  EXPECT_EQ(eval("other_is"), "nil");
  zopwinCallbackAs<int (*)(Zhandle*, int, float, float)>(ZopGetFunction("canvas_scroll_cb"))(
      element("c"), 3, 0.5f, 0.25f);
  EXPECT_EQ(eval("scrolled"), "3,0.5,0.25");
}

TEST_F(BindingTest, ElementWithoutEngineStateGetsTheDefault) {
  Zhandle* led = ZopButton("OK", "button_action");  // as the loader makes it
  EXPECT_EQ(ZopGetFunction("button_action")(led), ZOP_DEFAULT);
  EXPECT_EQ(ZopGetFunction("timer_action_cb")(ZopTimer()), ZOP_DEFAULT);
  // A native constructor gives the state but no script object: nothing to call either.
  run("nb = zop.Button('x', 'button_action') zop.SetHandle('nb', nb)");
  EXPECT_EQ(ZopGetFunction("button_action")(element("nb")), ZOP_DEFAULT);
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(BindingTest, ItemActionGetsTheCheckState) {
  run("it = zop.item{title = 'i', action = function(self, state) got = state end}\n"
      "zop.SetHandle('it', it)");
  auto action = zopwinCallbackAs<ZopwinIntCallback>(ZopGetFunction("item_action"));
  EXPECT_EQ(action(element("it"), 1), ZOP_DEFAULT);
  EXPECT_EQ(eval("got"), "1");
  action(element("it"), 0);
  EXPECT_EQ(eval("got"), "0");
}

// The registry lets go of a destroyed element's object (children with their parent too); the
// script's own reference keeps it.
TEST_F(BindingTest, DestroyedElementsLeaveNoObjectBehind) {
  run("function bytes(make)\n"
      "  collectgarbage() local before = gcinfo()\n"
      "  for i = 1, 20000 do local e = make() zop.Destroy(e.handle) end\n"
      "  collectgarbage() return (gcinfo() - before) * 1024 / 20000\n"
      "end");
  EXPECT_LT(std::stod(eval("bytes(function() return zop.label{title = 'x'} end)")), 32.0);
  EXPECT_LT(std::stod(eval("bytes(function() return zop.vbox{zop.label{title = 'x'}} end)")), 32.0);
  run("kept = zop.label{title = 'kept'} h = kept.handle zop.SetHandle('kept', h)");
  zk_pushobject(L, ZopGetHandle("kept"));
  EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_TABLE);
  kuv_pop(L, 1);
  run("object = zop.zopGetTable(h) zop.Destroy(h) collectgarbage()");
  EXPECT_EQ(eval("rawget(object, 'handle') == h"), "true");  // kept by the script's reference
}

TEST_F(BindingTest, ElementsFromACoroutineKeepTheMainState) {
  run("co = coroutine.wrap(function() local t = zop.timer{} zop.SetHandle('t', t) "
      "t.action_cb = function() fired = true return zop.CLOSE end end)\n"
      "co()");
  EXPECT_EQ(zk_getstate(element("t")), L);
  EXPECT_EQ(ZopGetFunction("timer_action_cb")(element("t")), ZOP_CLOSE);
  EXPECT_EQ(eval("fired"), "true");
}

// An error of the unprotected idle function ends the loop and reaches the script call that ran
// it; the toolkit's loop state is back to rest.
TEST_F(BindingTest, IdleErrorReachesTheLoopCallAndLeavesTheLoopAtRest) {
  run("d = zop.dialog{zop.vbox{zop.label{title = 'x'}}} zop.SetHandle('d', d)\n"
      "zop.SetIdle(function() calls = (calls or 0) + 1 if calls == 2 then error('idle failed') end end)");
  HWND dw = showNative("d");
  const int restLevel = zopwinModalLevel();
  run("ok, message = pcall(zop.MainLoop)");
  EXPECT_EQ(eval("ok"), "false");
  EXPECT_EQ(eval("message"), "test:2: idle failed");
  EXPECT_EQ(eval("calls"), "2");
  EXPECT_EQ(zopwinInMainLoop(), 0);
  EXPECT_EQ(zopwinModalLevel(), restLevel);
  EXPECT_FALSE(zk_haspendingerror(L, 0));
  // CLOSE from the idle function ends the loop too; nil stops the calls.
  run("zop.SetIdle(function() idled = true return zop.CLOSE end)");
  ShowWindow(dw, SW_SHOW);
  run("zop.MainLoop()");
  EXPECT_EQ(eval("idled"), "true");
  run("zop.SetIdle(nil)");
  EXPECT_EQ(ZopGetFunction("zop-idle"), nullptr);
}

// The default display builds its dialog with the table constructors it finds in zop at call
// time, so a spy on zop.dialog sees what it shows.
TEST_F(BindingTest, DefaultErrorDialogShowsTheMessage) {
  run("zop._ERRORMESSAGE = default_display\n"
      "local real = zop.dialog\n"
      "zop.dialog = function(t) local d = real(t) shown = d return d end\n"
      "b = zop.button{title = 'b'} zop.SetHandle('b', b)\n"
      "b.action = function() error('it broke') end");
  // The dialog is modal: Return answers it through its default button.
  plat_test_script([] { plat_test_key(VK_RETURN); });
  EXPECT_EQ(ZopGetFunction("button_action")(element("b")), ZOP_DEFAULT);
  EXPECT_EQ(plat_test_pending_actions(), 0u);
  EXPECT_EQ(eval("shown.visible"), "NO");  // Ok closed the popup
  EXPECT_EQ(eval("shown.title"), "Error Message");
  EXPECT_EQ(eval("shown.resize"), "NO");
  EXPECT_EQ(eval("zop.GetNextChild(zop.GetNextChild(shown)).value"), "test:5: it broke");
  EXPECT_EQ(eval("zop.GetName(shown.defaultesc) == zop.GetName(shown.startfocus)"), "true");
  EXPECT_EQ(eval("shown.defaultenter.title"), "Ok");
}

// The predefined dialogs reach the toolkit through the binding and answer from the keyboard.
TEST_F(BindingTest, AlarmAndListDialogAnswerThroughTheBinding) {
  plat_test_script([] { plat_test_key(VK_RETURN); });
  EXPECT_EQ(eval("zop.Alarm('title', 'message', 'one', 'two', 'three')"), "1");
  plat_test_script([] { plat_test_key(VK_ESCAPE); });
  EXPECT_EQ(eval("zop.Alarm('title', 'message', 'one', 'two', 'three')"), "3");
  // A size larger than the tables is clamped to them; Escape cancels.
  plat_test_script([] { plat_test_key(VK_ESCAPE); });
  EXPECT_EQ(eval("zop.ListDialog(1, 'pick', 9, {'x', 'y'}, 1, 1, 2, {0, 0})"), "-1");
  EXPECT_EQ(plat_test_pending_actions(), 0u);
  // A single choice reads no marks: an empty marks table still shows the list.
  plat_test_script([] { plat_test_key(VK_DOWN); plat_test_key(VK_RETURN); });
  EXPECT_EQ(eval("zop.ListDialog(1, 'pick', 2, {'x', 'y'}, 1, 1, 2, {})"), "1");
  EXPECT_EQ(plat_test_pending_actions(), 0u);
}

// zop.Scanf shows the data-entry dialog with each field formatted by its own conversion and
// reads the edited texts back by kind.
TEST_F(BindingTest, ScanfFillsTheFieldsAndReadsThemBack) {
  std::string shown;
  plat_test_script([&shown] {
    HWND field = GetFocus();
    char text[64] = "";
    GetWindowTextA(field, text, sizeof text);
    shown = text;
    SetWindowTextA(field, "0x10");
    plat_test_key(VK_RETURN);
  });
  run("a, b, c = zop.Scanf('Title\\nHex%5.5%x\\nName%10.10%s\\nReal%8.8%5.2f\\n', 255, 'hi', "
      "3.14159)");
  EXPECT_EQ(shown, "ff");
  EXPECT_EQ(eval("a"), "16");
  EXPECT_EQ(eval("b"), "hi");
  EXPECT_EQ(eval("math.abs(c - 3.14) < 1e-6"), "true");
  plat_test_script([] { plat_test_key(VK_ESCAPE); });
  EXPECT_EQ(eval("table.getn({zop.Scanf('T\\nA%5.5%d\\n', 1)})"), "0");
  EXPECT_EQ(plat_test_pending_actions(), 0u);
}

TEST_F(BindingTest, ScanfShowsNothingForABadFormat) {
  const char* formats[] = {"'no newline'", "'title only\\n'", "'T\\nA%5.5%s%s%d\\n'",
                           "'T\\nA%5.5%n%d\\n'", "'T\\nA%5.5%*d\\n'", "'T\\nA%0.5%d\\n'",
                           "'T\\nA%99999.5%d\\n'", "'T\\nA%5.5%q\\n'"};
  for (const char* format : formats)
    EXPECT_EQ(eval(std::string("table.getn({zop.Scanf(") + format + ", 1, 2)})"), "0") << format;
  // No dialog came up: a shown one would have waited with nothing scripted.
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(eval("(function() local ok, m = pcall(zop.Scanf, {}) return m end)()"), "ZopScanf: incorrect arguments to function");
}

}  // namespace
