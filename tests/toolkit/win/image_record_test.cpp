// Image records: bit depth and colour count from the colour attributes, the colour table, the
// transparent index, bottom-up padded pixel rows and the top-down transparency mask.
#include <cstring>

#include "win/zopwinimagerecord.h"
#include "win_fixture.h"

namespace {

// An image needs no dialog or window here. Attributes are stored first and mapping then builds the
// record from them, so colours have to be set before mapped() is called.
class ImageRecordTest : public DriverTest {
 protected:
  // The record still belongs to the image and is freed with it, so tests only read it.
  static zopwinImageRecord* mapped(Zhandle* image) {
    ZopMap(image);
    return static_cast<zopwinImageRecord*>(image->nativeHandle);
  }
  // A colour's attribute name is its index in decimal, so index 17 is stored under "17".
  static void colour(Zhandle* image, int index, const char* value) {
    char name[8];
    std::snprintf(name, sizeof name, "%d", index);
    ZopStoreAttribute(image, name, value);
  }
  static bool sameColour(RGBQUAD q, int r, int g, int b) {
    return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b && q.rgbReserved == 0;
  }
};

TEST_F(ImageRecordTest, SixteenColoursGiveFourBitsWithThePixelsBottomUp) {
  // 3 x 2: rows of 2 bytes padded to 4; the even pixel of each pair in the high nibble.
  const unsigned char pixels[] = {1, 2, 3, 4, 5, 15};
  Zhandle* image = ZopImage(3, 2, pixels);
  colour(image, 1, "10 20 30");
  colour(image, 2, "not a colour");
  zopwinImageRecord* r = mapped(image);
  ASSERT_NE(r, nullptr);
  const BITMAPINFOHEADER& h = r->info->bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 4);
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  // No attribute 16 is set, so the image stays at 16 colours and 4 bits a pixel.
  EXPECT_EQ(h.biClrUsed, 16u);
  EXPECT_TRUE(sameColour(r->colours[1], 10, 20, 30));
  EXPECT_TRUE(sameColour(r->colours[2], 0, 128, 0));  // unreadable: standard palette
  EXPECT_TRUE(sameColour(r->colours[7], 192, 192, 192));
  EXPECT_TRUE(sameColour(r->colours[8], 128, 128, 128));
  EXPECT_TRUE(sameColour(r->colours[12], 0, 0, 255));
  EXPECT_TRUE(sameColour(r->colours[15], 255, 255, 255));
  // The second row, 4 5 15, comes first as 45 F0, then the first row, 1 2 3, as 12 30. The unused
  // low nibble and the padding are zero.
  const unsigned char bottomFirst[] = {0x45, 0xF0, 0, 0, 0x12, 0x30, 0, 0};
  EXPECT_EQ(std::memcmp(r->bits, bottomFirst, sizeof bottomFirst), 0);
  EXPECT_EQ(r->transparent, -1);
  EXPECT_STREQ(ZopGetAttribute(image, "_TRANSP_INDEX"), "-1");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r->mask[i], 0) << i;
}

TEST_F(ImageRecordTest, ColourCountStopsAtTheFirstMissingAttribute) {
  const unsigned char pixels[] = {17, 0, 16, 3, 17};
  Zhandle* image = ZopImage(5, 1, pixels);
  colour(image, 16, "1 2 3");
  colour(image, 17, "4 5 6");
  colour(image, 19, "7 8 9");
  zopwinImageRecord* r = mapped(image);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->info->bmiHeader.biBitCount, 8);
  // Attribute 16 is what moves the image to 8 bits. Counting goes on through 17 and stops at the
  // missing 18, so indexes 0 to 17 make 18 colours and the value under 19 is not reached.
  EXPECT_EQ(r->info->bmiHeader.biClrUsed, 18u);
  EXPECT_TRUE(sameColour(r->colours[17], 4, 5, 6));
  // Five one-byte pixels are padded to eight, the next multiple of 4.
  const unsigned char row[] = {17, 0, 16, 3, 17, 0, 0, 0};
  EXPECT_EQ(std::memcmp(r->bits, row, sizeof row), 0);
}

TEST_F(ImageRecordTest, FirstBgcolorEntryIsTransparentAndMarkedInTheMask) {
  // 10 x 2 so a mask row spans two bytes; rows of the mask run top first.
  unsigned char pixels[20] = {};
  pixels[0] = 20;
  pixels[9] = 20;
  pixels[10 + 1] = 20;
  pixels[10 + 5] = 21;
  Zhandle* image = ZopImage(10, 2, pixels);
  // Every index from 16 on is filled, because a gap would end the count before 20 and 21.
  for (int i = 16; i <= 21; ++i) colour(image, i, "9 9 9");
  colour(image, 20, "BGCOLOR");
  colour(image, 21, "BGCOLOR");
  ZopStoreAttribute(image, "BGCOLOR", "50 60 70");
  zopwinImageRecord* r = mapped(image);
  ASSERT_NE(r, nullptr);
  // Both entries take the image's BGCOLOR, but only the lower index becomes the transparent one.
  EXPECT_EQ(r->transparent, 20);
  EXPECT_STREQ(ZopGetAttribute(image, "_TRANSP_INDEX"), "20");
  EXPECT_TRUE(sameColour(r->colours[20], 50, 60, 70));
  EXPECT_TRUE(sameColour(r->colours[21], 50, 60, 70));
  // The leftmost pixel is the highest bit. Top row: pixel 0 gives 80, and pixel 9, the second of
  // the next byte, gives 40. Second row: pixel 1 gives 40, while pixel 5 has index 21 and stays
  // unmarked.
  const unsigned char mask[] = {0x80, 0x40, 0x40, 0x00};
  EXPECT_EQ(std::memcmp(r->mask, mask, sizeof mask), 0);
}

TEST_F(ImageRecordTest, HotspotWithoutBgcolorMakesIndexZeroTransparentBlack) {
  const unsigned char pixels[] = {0, 1};
  Zhandle* image = ZopImage(2, 1, pixels);
  colour(image, 0, "255 0 0");
  ZopStoreAttribute(image, "HOTSPOT", "0:0");
  zopwinImageRecord* r = mapped(image);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(ZopGetAttribute(image, "_TRANSP_INDEX"), "0");
  // The red stored for index 0 is replaced by black.
  EXPECT_TRUE(sameColour(r->colours[0], 0, 0, 0));
  // Only the first pixel has index 0, so only the top bit is set.
  EXPECT_EQ(r->mask[0], 0x80);
  // Destroying the image frees its record (the sanitizer build checks for leaks).
  ZopDestroy(image);
}

}  // namespace
