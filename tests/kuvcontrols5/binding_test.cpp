// The controls' bindings in-process on the test surface: constructors in zop, table
// constructors, and script callbacks reached through the controls' trampolines.
#include <gtest/gtest.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <string>
#include <vector>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "kuvlib.h"
#include "win/zopwin.h"
#include "zk.h"
#include "zopattrib.h"
#include "zopcontrols.h"
#include "zophandle.h"
#include "zopregistry.h"

namespace {

class ControlsBinding : public ::testing::Test {
 protected:
  kuv_State* L = nullptr;
  std::vector<std::string> failures;

  void SetUp() override {
    plat_test_reset();
    plat_test_set_failure_handler([this](const std::string& d) { failures.push_back(d); });
    L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    for (kuv_NativeFunc open : {kuvopen_base, kuvopen_table, kuvopen_io, kuvopen_string,
                                kuvopen_math, kuvopen_debug, kuvopen_loadlib}) {
      open(L);
      kuv_settopindex(L, 0);
    }
    ASSERT_EQ(ZopOpen(), 0);
    ASSERT_EQ(ZopControlsOpen(), 0);
    zk_open(L);
    zk_keyopen(L);
    ASSERT_EQ(zk_controlsopen(L), 0);
    ASSERT_EQ(kuv_topindex(L), 0);
    run("errors = {} zop._ERRORMESSAGE = function(m) table.insert(errors, m) end");
  }
  void TearDown() override {
    kuv_closestate(L);
    while (Zhandle* e = zopHandleAnyRoot()) {
      zopAttribSet(e, "NOT_WM_DESTROY", "YES");
      ZopDestroy(e);
    }
    ZopControlsClose();
    ZopClose();
    while (zopDialogListPop()) {
    }
    plat_test_reset();
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
  void run(const std::string& code) {
    ASSERT_EQ(kuvL_loadchunkbuffer(L, code.data(), code.size(), "=test"), 0) << kuv_tostring(L, -1);
    ASSERT_EQ(kuv_callprotected(L, 0, 0, 0), 0) << kuv_tostring(L, -1);
  }
  std::string eval(const std::string& expression) {
    std::string code = "return tostring(" + expression + ")";
    EXPECT_EQ(kuvL_loadchunkbuffer(L, code.data(), code.size(), "=test"), 0);
    EXPECT_EQ(kuv_callprotected(L, 0, 1, 0), 0) << kuv_tostring(L, -1);
    std::string value = kuv_tostring(L, -1) ? kuv_tostring(L, -1) : "?";
    kuv_pop(L, 1);
    return value;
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
