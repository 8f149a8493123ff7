// Native objects from image elements: bitmaps with the owner's background in transparent pixels,
// greyed copies, the bitmap cache, cursors with their hot spot, and the owner drawing of image
// buttons and labels.
#include <cstdio>

#include "mapped_fixture.h"
#include "win/zopwinimage.h"

namespace {

// Builds small indexed images in memory, turns them into bitmaps, icons and cursors, and checks
// single pixels of the result or of a painted window. The fixture holds a screen device context
// for the direct bitmap calls, and its helpers register an image under a name and set the colour
// of an index. Tests either pass the image to the converter themselves or give its name to a
// lookup or a control's attribute. Bitmaps made directly are deleted by the test, while cached
// handles are left alone.
class ImageTest : public MappedTest {
 protected:
  static void colour(Zhandle* image, int index, const char* value) {
    char name[8];
    std::snprintf(name, sizeof name, "%d", index);
    ZopStoreAttribute(image, name, value);
  }
  // A w x h image of index 1 with a border of index 0.
  static Zhandle* framed(const char* name, int w, int h) {
    // The cast comes first so that the product is computed in size_t rather than int. Each pixel
    // starts as index 1 and the loop then clears the edge: a 4 x 4 image keeps index 1 only where
    // x and y are 1 or 2.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h, 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) px[static_cast<size_t>(y) * w + x] = 0;
    Zhandle* image = ZopImage(static_cast<unsigned>(w), static_cast<unsigned>(h), px.data());
    ZopSetHandle(name, image);
    return image;
  }
  HDC screen = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    screen = GetDC(nullptr);
  }
  void TearDown() override {
    ReleaseDC(nullptr, screen);
    MappedTest::TearDown();
  }
};

TEST_F(ImageTest, GreyedImageTurnsLightIntoBackgroundAndDarkIntoHalfOfIt) {
  const unsigned char px[] = {0, 1};
  Zhandle* image = ZopImage(2, 1, px);
  colour(image, 0, "0 0 0");
  colour(image, 1, "255 255 255");
  Zhandle* owner = ZopButton("b", nullptr);
  // The expected greys follow from this background: black becomes 192 / 2 = 96 in each channel and
  // white becomes 192 itself.
  ZopSetAttribute(owner, "BGCOLOR", "192 192 192");
  zopAttribSet(image, "_MAKE_INACTIVE", "1");
  HBITMAP b = zopwinImageBitmap(image, screen, owner);
  ASSERT_NE(b, nullptr);
  PlatPixels p = plat_test_bitmap_pixels(b);
  EXPECT_EQ(p.at(0, 0), RGB(96, 96, 96));
  EXPECT_EQ(p.at(1, 0), RGB(192, 192, 192));
  DeleteObject(b);
  // The image's own table is left as it was.
  zopAttribSet(image, "_MAKE_INACTIVE", nullptr);
  // A null owner is enough here, since neither index takes its colour from BGCOLOR.
  b = zopwinImageBitmap(image, screen, nullptr);
  p = plat_test_bitmap_pixels(b);
  EXPECT_EQ(p.at(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(p.at(1, 0), RGB(255, 255, 255));
  DeleteObject(b);
}

TEST_F(ImageTest, TheCachedBitmapKeepsTheFirstOwnersBackground) {
  Zhandle* image = framed("img", 4, 4);
  // BGCOLOR as the value makes index 0 transparent: it is filled with the background of the owner
  // that asks for the bitmap.
  colour(image, 0, "BGCOLOR");
  colour(image, 1, "0 0 255");
  Zhandle* first = ZopButton("a", nullptr);
  Zhandle* second = ZopButton("b", nullptr);
  ZopSetAttribute(first, "BGCOLOR", "255 0 0");
  ZopSetAttribute(second, "BGCOLOR", "0 255 0");
  mapped(ZopDialog(ZopHbox(first, second, nullptr)));
  HBITMAP a = zopwinCachedBitmap("img", first);
  ASSERT_NE(a, nullptr);
  // The second owner is green, yet it gets the same handle with red already drawn into it.
  // Deleting the bitmap here would take it from later users of the name.
  EXPECT_EQ(zopwinCachedBitmap("img", second), a);
  PlatPixels p = plat_test_bitmap_pixels(a);
  EXPECT_EQ(p.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.at(2, 2), RGB(0, 0, 255));
}

TEST_F(ImageTest, NamesThatAreNoImageGiveNothing) {
  Zhandle* button = ZopButton("b", nullptr);
  mapped(ZopDialog(button));
  ZopSetHandle("notimage", button);
  EXPECT_EQ(zopwinCachedBitmap("notimage", button), nullptr);
  EXPECT_EQ(zopwinCachedBitmap("missing", button), nullptr);
  EXPECT_EQ(zopwinCachedBitmap(nullptr, button), nullptr);
  EXPECT_EQ(zopwinIconByName("notimage", hwnd(button), "CURSOR"), nullptr);
  EXPECT_EQ(zopwinImageBitmap(button, screen, nullptr), nullptr);
}

TEST_F(ImageTest, CursorsCarryTheHotSpotAndIndexZeroIsTransparent) {
  Zhandle* image = framed("cur", 8, 8);
  ZopSetAttribute(image, "HOTSPOT", "3:5");
  HICON cursor = zopwinIconByName("cur", nullptr, "CURSOR");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(zopwinIconByName("cur", nullptr, "CURSOR"), cursor);  // cached
  EXPECT_EQ(static_cast<void*>(zopAttribGetLocal(image, "ZOPWIN_HICON_CURSOR")), static_cast<void*>(cursor));
  ICONINFO info{};
  // GetIconInfo creates new bitmaps on each call and the caller owns them. They are deleted before
  // info is filled again, or the earlier pair would leak.
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  // White in the mask lets the screen show through, black makes the pixel opaque.
  PlatPixels mask = plat_test_bitmap_pixels(info.hbmMask);
  EXPECT_EQ(mask.at(0, 0), RGB(255, 255, 255));  // index 0: transparent
  EXPECT_EQ(mask.at(3, 3), RGB(0, 0, 0));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // Hot spots outside the image are pulled into it.
  Zhandle* other = framed("far", 8, 8);
  // The valid range for an 8 x 8 image is 0 to 7, so -4 becomes 0 and 99 becomes 7.
  ZopSetAttribute(other, "HOTSPOT", "-4:99");
  ASSERT_TRUE(GetIconInfo(zopwinIconByName("far", nullptr, "CURSOR"), &info));
  EXPECT_EQ(info.xHotspot, 0u);
  EXPECT_EQ(info.yHotspot, 7u);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // Without HOTSPOT the image has no transparent pixels.
  Zhandle* icon = framed("ico", 8, 8);
  ASSERT_TRUE(GetIconInfo(zopwinIconByName("ico", nullptr, "ICON"), &info));
  EXPECT_TRUE(info.fIcon);
  EXPECT_EQ(plat_test_bitmap_pixels(info.hbmMask).at(0, 0), RGB(0, 0, 0));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  (void)icon;
}

TEST_F(ImageTest, CanvasCursorComesFromTheNamedImage) {
  framed("pointer", 8, 8);
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttribute(canvas, "CURSOR", "pointer");
  mapped(ZopDialog(canvas));
  // Read from the window class, so the check sees the cursor that was installed and not just the
  // stored name.
  HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd(canvas), GCLP_HCURSOR));
  EXPECT_EQ(cursor, zopwinIconByName("pointer", nullptr, "CURSOR"));
  EXPECT_NE(cursor, LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(ImageTest, ButtonWithImageAndPressImageHasNoBorderAndShowsThePressImageWhilePressed) {
  Zhandle* normal = framed("up", 10, 10);
  // Both indexes get one colour, so each image is a plain square and a single pixel tells which
  // one was drawn.
  colour(normal, 0, "0 0 255");
  colour(normal, 1, "0 0 255");
  Zhandle* down = framed("down", 10, 10);
  colour(down, 0, "255 0 0");
  colour(down, 1, "255 0 0");
  Zhandle* button = ZopButton("", nullptr);
  ZopSetAttributes(button, "IMAGE=up, IMPRESS=down");
  Zhandle* dialog = mapped(ZopDialog(button));
  ZopShowXY(dialog, 0, 0);
  plat_test_pump();
  HWND w = hwnd(button);
  PlatPixels up = plat_test_window_pixels(w);
  // The button takes the image's size; without a border the image starts at the corner (its
  // edge carries the focus rectangle).
  ASSERT_EQ(up.width, 10);
  ASSERT_EQ(up.height, 10);
  EXPECT_EQ(up.at(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(up.at(8, 8), RGB(0, 0, 255));
  POINT c = centreOf(w);
  plat_test_mouse_down(0, c.x, c.y);
  plat_test_pump();
  // Paints at once if the press has left the window invalid, so the pixels read next are not those
  // of the unpressed button.
  UpdateWindow(w);
  PlatPixels pressed = plat_test_window_pixels(w);
  EXPECT_EQ(pressed.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(pressed.at(8, 8), RGB(255, 0, 0));
  plat_test_mouse_up(0, c.x, c.y);
  plat_test_pump();
}

TEST_F(ImageTest, LabelImageAlignedRightSitsAtTheBottomRightCorner) {
  Zhandle* image = framed("pic", 6, 6);
  colour(image, 0, "255 0 0");
  colour(image, 1, "255 0 0");
  Zhandle* label = ZopLabel("");
  ZopSetAttributes(label, "IMAGE=pic, ALIGNMENT=ARIGHT, RASTERSIZE=20x20");
  ZopSetAttribute(label, "BGCOLOR", "0 0 255");
  Zhandle* dialog = mapped(ZopDialog(label));
  ZopShowXY(dialog, 0, 0);
  plat_test_pump();
  // Counted after the first paint, so that a bitmap left behind by the repaint below changes the
  // number.
  int bitmaps = plat_test_gdi_objects(OBJ_BITMAP);
  InvalidateRect(hwnd(label), nullptr, TRUE);
  UpdateWindow(hwnd(label));
  PlatPixels p = plat_test_window_pixels(hwnd(label));
  ASSERT_EQ(p.width, 20);
  // A 6 pixel image in a 20 pixel label starts at 20 - 6 = 14, so 14 is the first red pixel and 13
  // still shows the label's background.
  EXPECT_EQ(p.at(19, 19), RGB(255, 0, 0));
  EXPECT_EQ(p.at(14, 14), RGB(255, 0, 0));
  EXPECT_EQ(p.at(13, 13), RGB(0, 0, 255));
  EXPECT_EQ(p.at(0, 0), RGB(0, 0, 255));
  // The label's own bitmap is deleted after drawing.
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BITMAP), bitmaps);
}

}  // namespace
