// The controls' bindings in-process on the test surface: constructors in zop, table
// constructors, and script callbacks reached through the controls' trampolines.
#include <win32/user.h>

#include <string>

#include "../zopkuv5/binding_fixture.h"
#include "kuvcontrols5.h"
#include "zopcontrols.h"

namespace {

class ControlsBinding : public BindingFixture {
 protected:
  void openMore(bool beforeBinding) override {
    if (beforeBinding)
      ASSERT_EQ(ZopControlsOpen(), 0);
    else
      ASSERT_EQ(zk_controlsopen(L), 0);
  }
  void TearDown() override {
    ZopControlsClose();
    BindingFixture::TearDown();
  }
};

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
