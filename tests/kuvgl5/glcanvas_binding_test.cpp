// The GL canvas binding: zop.glcanvas and its callbacks, the context functions and their
// argument checks, and a native library drawing into a canvas that then shows it.
#include <win32/testing_gl.h>

#include <string>

#include "binding_fixture.h"
#include "win/zopgl.h"
#include "zk_glcanvas.h"

namespace {

class GlBindingTest : public BindingFixture {
 protected:
  void openMore(bool beforeBinding) override {
    if (beforeBinding)
      ZopGLCanvasOpen();
    else
      zk_glcanvasopen(L);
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
