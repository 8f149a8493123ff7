// Block transfers and DIBs: ternary ROPs, colour/monochrome conversion, stretching and
// mirroring, bottom-up DIB rows, GetDIBits round trips, bitmap formats.
#include "gdi_fixture.h"

#include <cstring>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class Blit : public GdiTest {};

// Colours stay distinct only up to 16 by 16 pixels: at 16 the product is 256, which wraps to 0 in
// a colour byte.
void paint_cells(Canvas& cv) {  // distinct colour per pixel
  for (int y = 0; y < cv.h; y++)
    for (int x = 0; x < cv.w; x++) SetPixelV(cv.dc, x, y, RGB(x * 16, y * 16, 100));
}

TEST_F(Blit, RopTable) {
  const COLORREF d = RGB(0x0F, 0xF0, 0x55), s = RGB(0x33, 0x33, 0xFF), p = RGB(0xAA, 0x00, 0xF0);
  // The last case can be checked by hand: with P = F0, S = CC and D = AA, P ^ D is 5A, masked with
  // S it is 48, and 48 ^ AA is E2, the ROP's index byte.
  const struct { DWORD rop; COLORREF want; } cases[] = {
      {SRCCOPY, s},
      {SRCINVERT, RGB(0x3C, 0xC3, 0xAA)},
      {SRCAND, RGB(0x03, 0x30, 0x55)},
      {SRCPAINT, RGB(0x3F, 0xF3, 0xFF)},
      {NOTSRCCOPY, RGB(0xCC, 0xCC, 0x00)},
      {DSTINVERT, RGB(0xF0, 0x0F, 0xAA)},
      {PATCOPY, p},
      {PATINVERT, RGB(0xA5, 0xF0, 0xA5)},
      {BLACKNESS, RGB(0, 0, 0)},
      {WHITENESS, kWhite},
      {DSTCOPY, d},
      {MERGECOPY, RGB(0x22, 0x00, 0xF0)},  // P and S
      // a ROP evaluated from its truth table: DSPDxax = ((P ^ D) & S) ^ D
      {0x00E20746, (((p ^ d) & s) ^ d) & 0xFFFFFF},
  };
  for (auto& c : cases) {
    // Fresh canvases for each ROP, so that no case starts from the result of the one before.
    Canvas src(2, 2, s), dst(2, 2, d);
    HBRUSH br = CreateSolidBrush(p);
    HGDIOBJ ob = SelectObject(dst.dc, br);
    BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, c.rop);
    EXPECT_EQ(dst.at(1, 1), c.want) << std::hex << c.rop;
    // A brush must be out of the DC before it is deleted.
    SelectObject(dst.dc, ob);
    DeleteObject(br);
  }
}

TEST_F(Blit, SrcInvertTwiceRestoresAndOverlapCopiesCorrectly) {
  Canvas img(8, 8), cv(8, 8, kBlue);
  paint_cells(img);
  BitBlt(cv.dc, 0, 0, 8, 8, img.dc, 0, 0, SRCINVERT);
  BitBlt(cv.dc, 0, 0, 8, 8, img.dc, 0, 0, SRCINVERT);
  // (d ^ s) ^ s is d again, so all 8 x 8 pixels are back to blue.
  EXPECT_EQ(cv.count(kBlue), 64);
  // overlapping move within one bitmap
  Canvas same(8, 1);
  for (int x = 0; x < 8; x++) SetPixelV(same.dc, x, 0, RGB(x, 0, 0));
  // Source 0..5 and destination 2..7 overlap. A plain left-to-right copy would overwrite pixel 2
  // with 0 before reading it, and pixel 4 would get 0 instead of 2.
  BitBlt(same.dc, 2, 0, 6, 1, same.dc, 0, 0, SRCCOPY);
  for (int x = 2; x < 8; x++) EXPECT_EQ(same.at(x, 0), RGB(x - 2, 0, 0));
}

TEST_F(Blit, MonochromeToColourUsesTheDestinationColours) {
  // The highest bit is the leftmost pixel: 0xA0 is 1010 0000. The second byte only pads the row to
  // a whole word.
  const BYTE bits[2] = {0xA0, 0x00};  // row 0: 1 0 1 0
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  Canvas cv(4, 1);
  SetTextColor(cv.dc, kRed);  // 0 bits
  SetBkColor(cv.dc, kBlue);   // 1 bits
  BitBlt(cv.dc, 0, 0, 4, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(cv.at(0, 0), kBlue);
  EXPECT_EQ(cv.at(1, 0), kRed);
  EXPECT_EQ(cv.at(2, 0), kBlue);
  EXPECT_EQ(cv.at(3, 0), kRed);
  // colour to monochrome: the source background colour becomes 1, the rest 0
  Canvas src(4, 1, kRed);
  // The row is now red, red, white, red. Against a red background colour that gives the bits 1 1 0
  // 1, or 0xD0.
  SetPixelV(src.dc, 2, 0, kWhite);
  SetBkColor(src.dc, kRed);
  BitBlt(mdc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
  BYTE out[2] = {0, 0};
  GetBitmapBits(mono, 2, out);
  // Only the high four bits belong to the 4-pixel row, so the rest are masked off.
  EXPECT_EQ(out[0] & 0xF0, 0xD0);
  SelectObject(mdc, old);
  DeleteObject(mono);
  DeleteDC(mdc);
}

TEST_F(Blit, StretchIsNearestNeighbourAndNegativeExtentsMirror) {
  Canvas img(2, 2);
  SetPixelV(img.dc, 0, 0, kRed);
  SetPixelV(img.dc, 1, 0, kBlue);
  SetPixelV(img.dc, 0, 1, kWhite);
  SetPixelV(img.dc, 1, 1, RGB(0, 255, 0));
  Canvas cv(6, 6);
  SetStretchBltMode(cv.dc, COLORONCOLOR);
  StretchBlt(cv.dc, 0, 0, 6, 6, img.dc, 0, 0, 2, 2, SRCCOPY);
  // Two pixels spread over six, so destination columns 0 to 2 show source column 0 and columns 3
  // to 5 show column 1; rows go the same way.
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(cv.at(x, y), img.at(x / 3, y / 3)) << x << "," << y;
  Canvas m(4, 2);
  StretchBlt(m.dc, 4, 0, -4, 2, img.dc, 0, 0, 2, 2, SRCCOPY);  // mirrored into [0, 4)
  // With the extent running leftwards from 4, source column 0 lands at x = 3 and column 1 at the
  // left edge.
  EXPECT_EQ(m.at(0, 0), kBlue);
  EXPECT_EQ(m.at(3, 0), kRed);
  EXPECT_EQ(m.at(0, 1), RGB(0, 255, 0));
}

TEST_F(Blit, BottomUpDibsWithPaddedRows) {
  // 3 x 2, 24 bits: rows of 9 bytes padded to 12; the first row in memory is the bottom one.
  BYTE bits[24] = {};
  // Pixels are stored blue, green, red, and the row counts from the bottom of the image: put(1, 2,
  // ...) writes bytes 18 to 20, the last pixel of the top row.
  auto put = [&](int row, int x, COLORREF c) {
    bits[row * 12 + x * 3] = GetBValue(c);
    bits[row * 12 + x * 3 + 1] = GetGValue(c);
    bits[row * 12 + x * 3 + 2] = GetRValue(c);
  };
  put(0, 0, kRed);   // bottom-left
  put(1, 2, kBlue);  // top-right
  BITMAPINFO bmi{};
  // A positive height, here 2, is what makes the rows bottom-up. The image size may stay 0 for
  // BI_RGB.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  Canvas cv(6, 4, kWhite);
  SetStretchBltMode(cv.dc, COLORONCOLOR);
  StretchDIBits(cv.dc, 0, 0, 3, 2, 0, 0, 3, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(cv.at(0, 1), kRed);
  EXPECT_EQ(cv.at(2, 0), kBlue);
  // This pixel was never set, so its zero bytes must arrive as black over the white canvas.
  EXPECT_EQ(cv.at(1, 0), RGB(0, 0, 0));
  // 8 bits with a colour table, 5 pixels wide: rows padded to 8 bytes, zoomed by 2
  struct { BITMAPINFOHEADER h; RGBQUAD c[2]; } bmi8{};
  // The colour table follows the header directly in memory, which is what lets the struct be
  // passed as a BITMAPINFO. The last two fields limit it to the two entries present.
  bmi8.h = {sizeof(BITMAPINFOHEADER), 5, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 2};
  bmi8.c[0] = RGBQUAD{0, 0, 0, 0};
  bmi8.c[1] = RGBQUAD{255, 0, 0, 0};  // blue
  // The three 9s are row padding. They lie outside the two-entry table, so they must not be taken
  // for pixels.
  const BYTE idx[8] = {1, 0, 1, 0, 1, 9, 9, 9};
  Canvas z(10, 2, kWhite);
  StretchDIBits(z.dc, 0, 0, 10, 2, 0, 0, 5, 1, idx, reinterpret_cast<BITMAPINFO*>(&bmi8), DIB_RGB_COLORS, SRCCOPY);
  for (int x = 0; x < 10; x++) EXPECT_EQ(z.at(x, 1), (x / 2) % 2 == 0 ? kBlue : RGB(0, 0, 0)) << x;
}

TEST_F(Blit, GetDibitsRoundTripsThroughSetDibits) {
  Canvas img(5, 3);
  paint_cells(img);
  HBITMAP copy = CreateCompatibleBitmap(img.dc, 5, 3);
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Five pixels of 3 bytes make 15, padded to 16 per row.
  std::vector<BYTE> bits(16 * 3);
  // GetDIBits requires that the bitmap is not selected into a DC. The DC itself stays usable with
  // its former bitmap in place.
  SelectObject(img.dc, img.old);  // read the bitmap out of its DC
  ASSERT_EQ(GetDIBits(img.dc, img.bm, 0, 3, bits.data(), &bmi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(bits[2], 0);                          // bottom row first: pixel (0, 2) red = 0
  EXPECT_EQ(bits[1], 2 * 16);                     // green = y * 16
  ASSERT_EQ(SetDIBits(img.dc, copy, 0, 3, bits.data(), &bmi, DIB_RGB_COLORS), 3);
  // The bitmap goes back in before img is read again below, and img.old once more holds the one it
  // replaced.
  img.old = SelectObject(img.dc, img.bm);
  HDC cdc = CreateCompatibleDC(nullptr);
  HGDIOBJ o = SelectObject(cdc, copy);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(GetPixel(cdc, x, y), img.at(x, y));
  SelectObject(cdc, o);
  DeleteDC(cdc);
  DeleteObject(copy);
}

TEST_F(Blit, MonochromeBitmapsHaveWordAlignedTopDownRows) {
  // 17 pixels need 3 bytes, which word alignment rounds up to 4. Bit 0x01 of a row's second byte
  // is pixel 8 + 7 = 15.
  const BYTE bits[] = {0xFF, 0x80, 0x00, 0x00,   // row 0: 9 set pixels, then padding
                       0x00, 0x01, 0x00, 0x00};  // row 1: pixel 15
  HBITMAP b = CreateBitmap(17, 2, 1, 1, bits);
  BITMAP info;
  ASSERT_EQ(GetObjectA(b, sizeof info, &info), (int)sizeof info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidthBytes, 4);
  PlatPixels px = plat_test_bitmap_pixels(b);
  // With no DC to supply text and background colours, set bits read as white and clear bits as
  // black.
  EXPECT_EQ(px.at(8, 0), kWhite);
  EXPECT_EQ(px.at(9, 0), RGB(0, 0, 0));
  EXPECT_EQ(px.at(15, 1), kWhite);
  EXPECT_EQ(px.at(16, 1), RGB(0, 0, 0));
  DeleteObject(b);
}

TEST_F(Blit, CompatibleBitmapFollowsTheSelectedFormat) {
  HDC mdc = CreateCompatibleDC(nullptr);  // holds the 1x1 monochrome bitmap
  // The new bitmap takes its format from the one selected in the DC, so a fresh memory DC gives 1
  // bit per pixel and the canvas below gives 32.
  HBITMAP mono = CreateCompatibleBitmap(mdc, 4, 4);
  BITMAP info;
  GetObjectA(mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  Canvas cv(2, 2);
  HBITMAP colour = CreateCompatibleBitmap(cv.dc, 4, 4);
  GetObjectA(colour, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteDC(mdc);
}

TEST_F(Blit, MaskBltChoosesTheRopPerMaskBit) {
  const BYTE mbits[2] = {0x50, 0};  // 0 1 0 1
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, mbits);
  Canvas src(4, 1, kRed), cv(4, 1, kBlue);
  // MAKEROP4 takes the foreground ROP first: set mask bits copy the source, clear ones keep the
  // destination. Pixels 1 and 3 turn red, the others stay blue.
  MaskBlt(cv.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, DSTCOPY));
  EXPECT_EQ(cv.at(0, 0), kBlue);
  EXPECT_EQ(cv.at(1, 0), kRed);
  EXPECT_EQ(cv.at(3, 0), kRed);
  DeleteObject(mask);
}

TEST_F(Blit, PlgBltMapsOntoAParallelogram) {
  Canvas img(4, 2);
  paint_cells(img);
  Canvas cv(8, 8, kWhite);
  // The points are the images of the upper-left, upper-right and lower-left corners; the fourth
  // follows from them as (6, 3). The target is thus 4 by 2, the size of the source.
  const POINT pts[3] = {{2, 1}, {6, 1}, {2, 3}};  // axis-aligned: a plain copy to (2, 1)
  ASSERT_TRUE(PlgBlt(cv.dc, pts, img.dc, 0, 0, 4, 2, nullptr, 0, 0));
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(cv.at(2 + x, 1 + y), img.at(x, y));
  EXPECT_EQ(cv.at(1, 1), kWhite);
}

}  // namespace

namespace {

// Every pixel of a canvas, to compare a transfer against one computed pixel by pixel.
std::vector<COLORREF> pixels(const Canvas& cv) {
  // Row by row, so pixel (x, y) is at y * w + x; the test below indexes with its width of 12.
  std::vector<COLORREF> v;
  for (int y = 0; y < cv.h; y++)
    for (int x = 0; x < cv.w; x++) v.push_back(cv.at(x, y));
  return v;
}

TEST_F(Blit, RowTransfersMatchThePixelRuleThroughClipsOverlapsAndScaling) {
  // Moves within one surface in each direction, through a clip of two rectangles, and
  // transfers from another surface unscaled, doubled and mirrored; each pixel is checked
  // against the nearest-neighbour rule on the surfaces as they were before.
  const struct { bool same; int x, y, w, h, xs, ys, ws, hs; DWORD rop; } cases[] = {
      {true, 2, 1, 9, 8, 0, 0, 9, 8, SRCCOPY},    {true, 0, 0, 9, 8, 2, 1, 9, 8, SRCCOPY},
      {true, 1, 3, 10, 6, 0, 1, 10, 6, SRCINVERT}, {true, 0, 1, 12, 8, 0, 0, 12, 8, SRCPAINT},
      {false, 1, 1, 8, 6, 0, 0, 8, 6, SRCCOPY},    {false, 0, 0, 12, 10, 1, 1, 6, 5, SRCCOPY},
      {false, 0, 0, 12, 10, 6, 0, -6, 5, SRCAND},  {false, 2, 2, 5, 5, 3, 3, 5, 5, NOTSRCCOPY},
  };
  for (const auto& c : cases) {
    Canvas dst(12, 10), other(12, 10);
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 12; x++) {
        SetPixelV(dst.dc, x, y, RGB(x * 20, y * 25, 7));
        SetPixelV(other.dc, x, y, RGB(200 - x * 9, 5, y * 21));
      }
    // A reference, not a second canvas: in the "same" cases source and destination share one DC,
    // which makes the overlap real.
    const Canvas& src = c.same ? dst : other;
    // Both snapshots are taken before the transfer, as the expected value depends on the old
    // pixels even where the blit overwrites its own source.
    std::vector<COLORREF> before = pixels(dst), from = pixels(src);
    // Together the two rectangles leave out columns 5 and 6 completely, and rows 0, 1 and 9 of the
    // right-hand part.
    HRGN clip = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(7, 2, 12, 9);
    CombineRgn(clip, clip, right, RGN_OR);
    // SelectClipRgn works with a copy, so the region can be deleted while the DC lives on.
    SelectClipRgn(dst.dc, clip);
    StretchBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, c.ws, c.hs, c.rop);
    SelectClipRgn(dst.dc, nullptr);
    DeleteObject(clip);
    DeleteObject(right);
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 12; x++) {
        COLORREF want = before[(size_t)(y * 12 + x)];
        // True for pixels inside the clip region, the ones that may change. Outside it, or outside
        // the destination rectangle, the old value is expected.
        bool clipped = x < 5 || (x >= 7 && y >= 2 && y < 9);
        if (clipped && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h) {
          int i = x - c.x, j = y - c.y, sw = std::abs(c.ws);
          // Scaled pixels are sampled at their centre. For 6 columns drawn over 12, i = 5 gives 11
          // * 6 / 24 = 2 after truncation; equal sizes map one to one.
          int si = sw == c.w ? i : (2 * i + 1) * sw / (2 * c.w), sj = c.hs == c.h ? j : (2 * j + 1) * c.hs / (2 * c.h);
          if (c.ws < 0) si = sw - 1 - si;
          // A negative source width reaches left from xs. With xs = 6 and ws = -6 the columns are
          // 0 to 5, read backwards: i = 0 gives si = 5 and sx = 5, i = 11 gives sx = 0.
          int sx = (c.ws < 0 ? c.xs + c.ws : c.xs) + si, sy = c.ys + sj;
          COLORREF s = from[(size_t)(sy * 12 + sx)], d = want;
          switch (c.rop) {
            case SRCCOPY: want = s; break;
            case SRCINVERT: want = s ^ d; break;
            case SRCPAINT: want = s | d; break;
            case SRCAND: want = s & d; break;
            // The inversion also sets the top byte, which is zero in a pixel's COLORREF, so it is
            // masked off.
            case NOTSRCCOPY: want = ~s & 0xFFFFFF; break;
          }
        }
        EXPECT_EQ(dst.at(x, y), want) << "case " << (&c - cases) << " at " << x << "," << y;
      }
  }
}

}  // namespace
