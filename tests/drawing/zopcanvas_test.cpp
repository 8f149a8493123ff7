// The toolkit-canvas driver on a mapped toolkit canvas, and a double buffer on it: the window's
// size on activation, the element attribute, and the buffer rebuilt when the window grows.
#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <string>
#include <vector>

#include "vek.h"
#include "vekdrv.h"
#include "win/zopwin.h"
#include "zop.h"
#include "zopattrib.h"
#include "zophandle.h"
#include "zopregistry.h"

namespace {

// Runs canvases on real toolkit windows and checks what reaches their pixels. The fixture opens
// the toolkit with one canvas element; show() maps and displays its dialog, after which a test can
// create a drawing canvas on the element and, if wanted, a double buffer on that canvas. A change
// made by resize() is picked up at the next vekActivate, so tests activate again before asking for
// the size. TearDown deactivates, destroys the windows, closes the toolkit and then fails the test
// if the platform layer reported anything.
class ZopCanvasTest : public ::testing::Test {
 protected:
  std::vector<std::string> failures;
  Zhandle* element = nullptr;
  void SetUp() override {
    plat_test_reset();
    plat_test_set_failure_handler([this](const std::string& d) { failures.push_back(d); });
    ASSERT_EQ(ZopOpen(), 0);
    element = ZopCanvas(nullptr);
    ZopSetAttributes(element, "RASTERSIZE=120x90");
  }
  void TearDown() override {
    // Comes first so that no drawing canvas is still active when its window is destroyed.
    vekActivate(nullptr);
    // Asks for any remaining root after each destruction, as destroying one changes the set; the
    // loop ends when none is left.
    while (Zhandle* e = zopHandleAnyRoot()) {
      zopAttribSet(e, "NOT_WM_DESTROY", "YES");
      ZopDestroy(e);
    }
    ZopClose();
    while (zopDialogListPop()) {
    }
    plat_test_reset();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
  // Maps the canvas's dialog and shows it, so that its window is on screen.
  void show() {
    // A failed assertion returns from show() alone; the calling test carries on.
    ASSERT_EQ(ZopMap(ZopDialog(element)), 0);
    ShowWindow(GetAncestor(window(), GA_ROOT), SW_SHOWNORMAL);
  }
  HWND window() const { return reinterpret_cast<HWND>(ZopGetAttribute(element, "WID")); }
  void resize(int w, int h) {
    RECT rc;
    GetWindowRect(window(), &rc);
    RECT client;
    GetClientRect(window(), &client);
    // w and h are meant for the client area but SetWindowPos takes outer sizes, so the border is
    // measured and added. A client rectangle starts at 0,0, which makes right and bottom its width
    // and height.
    int dw = (rc.right - rc.left) - client.right, dh = (rc.bottom - rc.top) - client.bottom;
    // The dialog grows first so that the canvas stays wholly inside it.
    HWND root = GetAncestor(window(), GA_ROOT);
    RECT rr;
    GetWindowRect(root, &rr);
    // The dialog changes by the same amount as the canvas: its own outer size plus the canvas's
    // new outer size less the old one.
    SetWindowPos(root, nullptr, 0, 0, (rr.right - rr.left) + w + dw - (rc.right - rc.left),
                 (rr.bottom - rr.top) + h + dh - (rc.bottom - rc.top), SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(window(), nullptr, 0, 0, w + dw, h + dh, SWP_NOMOVE | SWP_NOZORDER);
  }
};

TEST_F(ZopCanvasTest, AnElementWithoutAWindowMakesNoCanvas) {
  // The element exists but is not mapped yet, so there is no window to draw on; a null element is
  // refused in the same way.
  EXPECT_EQ(vekCreateCanvas(vekContextZopCanvas(), element), nullptr);
  EXPECT_EQ(vekCreateCanvas(vekContextZopCanvas(), nullptr), nullptr);
}

TEST_F(ZopCanvasTest, TheCanvasTakesTheClientSizeAndFollowsResizes) {
  show();
  ASSERT_NE(window(), nullptr);
  vekCanvas* canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(reinterpret_cast<vekCanvas*>(ZopGetAttribute(element, "_VEK_CANVAS")), canvas);
  EXPECT_TRUE(zopAttribIsPointer("_VEK_CANVAS"));  // listings print it as a pointer
  EXPECT_TRUE(zopAttribIsPointer("HDC_WMPAINT"));
  RECT client;
  GetClientRect(window(), &client);
  ASSERT_EQ(vekActivate(canvas), VEK_OK);
  int w, h;
  double wmm, hmm;
  vekGetCanvasSize(&w, &h, &wmm, &hmm);
  EXPECT_EQ(w, client.right);
  EXPECT_EQ(h, client.bottom);
  // Millimetres follow from 96 pixels per inch and 25.4 mm per inch, so 150 pixels are 39.6875 mm.
  EXPECT_NEAR(wmm, w * 25.4 / 96, 1e-9);
  EXPECT_EQ(vekGetColorPlanes(), 32);
  resize(150, 100);
  vekActivate(canvas);  // the active canvas re-reads its size
  vekGetCanvasSize(&w, &h, &wmm, nullptr);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 100);
  EXPECT_NEAR(wmm, 150 * 25.4 / 96, 1e-9);
  vekPixel(0, 0, 0xFF0000);
  PlatPixels p = plat_test_dc_pixels(static_cast<HDC>(vekGetAttribute("HDC")));
  // Drawing counts y from the bottom and the bitmap counts rows from the top, so y = 0 is row 99
  // of 100. The colour 0xFF0000 is red here, whereas RGB() keeps red in its low byte.
  EXPECT_EQ(p.at(0, 99), RGB(255, 0, 0));
  vekActivate(nullptr);
  vekKillCanvas(canvas);
}

TEST_F(ZopCanvasTest, DoubleBufferIsRebuiltWithItsAttributesWhenTheTargetGrows) {
  show();
  vekCanvas* canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  ASSERT_NE(canvas, nullptr);
  vekCanvas* buffer = vekCreateCanvas(vekContextDoubleBuffer(), canvas);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(vekActivate(buffer), VEK_OK);
  vekFont(VEK_TIMES_ROMAN, VEK_BOLD, 10);
  vekForeground(0x0000FF);
  int h0;
  // The height before the resize, needed below to find the rows where the clip rectangle was set.
  vekGetCanvasSize(nullptr, &h0, nullptr, nullptr);
  vekClipArea(0, 9, 0, 9);
  vekClip(VEK_CLIPAREA);
  resize(200, 160);
  ASSERT_EQ(vekActivate(buffer), VEK_OK);
  int w, h;
  vekGetCanvasSize(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 160);
  // Clipped to 10 x 10 in the blue foreground; the clip rectangle keeps its device rows
  // (the bottom ten of the canvas it was set on).
  vekBox(0, 199, 0, 159);
  vekFlush();
  HDC dc = static_cast<HDC>(vekGetAttribute("HDC"));
  // Pixels are read from the window's canvas, not the buffer, so they also show that the flush
  // copied the drawing across.
  vekActivate(canvas);
  PlatPixels p = plat_test_dc_pixels(static_cast<HDC>(vekGetAttribute("HDC")));
  vekActivate(buffer);
  // If h0 is 90, rows 80 to 89 and columns 0 to 9 are blue. The two points after these corners lie
  // one column to the right of the clip and one row below it.
  EXPECT_EQ(p.at(0, h0 - 10), RGB(0, 0, 255));
  EXPECT_EQ(p.at(9, h0 - 1), RGB(0, 0, 255));
  EXPECT_NE(p.at(10, h0 - 5), RGB(0, 0, 255));
  EXPECT_NE(p.at(5, h0), RGB(0, 0, 255));
  LOGFONTA lf;
  // Looks at the font selected in the buffer's device context after the rebuild, to show it was
  // carried over and not left at a default.
  GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  vekActivate(nullptr);
  // The buffer draws on the canvas, so it is killed first.
  vekKillCanvas(buffer);
  vekKillCanvas(canvas);
}

TEST_F(ZopCanvasTest, ABufferThatCannotGrowFailsItsActivationAndStaysUsable) {
  ASSERT_EQ(ZopMap(ZopDialog(element)), 0);
  vekCanvas* canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  vekCanvas* buffer = vekCreateCanvas(vekContextDoubleBuffer(), canvas);
  ASSERT_NE(buffer, nullptr);
  resize(9000, 9000);  // beyond what a bitmap may hold
  EXPECT_EQ(vekActivate(buffer), VEK_ERROR);
  // The failed activation leaves no canvas active, neither the buffer nor the one under it.
  EXPECT_EQ(vekActiveCanvas(), nullptr);
  resize(50, 40);
  // The same buffer object recovers once its target has a size that a bitmap can hold.
  ASSERT_EQ(vekActivate(buffer), VEK_OK);
  int w, h;
  vekGetCanvasSize(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 40);
  vekLine(0, 0, 49, 39);
  vekFlush();
  vekActivate(nullptr);
  vekKillCanvas(buffer);
  vekKillCanvas(canvas);
}

}  // namespace
