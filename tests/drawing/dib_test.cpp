// DIB routines: row sizes, indexed and RGB encoding, decoding of 16-bit rows, blending into
// one-pixel DIBs, and a DIB written as a BMP file read back by a peer (Pillow).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "vekwin.h"

namespace {

// Rows are rounded up to whole 32-bit units: 17 pixels of one bit need 3 bytes and take 4, five
// bytes take 8, and 12 stays 12.
TEST(DibTest, RowSizesArePaddedToFourBytes) {
  EXPECT_EQ(vekwinDibLineSize(1, 24), 4);
  EXPECT_EQ(vekwinDibLineSize(5, 8), 8);
  EXPECT_EQ(vekwinDibLineSize(4, 24), 12);
  EXPECT_EQ(vekwinDibLineSize(17, 1), 4);
}

TEST(DibTest, IndexedDibGetsTheColoursUpToTheLargestIndex) {
  vekwinDib dib = {};
  dib.width = 3;
  dib.height = 2;
  dib.indexed = 1;
  ASSERT_TRUE(vekwinDibCreate(&dib));
  EXPECT_EQ(dib.header->biSize, 40u);
  EXPECT_EQ(dib.header->biBitCount, 8);
  EXPECT_EQ(dib.header->biClrUsed, 256u);
  const unsigned char index[6] = {0, 5, 1, 2, 3, 4};
  vekColor colours[256];
  for (int i = 0; i < 256; i++) colours[i] = vekEncodeColor(i, 2 * i, 3 * i);
  // The largest index in the data is 5, so table entries 0 to 5 are filled. Entry 5 is (5, 10,
  // 15).
  vekwinDibEncodeMapRect(&dib, index, colours, 0, 0, 3);
  EXPECT_EQ(dib.colors[5].rgbRed, 5);
  EXPECT_EQ(dib.colors[5].rgbBlue, 15);
  EXPECT_EQ(dib.colors[6].rgbRed, 0);  // beyond the largest index: untouched
  EXPECT_EQ(dib.bits[1], 5);
  EXPECT_EQ(dib.bits[4], 2);  // second row starts 4 bytes in
  vekwinDibKill(&dib);
  // The record is reused after the kill. A negative width has to be refused, not turned into a
  // buffer size.
  dib.width = -3;
  EXPECT_FALSE(vekwinDibCreate(&dib));
}

TEST(DibTest, SixteenBitRowsWithoutBitfieldsAre555) {
  vekwinDib dib = {};
  dib.width = 2;
  dib.height = 1;
  ASSERT_TRUE(vekwinDibCreate(&dib));
  // The bit count is changed after creation. The two pixels then need four bytes, which fit in the
  // row allocated for 24-bit pixels.
  dib.header->biBitCount = 16;
  dib.bits[0] = 0xFF;
  dib.bits[1] = 0x7F;  // 0x7FFF
  dib.bits[2] = 0x1F;
  dib.bits[3] = 0x00;  // 0x001F: pure blue
  unsigned char r[2], g[2], b[2];
  vekwinDibDecodeRgb(&dib, r, g, b);
  // Five-bit components are stretched to the full range, so 31 becomes 255 and not 248.
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(g[0], 255);
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(b[1], 255);
  vekwinDibKill(&dib);
}

TEST(DibTest, BlendingIntoAOnePixelDibTakesTheSourceStart) {
  vekwinDib dib = {};
  dib.width = 1;
  dib.height = 1;
  ASSERT_TRUE(vekwinDibCreate(&dib));
  const unsigned char r[4] = {200, 0, 0, 0}, z[4] = {}, a[4] = {255, 255, 255, 255};
  // A 2 x 2 source is shrunk into a single pixel, and source pixel 0 is the one taken. Full alpha
  // replaces the destination, and red is the third byte because pixels are stored blue, green,
  // red.
  vekwinDibBlendRgbaRect(&dib, r, z, z, a, 2, 0, 0, 2, 2);
  EXPECT_EQ(dib.bits[2], 200);
  vekwinDibKill(&dib);
}

// The caller owns the buffer and its size, and passes both to each call. A smaller DIB leaves the
// size alone; 100 x 2 needs 600 bytes of pixels against 320 for 10 x 10, so it has to grow. One
// free at the end replaces vekwinDibKill.
TEST(DibTest, CachedDibsReuseAndGrowTheBuffer) {
  unsigned char* buffer = nullptr;
  size_t size = 0;
  vekwinDib dib = {};
  dib.width = 10;
  dib.height = 10;
  ASSERT_TRUE(vekwinDibCreateCached(&dib, &buffer, &size));
  size_t first = size;
  dib.width = 2;
  dib.height = 2;
  ASSERT_TRUE(vekwinDibCreateCached(&dib, &buffer, &size));
  EXPECT_EQ(size, first);
  dib.width = 100;
  ASSERT_TRUE(vekwinDibCreateCached(&dib, &buffer, &size));
  EXPECT_GT(size, first);
  free(buffer);
}

TEST(DibTest, APeerReadsTheDibAsABmpFile) {
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "no Pillow";
  const int w = 5, h = 3;
  unsigned char r[w * h], g[w * h], b[w * h];
  for (int i = 0; i < w * h; i++) {
    r[i] = static_cast<unsigned char>(10 * i);
    g[i] = static_cast<unsigned char>(255 - i);
    b[i] = static_cast<unsigned char>(i);
  }
  vekwinDib dib = {};
  dib.width = w;
  dib.height = h;
  ASSERT_TRUE(vekwinDibCreate(&dib));
  vekwinDibEncodeRgb(&dib, r, g, b);
  size_t bits = size_t(vekwinDibLineSize(w, 24)) * h;
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  // The pixels follow the two headers directly, at 14 + 40 = 54, as a 24-bit DIB has no colour
  // table.
  fh.bfOffBits = sizeof fh + 40;
  fh.bfSize = DWORD(fh.bfOffBits + bits);
  char path[] = "/tmp/zk_dib_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(dib.header, 40, 1, f);
  fwrite(dib.bits, bits, 1, f);
  fclose(f);
  vekwinDibKill(&dib);
  // Pillow reports the pixel at (x, y) top-down: row 0 of the planes is its last row.
  std::string cmd = std::string("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('") + path +
                    "'); print(im.size, im.getpixel((0, 2)), im.getpixel((4, 0)))\"";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[256] = "";
  ASSERT_NE(fgets(out, sizeof out, p), nullptr);
  pclose(p);
  unlink(path);
  // Image row 2 is plane row 0, so (0, 2) is sample 0. (4, 0) lies in plane row 2 and is sample 2
  // * 5 + 4 = 14, giving 140, 255 - 14 = 241 and 14.
  EXPECT_STREQ(out, "(5, 3) (0, 255, 0) (140, 241, 14)\n");
}

}  // namespace
