// The OpenGL canvas class: the pixel format asked for by the attributes, the setup errors, the
// default resize, and the context's life with the element.
#include <win32/gl.h>
#include <win32/testing_gl.h>

#include <string>

#include "mapped_fixture.h"
#include "win/zopgl.h"
#include <GL/gl.h>

namespace {

class GlCanvasTest : public MappedTest {
 protected:
  void SetUp() override {
    MappedTest::SetUp();
    ASSERT_EQ(ZopGLCanvasOpen(), 0);
  }
  Zhandle* mappedCanvas(const char* attributes) {
    Zhandle* c = ZopGLCanvas(nullptr);
    ZopSetAttributes(c, "RASTERSIZE=40x30, BORDER=NO");
    ZopSetAttributes(c, attributes);
    mapped(ZopDialog(c));
    return c;
  }
  static PIXELFORMATDESCRIPTOR chosen(Zhandle* c) {
    PIXELFORMATDESCRIPTOR p{};
    HDC dc = GetDC(hwnd(c));
    DescribePixelFormat(dc, GetPixelFormat(dc), sizeof p, &p);
    ReleaseDC(hwnd(c), dc);
    return p;
  }
  static bool available() {
    std::string why;
    bool ok = plat_test_gl_available(&why);
    if (!ok) std::printf("no OpenGL context here: %s\n", why.c_str());
    return ok;
  }
};

TEST_F(GlCanvasTest, CreationGivesTheRecordAndTheDefaultResize) {
  Zhandle* c = ZopGLCanvas("draw");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->className, zopClassName.canvas);
  EXPECT_STREQ(ZopGetType(c), "glcanvas");
  EXPECT_STREQ(ZopGetAttribute(c, "ACTION"), "draw");
  EXPECT_STREQ(ZopGetAttribute(c, "RESIZE_CB"), "_ZOPGL_defresize");
  EXPECT_NE(ZopGetFunction("_ZOPGL_defresize"), nullptr);
  EXPECT_NE(zopAttribGetLocal(c, "_ZOP_GL_INT_DATA"), nullptr);
  // Unmapped, it has no context, so it is not current even while none is.
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(ZopGLIsCurrent(c), 0);
}

TEST_F(GlCanvasTest, DoubleBufferWithoutDepthAsksForSixteenDepthBits) {
  Zhandle* c = mappedCanvas("BUFFER=DOUBLE");
  PIXELFORMATDESCRIPTOR p = chosen(c);
  EXPECT_TRUE(p.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_EQ(p.cDepthBits, 16);
  Zhandle* single = mappedCanvas("BUFFER=double, DEPTH_SIZE=24, STENCIL_SIZE=8");
  p = chosen(single);
  EXPECT_FALSE(p.dwFlags & PFD_DOUBLEBUFFER);  // BUFFER is exact
  EXPECT_EQ(p.cDepthBits, 24);
  EXPECT_EQ(p.cStencilBits, 8);
  // Sizes beyond a byte are the largest a byte holds, not a wrapped value.
  Zhandle* deep = mappedCanvas("DEPTH_SIZE=300");
  EXPECT_EQ(chosen(deep).cDepthBits, 32);
}

TEST_F(GlCanvasTest, ColourIndexFindsNoFormatHere) {
  testing::internal::CaptureStderr();
  Zhandle* c = mappedCanvas("COLOR=INDEX, BUFFER_SIZE=4");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No appropriate pixel format.\n");
  EXPECT_STREQ(ZopGetAttribute(c, "ERROR"), "No appropriate pixel format.");
  auto* data = reinterpret_cast<ZopGLData*>(zopAttribGetLocal(c, "_ZOP_GL_INT_DATA"));
  EXPECT_EQ(data->context, nullptr);
  EXPECT_EQ(data->palette, nullptr);
  // The operations act on what exists.
  ZopGLMakeCurrent(c);
  ZopGLSwapBuffers(c);
  ZopGLPalette(c, 3, 1, 1, 1);
  EXPECT_EQ(ZopGLIsCurrent(c), 0);
}

TEST_F(GlCanvasTest, StereoIsNotAvailable) {
  if (!available()) GTEST_SKIP() << "no OpenGL context on this machine";
  testing::internal::CaptureStderr();
  Zhandle* c = mappedCanvas("STEREO=YES");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Stereo not available.\n");
  EXPECT_STREQ(ZopGetAttribute(c, "ERROR"), "Stereo not available.");
  // The context stays created.
  ZopGLMakeCurrent(c);
  EXPECT_EQ(ZopGLIsCurrent(c), 1);
}

TEST_F(GlCanvasTest, ResizingSetsTheViewportAndDestroyingReleasesTheContext) {
  if (!available()) GTEST_SKIP() << "no OpenGL context on this machine";
  Zhandle* c = mappedCanvas("BUFFER=DOUBLE");
  ZopShowXY(ZopGetDialog(c), 0, 0);
  EXPECT_EQ(ZopGetAttribute(c, "ERROR"), nullptr);
  EXPECT_EQ(plat_test_gl_contexts(), 1);
  SetWindowPos(hwnd(c), nullptr, 0, 0, 64, 48, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ZopGLIsCurrent(c), 1);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 48);
  // What is drawn shows in the window after a swap.
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ZopGLSwapBuffers(c);
  EXPECT_EQ(plat_test_window_pixels(hwnd(c)).at(20, 20), RGB(0, 0, 255));
  ZopDestroy(ZopGetDialog(c));
  EXPECT_EQ(plat_test_gl_contexts(), 0);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

}  // namespace
