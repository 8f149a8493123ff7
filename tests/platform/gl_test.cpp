// GL contexts over EGL: the pixel-format table and its closest choice, one format per window,
// contexts made current on a window, and SwapBuffers putting the pixels into the window's surface.
#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/gl.h>
#include <win32/testing.h>
#include <win32/testing_gl.h>
#include <win32/user.h>

#include <GL/gl.h>

#include <string>

namespace {

// Takes a window through the WGL sequence: choose a pixel format, set it, create a context, make
// it current, draw and swap. Each test starts with a visible 40 by 30 popup and its DC, and
// request builds the descriptors that are varied to see what is matched or refused. The swap test
// ends by reading the window's surface, so the pixels must have travelled from GL into the window.
// Teardown releases the DC before the reset and then expects no context to be left.
class GlTest : public ::testing::Test {
 protected:
  HWND window = nullptr;
  HDC dc = nullptr;
  void SetUp() override {
    plat_test_reset();
    WNDCLASSA wc{};
    // With an own DC the handle taken in SetUp stays the window's one DC until teardown.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GLTEST";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "GLTEST", "gl", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr,
                             nullptr, nullptr, nullptr);
    dc = GetDC(window);
  }
  void TearDown() override {
    ReleaseDC(window, dc);
    plat_test_reset();
    EXPECT_EQ(plat_test_gl_contexts(), 0);
  }
  // Fields not set here stay zero, so a request asks for no stencil unless the test adds it.
  static PIXELFORMATDESCRIPTOR request(DWORD flags, BYTE depth, BYTE type = PFD_TYPE_RGBA) {
    PIXELFORMATDESCRIPTOR p{};
    p.nSize = sizeof p;
    p.nVersion = 1;
    p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | flags;
    p.iPixelType = type;
    p.cColorBits = 24;
    p.cDepthBits = depth;
    return p;
  }
};

TEST_F(GlTest, ChoosesTheClosestFormatAndRefusesColourIndex) {
  PIXELFORMATDESCRIPTOR got{};
  PIXELFORMATDESCRIPTOR want = request(PFD_DOUBLEBUFFER, 16);
  int format = ChoosePixelFormat(dc, &want);
  ASSERT_GT(format, 0);
  // DescribePixelFormat returns the highest format index, not a plain success flag. The table thus
  // runs from 1 to 16, which is why index 17 is refused below.
  EXPECT_EQ(DescribePixelFormat(dc, format, sizeof got, &got), 16);
  EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_EQ(got.cDepthBits, 16);
  EXPECT_EQ(got.nSize, 40);
  want = request(0, 24);
  want.cStencilBits = 8;
  DescribePixelFormat(dc, ChoosePixelFormat(dc, &want), sizeof got, &got);
  EXPECT_FALSE(got.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_EQ(got.cDepthBits, 24);
  EXPECT_EQ(got.cStencilBits, 8);
  // Stereo is a wish the table cannot grant: the format has none.
  want = request(PFD_STEREO, 16);
  DescribePixelFormat(dc, ChoosePixelFormat(dc, &want), sizeof got, &got);
  EXPECT_FALSE(got.dwFlags & PFD_STEREO);
  want = request(0, 16, PFD_TYPE_COLORINDEX);
  EXPECT_EQ(ChoosePixelFormat(dc, &want), 0);
  want = request(0, 16);
  // A descriptor whose stated size is below the structure's 40 bytes is turned down, though its
  // other fields are valid.
  want.nSize = 12;
  EXPECT_EQ(ChoosePixelFormat(dc, &want), 0);
  EXPECT_EQ(DescribePixelFormat(dc, 17, sizeof got, &got), 0);
}

TEST_F(GlTest, AWindowTakesOneFormat) {
  EXPECT_EQ(GetPixelFormat(dc), 0);
  EXPECT_EQ(wglCreateContext(dc), nullptr);  // no format yet
  EXPECT_TRUE(SetPixelFormat(dc, 3, nullptr));
  EXPECT_TRUE(SetPixelFormat(dc, 3, nullptr));
  // Format 4 exists in the table, so it is refused only because the window already has 3;
  // repeating 3 is accepted. 99 is outside the table, and neither refusal changes the stored
  // format.
  EXPECT_FALSE(SetPixelFormat(dc, 4, nullptr));
  EXPECT_FALSE(SetPixelFormat(dc, 99, nullptr));
  EXPECT_EQ(GetPixelFormat(dc), 3);
}

TEST_F(GlTest, SwapBuffersShowsWhatTheContextDrew) {
  std::string why;
  if (!plat_test_gl_available(&why)) GTEST_SKIP() << "no OpenGL context here: " << why;
  PIXELFORMATDESCRIPTOR want = request(PFD_DOUBLEBUFFER, 16);
  ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &want), &want));
  HGLRC context = wglCreateContext(dc);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  EXPECT_EQ(wglGetCurrentContext(), context);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The left half in red, through a scissor.
  glEnable(GL_SCISSOR_TEST);
  // The box is 20 of the 40 columns wide and full height, so GL's bottom-up rows do not matter
  // here. 5,5 falls in the red half and 35,25 in the green one.
  glScissor(0, 0, 20, 30);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_TRUE(SwapBuffers(dc));
  EXPECT_EQ(plat_test_gl_swaps(window), 1);
  PlatPixels p = plat_test_window_pixels(window);
  EXPECT_EQ(p.at(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(p.at(35, 25), RGB(0, 255, 0));
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(SwapBuffers(dc));  // nothing current draws into it
  EXPECT_TRUE(wglDeleteContext(context));
  EXPECT_FALSE(wglDeleteContext(context));
}

}  // namespace
