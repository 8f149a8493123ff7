// The controls' bindings in-process on the test surface: constructors in zop, table
// constructors, and script callbacks reached through the controls' trampolines.
#include <win32/user.h>

#include <string>

#include "controls_binding_fixture.h"

namespace {

TEST_F(ControlsBinding, ConstructorsLiveInZop) {
  EXPECT_EQ(eval("type(zop.Gauge)"), "function");
  EXPECT_EQ(eval("type(rawget(zop, 'gauge'))"), "function");
  EXPECT_EQ(eval("rawget(_G, 'Gauge')"), "nil");
  EXPECT_EQ(eval("rawget(_G, 'gauge')"), "nil");
  EXPECT_EQ(eval("zop.GetType(zop.Gauge())"), "gauge");
  EXPECT_EQ(eval("type(maskSet)"), "function");
}

TEST_F(ControlsBinding, KeysReachTheScriptThroughTheGaugesTrampoline) {
  run("keys = {}\n"
      "g = zop.gauge{}\n"
      "g.k_any = function(self, c) table.insert(keys, c) return zop.DEFAULT end\n"
      "d = zop.dialog{g}\n"
      "zop.SetHandle(\"thegauge\", g.handle) zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(g.handle, 'K_ANY')"), "gauge_k_any");
  Zhandle* gauge = ZopGetHandle("thegauge");
  ASSERT_NE(gauge, nullptr);
  plat_test_pump();
  SetFocus(static_cast<HWND>(gauge->nativeHandle));
  plat_test_key('A');
  plat_test_pump();
  EXPECT_EQ(eval("keys[1]"), "97");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(ControlsBinding, ResultsOfScriptCallbacks) {
  run("g = zop.gauge{}\n"
      "d = zop.dialog{g}\n"
      "zop.SetHandle(\"thegauge\", g.handle) zop.ShowXY(d.handle, 10, 10)\n");
  Zhandle* gauge = ZopGetHandle("thegauge");
  ASSERT_NE(gauge, nullptr);
  typedef int (*KeyCb)(Zhandle*, int);
  auto call = reinterpret_cast<KeyCb>(reinterpret_cast<void (*)()>(ZopGetFunction("gauge_k_any")));
  ASSERT_NE(call, nullptr);
  struct {
    const char* body;
    int result;
  } cases[] = {{"", ZOP_DEFAULT}, {"return zop.CLOSE", ZOP_CLOSE}, {"return 2.7", 2}};
  for (const auto& c : cases) {
    run(std::string("g.k_any = function(self, c) ") + c.body + " end");
    EXPECT_EQ(call(gauge, 65), c.result) << c.body;
  }
  EXPECT_EQ(kuv_topindex(L), 0);
}

}  // namespace

namespace {

TEST_F(ControlsBinding, ValReportsItsValueAsANumber) {
  run("seen = {}\n"
      "v = zop.val{'HORIZONTAL'}\n"
      "v.button_press_cb = function(self, x) table.insert(seen, x) end\n"
      "zop.SetHandle('theval', v.handle)\n"
      "d = zop.dialog{v}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  Zhandle* val = ZopGetHandle("theval");
  ASSERT_NE(val, nullptr);
  plat_test_pump();
  plat_test_click_client(static_cast<HWND>(val->nativeHandle), 62, 14);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "0.5");
  EXPECT_EQ(eval("(pcall(zop.Val))"), "false");  // the type text is required
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, DialReportsItsAngleToTheScript) {
  run("seen = {}\n"
      "k = zop.dial{'HORIZONTAL'}\n"
      "k.unit = 'DEGREES'\n"
      "k.button_press_cb = function(self, a) table.insert(seen, a) end\n"
      "k.button_release_cb = function(self, a) table.insert(seen, a) end\n"
      "zop.SetHandle('thedial', k.handle)\n"
      "d = zop.dialog{k}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(k.handle, 'BUTTON_PRESS_CB')"), "dial_button_press_cb");
  EXPECT_EQ(eval("zop.GetType(k.handle)"), "dial");
  Zhandle* dial = ZopGetHandle("thedial");
  ASSERT_NE(dial, nullptr);
  plat_test_pump();
  ZopSetAttribute(dial, "VALUE", "1");
  SetFocus(static_cast<HWND>(dial->nativeHandle));
  plat_test_key_down(VK_UP);
  plat_test_pump();
  plat_test_key_up(VK_UP);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "0");
  EXPECT_EQ(eval("string.format('%.4f', seen[2])"), "18.0001");  // 0.31416 x 57.296
  EXPECT_EQ(eval("(pcall(zop.Dial))"), "false");  // the type text is required
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, SpinboxStepsReachTheScript) {
  run("seen = {}\n"
      "t = zop.text{}\n"
      "s = zop.spinbox{t}\n"
      "s.spin_cb = function(self, step) table.insert(seen, step) table.insert(seen, self == s) end\n"
      "zop.SetHandle('thebox', s.handle)\n"
      "d = zop.dialog{s}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(s.handle, 'SPIN_CB')"), "spinbox_spin_cb");
  EXPECT_EQ(eval("zop.GetType(zop.spin{}.handle)"), "vbox");
  Zhandle* box = ZopGetHandle("thebox");
  ASSERT_NE(box, nullptr);
  Zhandle* spin = ZopGetNextChild(box, ZopGetFirstChild(box));
  ASSERT_NE(spin, nullptr);
  Zhandle* down = ZopGetNextChild(spin, ZopGetFirstChild(spin));
  plat_test_pump();
  plat_test_click_client(static_cast<HWND>(down->nativeHandle), 3, 3);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "-1");
  EXPECT_EQ(eval("tostring(seen[2])"), "true");
  EXPECT_EQ(eval("(pcall(zop.Spinbox, 42))"), "false");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, SboxWrapsAChildFromTheScript) {
  run("c = zop.canvas{rastersize = '100x40'}\n"
      "s = zop.sbox{c}\n"
      "s.direction = 'SOUTH'\n"
      "d = zop.dialog{s}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetType(s.handle)"), "sbox");
  EXPECT_EQ(eval("s.expand"), "NO");
  run("ok, message = pcall(zop.Sbox, 42)");
  EXPECT_EQ(eval("message"), "bad argument #1 to `?' (zop handle expected)");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace
