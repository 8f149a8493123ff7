// The GDI base driver on a memory DC: pixel rules of lines, boxes and polygons, fonts by
// typeface, native font strings and the font dialog, palettes, driver attributes, images,
// xor text, tiling on the older platforms and the lazy pens and brushes.
#include <win32/comdlg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

// Asks the DC for the font selected in it, so the tests check what GDI will draw with and not what
// the library remembers. It needs an active canvas.
LOGFONTA currentFont() {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  HGDIOBJ f = GetCurrentObject(static_cast<HDC>(vekGetAttribute("HDC")), OBJ_FONT);
  GetObjectA(f, sizeof lf, &lf);
  return lf;
}

// GDI's LineTo leaves out the end point, so pixel (10, 5) shows that the driver sets it as well.
// The line is black although a red pixel came before it: the colour given to vekPixel does not
// become the foreground.
TEST_F(GdiTest, CanvasIsYUpAndALineSetsItsEndPixel) {
  open();
  vekPixel(0, 0, 0xFF0000);
  EXPECT_EQ(px(0, 0), 0xFF0000u);
  vekLine(0, 5, 10, 5);
  for (int x = 0; x <= 10; x++) EXPECT_EQ(px(x, 5), 0u) << x;
  EXPECT_EQ(px(11, 5), 0xFFFFFFu);
}

// GDI shapes stop short of their right and bottom limits, while the canvas includes both. The box
// is 4 x 2 pixels; the outline of 11 x 6 has two full rows and two columns of 4 between them.
TEST_F(GdiTest, BoxesAndRectanglesCoverTheirInclusiveLimits) {
  open();
  vekBox(2, 5, 3, 4);
  EXPECT_EQ(count(0), 4 * 2);
  EXPECT_EQ(px(2, 3), 0u);
  EXPECT_EQ(px(5, 4), 0u);
  vekClear();
  vekRect(10, 20, 10, 15);
  EXPECT_EQ(count(0), 2 * 11 + 2 * 4);
  EXPECT_EQ(px(20, 15), 0u);
  EXPECT_EQ(px(15, 12), 0xFFFFFFu);
}

// The square spans 0 to 10. A bare GDI fill leaves out two of its edges and gives 10 * 10 pixels;
// with the flag on, the outline is drawn too and gives 11 * 11.
TEST_F(GdiTest, FilledPolygonOutlineFollowsSimPenFillPoly) {
  for (const char* flag : {"1", "0"}) {
    open();
    vekSetAttribute("SIMPENFILLPOLY", flag);
    vekBegin(VEK_FILL);
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) vekVertex(x, y);
    vekEnd();
    EXPECT_EQ(count(0), flag[0] == '1' ? 121 : 100) << flag;
    EXPECT_STREQ(static_cast<char*>(vekGetAttribute("SIMPENFILLPOLY")), flag);
    // open() overwrites the fixture's pointer, so each pass has to kill its own canvas. Clearing
    // the pointer keeps TearDown from killing it a second time.
    vekActivate(nullptr);
    vekKillCanvas(canvas);
    canvas = nullptr;
  }
}

TEST_F(GdiTest, FontByTypefaceBecomesNegativePixels) {
  open();
  vekFont(VEK_HELVETICA, VEK_BOLD, 12);
  int t, s, z;
  vekGetFont(&t, &s, &z);
  // The size is reported back in pixels, not as the 12 points asked for. The negative sign follows
  // the LOGFONT rule that a negative height measures the characters without the internal leading.
  EXPECT_EQ(z, -15);
  LOGFONTA lf = currentFont();
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfHeight, -15);
  int mw, h, a, d;
  vekFontDim(&mw, &h, &a, &d);
  EXPECT_GT(h, 10);
  EXPECT_EQ(a + d <= h, true);
  int w1, w2;
  vekTextSize("iii", &w1, nullptr);
  vekTextSize("WWW", &w2, nullptr);
  EXPECT_LT(w1, w2);
}

TEST_F(GdiTest, NativeFontStrings) {
  // Height, weight, italic and underline are compared with the LOGFONT in the DC; typeface, style
  // and size with the answer of vekGetFont. Underline has no part in that style, so it shows up in
  // the LOGFONT alone.
  struct Case {
    const char* text;
    const char* face;
    int height, weight, italic, underline;
    int typeface, style, size;
  };
  // Two notations are read: face:STYLES:points, and face, size style with -u for underline, where
  // style 1 is bold, 2 italic and 3 both. A positive size is in points and its fraction of a pixel
  // is dropped: 8 points are about 10.7 pixels and give -10. A negative size is taken as pixels
  // unchanged. Faces outside the known families report typeface 0.
  const Case cases[] = {
      {"Times New Roman:BOLD,ITALIC:10", "Times New Roman", -13, FW_BOLD, 1, 0, 2, 3, 10},
      {"Courier New, 10 1 -u", "Courier New", -13, FW_BOLD, 0, 1, 1, 1, 10},
      {"Arial, -20 2", "Arial", -20, FW_NORMAL, 1, 0, 3, 2, -20},
      {"MS Sans Serif::8", "MS Sans Serif", -10, FW_NORMAL, 0, 0, 0, 0, 8},
      // Text that ends early keeps the defaults: no size (the platform's default), plain.
      {"Arial", "Arial", 0, FW_NORMAL, 0, 0, 3, 0, 0},
      {"Helv:BOLD", "Helv", -11, FW_BOLD, 0, 0, 3, 1, 9},
      {"Times:UNDERLINE:", "Times", -11, FW_NORMAL, 0, 1, 2, 0, 9},
  };
  for (const Case& c : cases) {
    // A fresh canvas for each string, so that one which leaves parts out cannot pick them up from
    // the string before.
    open();
    vekNativeFont(c.text);
    LOGFONTA lf = currentFont();
    EXPECT_STREQ(lf.lfFaceName, c.face) << c.text;
    EXPECT_EQ(lf.lfHeight, c.height) << c.text;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.text;
    EXPECT_EQ(lf.lfItalic, c.italic) << c.text;
    EXPECT_EQ(lf.lfUnderline, c.underline) << c.text;
    int t, s, z;
    vekGetFont(&t, &s, &z);
    EXPECT_EQ(t, c.typeface) << c.text;
    EXPECT_EQ(s, c.style) << c.text;
    EXPECT_EQ(z, c.size) << c.text;
    vekActivate(nullptr);
    vekKillCanvas(canvas);
    canvas = nullptr;
  }
}

// lfFaceName has 32 characters with its terminator, so 31 remain. The second string also puts 300
// characters where the size belongs, so both fields are stretched past any sensible length.
TEST_F(GdiTest, LongFaceNamesAreCutToTheLogfontLimit) {
  open();
  std::string face(300, 'F');
  vekNativeFont((face + ", 10 0").c_str());
  EXPECT_EQ(std::strlen(currentFont().lfFaceName), 31u);
  vekNativeFont((face + ":BOLD:" + face).c_str());
  EXPECT_EQ(std::strlen(currentFont().lfFaceName), 31u);
}

TEST_F(GdiTest, FontDialogCancelsByDefaultAndWritesItsChoiceBack) {
  open();
  vekFont(VEK_COURIER, VEK_PLAIN, 10);
  // No answer has been queued, so the dialog counts as cancelled and the Courier font has to
  // survive. The log shows that it was opened all the same.
  vekNativeFont("-d");
  EXPECT_STREQ(currentFont().lfFaceName, "Courier New");
  int t;
  vekGetFont(&t, nullptr, nullptr);
  EXPECT_EQ(t, VEK_COURIER);
  ASSERT_EQ(plat_test_font_dialog_log().size(), 1u);
  EXPECT_EQ(plat_test_font_dialog_log()[0].flags, DWORD(CF_EFFECTS | CF_SCREENFONTS));

  LOGFONTA chosen;
  std::memset(&chosen, 0, sizeof chosen);
  chosen.lfHeight = -16;
  chosen.lfWeight = FW_BOLD;
  chosen.lfUnderline = 1;
  std::strcpy(chosen.lfFaceName, "Arial");
  // The answer is queued before the call that opens the dialog. The choice comes back as a font
  // string in pixels: height -16, style 1 for bold, then the underline switch.
  plat_test_answer_font_dialog(chosen);
  vekNativeFont("-d");
  EXPECT_STREQ(vekNativeFont(nullptr), "Arial, -16 1 -u");
  EXPECT_STREQ(currentFont().lfFaceName, "Arial");
  int s, z;
  vekGetFont(&t, &s, &z);
  EXPECT_EQ(t, VEK_HELVETICA);
  EXPECT_EQ(s, VEK_BOLD);
  EXPECT_EQ(z, -16);
}

// Switching simulation on and off rebuilds the driver's table and applies the current font again.
// If the text "-d" were what is applied, each switch would open another dialog, so the count has
// to stay at one.
TEST_F(GdiTest, ACancelledDialogIsNotAskedAgainWhenTheTableIsRebuilt) {
  open();
  vekNativeFont("-d");
  vekSimulate(VEK_SIM_LINE);
  vekSimulate(0);
  EXPECT_EQ(plat_test_font_dialog_log().size(), 1u);
}

TEST_F(GdiTest, PaletteOfSixteenColoursGetsTheTenSystemEntries) {
  open("16x16 8");
  std::vector<vekColor> colours(16, 0x102030);
  vekPalette(16, colours.data(), 0);
  HPALETTE pal = static_cast<HPALETTE>(GetCurrentObject(dc(), OBJ_PAL));
  // With no entries requested, GetPaletteEntries answers the size of the palette: 10 system
  // entries plus 16. The caller's colours therefore start at entry 10 and end at 25.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 26u);
  PALETTEENTRY e[26];
  GetPaletteEntries(pal, 0, 26, e);
  EXPECT_EQ(e[10].peRed, 0x10);
  EXPECT_EQ(e[25].peBlue, 0x30);
  EXPECT_EQ(e[25].peFlags, PC_NOCOLLAPSE);
}

TEST_F(GdiTest, UserLineStyleKeepsAtMostThirtyDashes) {
  open();
  unsigned char style[256];
  // The first byte is the number of dash lengths that follow. A count of 255 is cut to 30, and a
  // count of zero is stored as it is.
  style[0] = 255;
  for (int i = 1; i < 256; i++) style[i] = 2;
  vekSetAttribute("USERLINESTYLE", style);
  auto* got = static_cast<unsigned char*>(vekGetAttribute("USERLINESTYLE"));
  EXPECT_EQ(got[0], 30);
  unsigned char none[1] = {0};
  vekSetAttribute("USERLINESTYLE", none);
  EXPECT_EQ(static_cast<unsigned char*>(vekGetAttribute("USERLINESTYLE"))[0], 0);
  vekSetAttribute("SIMXORTEXT", nullptr);  // ignored
  EXPECT_STREQ(static_cast<char*>(vekGetAttribute("SIMXORTEXT")), "1");
  vekLine(0, 0, 20, 0);
  EXPECT_EQ(px(20, 0), 0u);
}

TEST_F(GdiTest, ImagesRoundTripAndZoomIntoBlocks) {
  open();
  unsigned char r[6] = {10, 20, 30, 40, 50, 60}, g[6] = {1, 2, 3, 4, 5, 6}, b[6] = {9, 8, 7, 6, 5, 4};
  // A target size of 0 x 0 means the image's own size. Sample 5 (60, 6, 4) lands at (7, 8), two to
  // the right and one up from the start.
  vekPutImageRgb(3, 2, r, g, b, 5, 7, 0, 0);
  EXPECT_EQ(px(5, 7), 0x0A0109u);  // row 0 is the bottom row
  EXPECT_EQ(px(7, 8), 0x3C0604u);
  unsigned char rr[6], gg[6], bb[6];
  vekGetImageRgb(rr, gg, bb, 5, 7, 3, 2);
  EXPECT_EQ(std::memcmp(rr, r, 6), 0);
  EXPECT_EQ(std::memcmp(gg, g, 6), 0);
  EXPECT_EQ(std::memcmp(bb, b, 6), 0);
  // Doubling 3 x 2 to 6 x 4 has to repeat each sample as a 2 x 2 block without blending. Target
  // (5, 3), for instance, comes from sample (3 / 2) * 3 + 5 / 2 = 5.
  vekPutImageRgb(3, 2, r, g, b, 20, 20, 6, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) {
      int s = (y / 2) * 3 + x / 2;
      EXPECT_EQ(px(20 + x, 20 + y), (unsigned(r[s]) << 16) | (g[s] << 8) | b[s]) << x << "," << y;
    }
  // Partly outside the canvas: only the visible part lands, from the right source pixels.
  vekPutImageRgb(3, 2, r, g, b, -1, -1, 0, 0);
  // With the image starting at (-1, -1), canvas pixel (0, 0) shows source column 1 of row 1:
  // sample 4, (50, 5, 5).
  EXPECT_EQ(px(0, 0), 0x320505u);
  unsigned char index[4] = {0, 1, 2, 1};
  vekColor colours[256] = {0x112233, 0x445566, 0x778899};
  vekPutImageMap(2, 2, index, colours, 40, 40, 0, 0);
  EXPECT_EQ(px(41, 40), 0x445566u);
  EXPECT_EQ(px(40, 41), 0x778899u);
}

// The test context just reports 8 bits per pixel, which is enough to send the driver down its
// palette path. Two colours fit in a palette without approximation, so exact values can be
// expected. Pixel (4, 4) is sample 3, blue.
TEST_F(GdiTest, ImagesOnEightBitCanvasesGoThroughAPalette) {
  open("16x16 8");
  const unsigned char r[4] = {255, 0, 255, 0}, g[4] = {0, 0, 0, 0}, b[4] = {0, 255, 0, 255};
  vekPutImageRgb(2, 2, r, g, b, 3, 3, 0, 0);  // two colours: an exact palette
  EXPECT_EQ(px(3, 3), 0xFF0000u);
  EXPECT_EQ(px(4, 4), 0x0000FFu);
}

// The limits are loose on purpose: they show that text has a size and leaves ink without fixing
// the shapes of the glyphs.
TEST_F(GdiTest, SimulatedTextDrawsWithTheSoftwareFont) {
  open("120x60");
  vekSimulate(VEK_SIM_TEXT);
  vekFont(VEK_HELVETICA, VEK_PLAIN, 12);
  int w = 0, h = 0;
  vekTextSize("Hg", &w, &h);
  EXPECT_GT(w, 5);
  EXPECT_GT(h, 5);
  vekText(10, 20, "Hg");
  EXPECT_GT(count(0), 10);
}

TEST_F(GdiTest, AlphaImagesBlendOverTheCanvas) {
  open();
  vekBackground(0x000000);
  vekClear();
  unsigned char r[1] = {255}, g[1] = {255}, b[1] = {255}, a[1] = {128};
  vekPutImageRgba(1, 1, r, g, b, a, 3, 3, 0, 0);
  // White at alpha 128 over black gives 255 * 128 / 255 = 128, or 0x80, in each component.
  EXPECT_EQ(px(3, 3), 0x808080u);
  vekPutImageRgba(1, 1, r, g, b, a, 10, 10, 1, 3);  // zoomed into a one-pixel-wide DIB
  EXPECT_EQ(px(10, 12), 0x808080u);
}

TEST_F(GdiTest, ServerImagesAndTheServerImageDriver) {
  open();
  vekImage* image = vekCreateImage(8, 6);
  ASSERT_NE(image, nullptr);
  vekCanvas* onImage = vekCreateCanvas(vekContextServerImage(), image);
  ASSERT_NE(onImage, nullptr);
  EXPECT_EQ(vekCreateCanvas(vekContextServerImage(), nullptr), nullptr);
  vekActivate(onImage);
  int w, h;
  vekGetCanvasSize(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
  vekPixel(0, 0, 0x00FF00);
  vekActivate(canvas);
  // The canvas borrows the image, so killing it must leave the pixels usable for the vekPutImage
  // that follows. The main canvas is made active first, as it is the target.
  vekKillCanvas(onImage);  // the image stays
  vekPutImage(image, 30, 20);
  EXPECT_EQ(px(30, 20), 0x00FF00u);
  EXPECT_EQ(px(31, 20), 0xFFFFFFu);
  vekPixel(50, 40, 0x0000FF);
  // The image takes the 8 x 6 area that starts at (45, 35), so the blue pixel at (50, 40) ends up
  // at (5, 5) in it. The rectangle below picks out just that pixel.
  vekGetImage(image, 45, 35);
  vekPutImageRect(image, 0, 0, 5, 5, 5, 5);  // one source pixel
  EXPECT_EQ(px(0, 0), 0x0000FFu);
  vekKillImage(image);
}

TEST_F(GdiTest, DoubleBufferFlushesToTheTargetsOrigin) {
  open("80x60");
  // The origin is set on the target before the buffer is made. The flush has to honour it: buffer
  // pixel (0, 0) lands at (10, 20), and (5, 5) is never reached and stays white.
  vekOrigin(10, 20);
  vekCanvas* buffer = vekCreateCanvas(vekContextDoubleBuffer(), canvas);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(vekActiveCanvas(), canvas);
  vekActivate(buffer);
  int w, h;
  vekGetCanvasSize(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 60);
  vekBackground(0x808080);
  vekClear();
  vekPixel(0, 0, 0xFF0000);
  vekFlush();
  // The flush draws on the target, yet the buffer has to be the active canvas again afterwards.
  // Creating the buffer likewise leaves the target active.
  EXPECT_EQ(vekActiveCanvas(), buffer);
  vekActivate(canvas);
  vekOrigin(0, 0);
  EXPECT_EQ(px(10, 20), 0xFF0000u);
  EXPECT_EQ(px(11, 20), 0x808080u);
  EXPECT_EQ(px(5, 5), 0xFFFFFFu);
  // The buffer goes before its target, which TearDown kills.
  vekKillCanvas(buffer);
}

// The box of the ink (black pixels) in canvas coordinates.
struct Ink {
  // The limits start inside out, so the first black pixel sets all four. Without ink ymax stays -1
  // and the test for a rising capital fails, so an empty canvas cannot pass.
  int xmin = 1 << 20, xmax = -1, ymin = 1 << 20, ymax = -1;
};
Ink inkOf(HDC dc, int h) {
  Ink k;
  PlatPixels p = plat_test_dc_pixels(dc);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      if (p.at(x, y) == 0) {
        // Device rows count downwards: on a canvas 60 high, row 39 is y = 20.
        int cy = h - 1 - y;
        k.xmin = std::min(k.xmin, x);
        k.xmax = std::max(k.xmax, x);
        k.ymin = std::min(k.ymin, cy);
        k.ymax = std::max(k.ymax, cy);
      }
  return k;
}

TEST_F(GdiTest, TextStandsUprightAtItsAlignment) {
  open("120x60");
  vekFont(VEK_HELVETICA, VEK_PLAIN, 12);
  int d;
  vekFontDim(nullptr, nullptr, nullptr, &d);
  vekText(10, 20, "Hg");  // base left: the baseline at y = 20
  Ink k = inkOf(dc(), 60);
  EXPECT_GE(k.xmin, 10);
  EXPECT_GT(k.ymax, 26);          // the capital rises above the baseline
  EXPECT_GE(k.ymin, 20 - d - 1);  // the descender goes at most the descent below it
  EXPECT_LT(k.ymin, 20);
  vekClear();
  vekTextAlignment(VEK_NORTH);
  vekText(60, 50, "Hg");
  k = inkOf(dc(), 60);
  EXPECT_LE(k.ymax, 50);
  // The ink is centred to within two pixels only, because the blank space beside the first and
  // last letter need not be equal.
  EXPECT_LE(std::abs((k.xmin + k.xmax) / 2 - 60), 2);
}

TEST_F(GdiTest, XorTextDrawnTwiceRestoresTheCanvas) {
  open("120x40");
  // The black box ends at y = 19 and the text stands on y = 15, so its letters cross from black to
  // white and the inversion is tried on both. GDI's drawing mode does not affect its text output,
  // so the driver has to produce the xor itself.
  vekBox(0, 119, 0, 19);
  vekWriteMode(VEK_XOR);
  vekForeground(0xFFFFFF);
  vekFont(VEK_HELVETICA, VEK_PLAIN, 12);
  PlatPixels before = plat_test_dc_pixels(dc());
  vekText(10, 15, "Xor text");
  PlatPixels during = plat_test_dc_pixels(dc());
  EXPECT_NE(during.px, before.px);
  vekText(10, 15, "Xor text");
  EXPECT_EQ(plat_test_dc_pixels(dc()).px, before.px);
}

// A diameter of 21 gives a radius of 10 about (30, 20), so (30, 29) is inside and (30, 32)
// outside. Device y runs downwards, so an angle passed on without mirroring would draw the quarter
// at (35, 15) instead of (35, 25).
TEST_F(GdiTest, SectorsAndArcsRunCounterClockwiseOnTheUpwardCanvas) {
  open();
  vekSector(30, 20, 21, 21, 0, 90);  // the quarter towards the upper right
  EXPECT_EQ(px(35, 25), 0u);
  EXPECT_EQ(px(25, 25), 0xFFFFFFu);
  EXPECT_EQ(px(35, 15), 0xFFFFFFu);
  vekClear();
  vekSector(30, 20, 21, 21, 0, 360);
  EXPECT_EQ(px(30, 20), 0u);
  EXPECT_EQ(px(30, 29), 0u);
  EXPECT_EQ(px(30, 32), 0xFFFFFFu);
  vekClear();
  vekArc(30, 20, 21, 21, 90, 180);  // the upper left quarter of the outline
  EXPECT_EQ(px(30, 20), 0xFFFFFFu);
  // Each black pixel is counted as inside or outside the upper left quarter, with 47 - y turning
  // the device row into canvas y. Two strays are allowed, for the ends of the arc.
  int upperLeft = 0, others = 0;
  PlatPixels p = plat_test_dc_pixels(dc());
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++)
      if (p.at(x, y) == 0) (x <= 30 && 47 - y >= 20 ? upperLeft : others)++;
  EXPECT_GT(upperLeft, 10);
  EXPECT_LE(others, 2);
}

TEST_F(GdiTest, ScrollAreaMovesPixelsUpwardsForPositiveDy) {
  open();
  vekPixel(5, 5, 0xFF0000);
  // The shift (3, 4) takes (5, 5) to (8, 9). On the device, upwards is the negative direction.
  vekScrollArea(0, 20, 0, 20, 3, 4);
  EXPECT_EQ(px(8, 9), 0xFF0000u);
}

TEST_F(GdiTest, RotatedXorTextIsDrawnAndUndoneAtEveryAlignment) {
  open("120x80");
  vekWriteMode(VEK_XOR);
  vekForeground(0xFFFFFF);
  vekFont(VEK_HELVETICA, VEK_PLAIN, 12);
  // One snapshot serves all the combinations, since each pair of draws has to bring the canvas
  // back to it. A pair that fails to do so also spoils the comparisons after it.
  PlatPixels before = plat_test_dc_pixels(dc());
  for (double angle : {90.0, 180.0, 270.0}) {
    vekTextOrientation(angle);
    for (int align : {VEK_NORTH, VEK_CENTER, VEK_BASE_LEFT, VEK_SOUTH_EAST}) {
      vekTextAlignment(align);
      vekText(60, 40, "Rotated");
      EXPECT_NE(plat_test_dc_pixels(dc()).px, before.px) << angle << " " << align;
      vekText(60, 40, "Rotated");
      EXPECT_EQ(plat_test_dc_pixels(dc()).px, before.px) << angle << " " << align;
    }
  }
}

TEST_F(GdiTest, KillingTheActiveCanvasClearsTheDriversCurrentRecord) {
  open();
  EXPECT_NE(vekwinCurrent(), nullptr);
  // The default is "1", so reading "0" shows that the formatted value was stored in this canvas.
  vekSetAttributeF("SIMXORTEXT", "%d", 0);
  EXPECT_STREQ(static_cast<char*>(vekGetAttribute("SIMXORTEXT")), "0");
  // The canvas is killed while still active, without vekActivate(nullptr) first. The driver has to
  // drop its record of it, or later calls would use freed memory.
  vekKillCanvas(canvas);
  canvas = nullptr;
  EXPECT_EQ(vekwinCurrent(), nullptr);
  EXPECT_EQ(vekGetAttribute("HDC"), nullptr);
}

TEST_F(GdiTest, ClipRectangleLimitsDrawing) {
  open();
  vekClipArea(10, 20, 10, 20);
  vekClip(VEK_CLIPAREA);
  vekBox(0, 63, 0, 47);
  // The limits 10 and 20 both belong to the clip area, which makes 11 pixels each way.
  EXPECT_EQ(count(0), 11 * 11);
  EXPECT_EQ(px(10, 10), 0u);
  EXPECT_EQ(px(21, 20), 0xFFFFFFu);
  vekClip(VEK_CLIPOFF);
  vekClear();
  EXPECT_EQ(count(0), 0);
}

TEST_F(GdiTest, PensAndBrushesAreRemadeOnlyWhenTheColourChanges) {
  open();
  vekLine(0, 0, 5, 5);
  vekBox(0, 2, 0, 2);
  // Counted after one line and one box, because the pen and the brush are made when first needed.
  int pens = plat_test_gdi_objects(OBJ_PEN), brushes = plat_test_gdi_objects(OBJ_BRUSH);
  for (int i = 0; i < 50; i++) {
    // The colour changes on each pass, so both objects have to be replaced each time. The counts
    // stay level only if the old ones are deleted along the way.
    vekForeground(i & 1 ? 0xFF0000 : 0x0000FF);
    vekLine(0, i, 30, i);
    vekBox(40, 45, 0, 5);
  }
  EXPECT_EQ(plat_test_gdi_objects(OBJ_PEN), pens);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BRUSH), brushes);
  vekActivate(nullptr);
  vekKillCanvas(canvas);
  canvas = nullptr;
  EXPECT_EQ(plat_test_gdi_objects(0), 0);
}

TEST_F(GdiTest, PatternsTileOnWindows9xAndUseBrushesOnNt) {
  const vekColor cells[9] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                             0x000000, 0x808080, 0x404040};
  for (DWORD platform : {DWORD(1), DWORD(2)}) {
    plat_test_set_version(platform == 1 ? 4 : 5, platform == 1 ? 10 : 1, 0, platform, "");
    // The version is set first and the platform reset after it, so that the driver looks at the
    // new version before the canvas is opened.
    vekwinResetPlatform();
    open();
    vekPattern(3, 3, cells);
    vekBox(0, 8, 0, 8);
    // Either way the cells repeat from device (0, 0), pattern row h - 1 on device row 0.
    PlatPixels p = plat_test_dc_pixels(dc());
    int h = 48;
    for (int y = 0; y < 9; y++)
      for (int x = 0; x < 9; x++) {
        int devRow = h - 1 - y;
        // The canvas height 48 is a multiple of 3, so canvas row 0 is device row 47, 47 % 3 = 2,
        // and pattern row 2 - 2 = 0 is expected there. Another height would shift the pattern
        // against the canvas origin.
        vekColor want = cells[(3 - 1 - devRow % 3) * 3 + x % 3];
        COLORREF c = p.at(x, devRow);
        unsigned got = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        EXPECT_EQ(got, want) << platform << " " << x << "," << y;
      }
    // Sectors and polygons tile the same cells inside their shapes only.
    vekClear();
    // None of the nine cells is white, so any other colour means the pattern reached the pixel.
    // Points outside the quarter and beyond the slanted side of the triangle, such as (18, 44),
    // have to stay white, which tiling the whole bounding box would break.
    vekSector(30, 20, 21, 21, 0, 90);
    vekBegin(VEK_FILL);
    for (auto [x, y] : {std::pair{2, 30}, {20, 30}, {2, 45}}) vekVertex(x, y);
    vekEnd();
    EXPECT_NE(px(35, 25), 0xFFFFFFu) << platform;
    EXPECT_EQ(px(25, 25), 0xFFFFFFu) << platform;
    EXPECT_EQ(px(35, 15), 0xFFFFFFu) << platform;
    EXPECT_NE(px(5, 33), 0xFFFFFFu) << platform;
    EXPECT_EQ(px(18, 44), 0xFFFFFFu) << platform;
    vekActivate(nullptr);
    vekKillCanvas(canvas);
    canvas = nullptr;
  }
}

}  // namespace
