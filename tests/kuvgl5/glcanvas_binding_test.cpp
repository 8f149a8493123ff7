// The GL canvas binding: zop.glcanvas and its callbacks, the context functions and their
// argument checks, and a native library drawing into a canvas that then shows it.
#include <gtest/gtest.h>
#include <win32/testing.h>
#include <win32/testing_gl.h>
#include <win32/user.h>

#include <string>
#include <vector>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "win/zopgl.h"
#include "win/zopwin.h"
#include "zk.h"
#include "zk_glcanvas.h"
#include "zopattrib.h"
#include "zophandle.h"
#include "zopregistry.h"

namespace {

class GlBindingTest : public ::testing::Test {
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
    ZopGLCanvasOpen();
    zk_open(L);
    zk_keyopen(L);
    zk_glcanvasopen(L);
    ASSERT_EQ(kuv_topindex(L), 0);
    run("errors = {} zop._ERRORMESSAGE = function(m) table.insert(errors, m) end");
  }
  void TearDown() override {
    kuv_closestate(L);
    while (Zhandle* e = zopHandleAnyRoot()) {
      zopAttribSet(e, "NOT_WM_DESTROY", "YES");
      ZopDestroy(e);
    }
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

TEST_F(GlBindingTest, TableConstructorMakesAGlCanvasWhoseRedrawCallsTheAction) {
  run("c = zop.glcanvas{rastersize = '40x30', border = 'NO'} d = zop.dialog{c}\n"
      "calls = {} c.action = function(self, x, y) table.insert(calls, {self == c, x, y}) end\n"
      "d:show()");
  EXPECT_EQ(eval("zop.GetType(c.handle)"), "glcanvas");
  EXPECT_EQ(eval("zop.GetAttribute(c.handle, 'ACTION')"), "glcanvas_action");
  EXPECT_NE(ZopGetFunction("glcanvas_scroll_cb"), nullptr);
  Zhandle* canvas = nullptr;
  for (Zhandle* e = zopHandleAnyRoot(); e; e = nullptr) canvas = e->firstChild;
  ASSERT_NE(canvas, nullptr);
  HWND w = static_cast<HWND>(canvas->nativeHandle);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(eval("table.getn(calls) > 0 and calls[1][1]"), "true");
  EXPECT_EQ(eval("calls[1][2] .. ' ' .. calls[1][3]"), "0 0");
}

TEST_F(GlBindingTest, ContextFunctionsCheckTheirHandle) {
  for (const char* f : {"GLMakeCurrent", "GLSwapBuffers", "GLPalette"}) {
    std::string call = std::string("(function() local ok, m = pcall(zop.") + f +
                       ", 5) return m end)()";
    EXPECT_NE(eval(call).find("zop handle expected"), std::string::npos) << f;
  }
  // Too few numbers count as zeros, and huge or NaN ones do no harm.
  run("c = zop.GLCanvas() zop.GLPalette(c) zop.GLPalette(c, 1e300, 0/0, -1e300, 2)");
}

TEST_F(GlBindingTest, ANativeLibraryDrawsAndTheCanvasShowsIt) {
  std::string why;
  if (!plat_test_gl_available(&why)) GTEST_SKIP() << "no OpenGL context here: " << why;
  run(std::string("draw = assert(loadlib('") + GLTEST_NATIVE + "', 'gltest_draw'))");
  run("c = zop.glcanvas{rastersize = '40x40', border = 'NO', buffer = 'DOUBLE'}\n"
      "d = zop.dialog{c} d:showxy(0, 0)\n"
      "zop.GLMakeCurrent(c) draw() zop.GLSwapBuffers(c)");
  EXPECT_EQ(eval("c.error"), "nil");
  Zhandle* canvas = zopHandleAnyRoot()->firstChild;
  HWND w = static_cast<HWND>(canvas->nativeHandle);
  EXPECT_EQ(plat_test_gl_swaps(w), 1);
  PlatPixels p = plat_test_window_pixels(w);
  ASSERT_GE(p.width, 40);
  ASSERT_GE(p.height, 40);
  EXPECT_EQ(p.at(3, p.height - 4), RGB(255, 0, 0));  // inside the triangle (bottom left)
  EXPECT_EQ(p.at(p.width - 4, 3), RGB(0, 0, 255));   // outside it (top right)
}

}  // namespace
