// Image records and the compatibility interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qz_test_support.h"
#include "qzcompat.h"
#include "qzimage.h"

namespace {
// Exercises image records in memory and on disk, then the plain-array interface layered over the
// same files. Records are created, changed, compared and destroyed by hand, so a test owns what it
// creates, loads or duplicates. The disk tests write a small BMP under the test directory, close
// or finish it, and read the same path back. The last test also installs a process-wide progress
// callback and has to remove it before it ends.
std::string tempPath(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(ImageRecords, CreationFillsNeutralChromaAndRefusesBadModes) {
  qzImage* ycc = qzImageCreate(4, 4, QZ_YCBCR, QZ_BYTE);
  ASSERT_NE(ycc, nullptr);
  // Luma starts at 0 but byte chroma at 128, the zero-colour point of unsigned samples. Float
  // chroma is signed, so its neutral value is 0.
  EXPECT_EQ(ycc->planes[0][5], 0);
  EXPECT_EQ(ycc->planes[1][5], 128);
  EXPECT_EQ(ycc->planes[2][15], 128);
  qzImageDestroy(ycc);
  qzImage* f = qzImageCreate(4, 4, QZ_YCBCR, QZ_FLOAT);
  EXPECT_EQ(f->planes[2][0], 0);
  qzImageDestroy(f);
  EXPECT_EQ(qzImageCreate(4, 4, QZ_MAP, QZ_USHORT), nullptr);
  qzImage* g = qzImageCreate(2, 2, QZ_GRAY, QZ_BYTE);
  // Length -1 has the call measure the string. The stored count is 4: three letters plus the
  // terminating zero, which d[3] checks.
  qzImageSetAttribute(g, "Description", QZ_BYTE, -1, "abc");
  int count = 0;
  const auto* d = static_cast<const char*>(qzImageGetAttribute(g, "Description", nullptr, &count));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(d[3], 0);
  qzImageReshape(g, 3, 3);
  EXPECT_EQ(g->width, 3);
  EXPECT_EQ(g->size, 9);
  qzImage* copy = qzImageDuplicate(g);
  EXPECT_TRUE(qzImageMatch(g, copy));
  EXPECT_NE(qzImageGetAttribute(copy, "Description", nullptr, nullptr), nullptr);
  qzImageDestroy(copy);
  qzImageDestroy(g);
}

TEST(ImageRecords, BinaryAndGrayFixUps) {
  qzImage* g = qzImageCreate(2, 2, QZ_GRAY, QZ_BYTE);
  const unsigned char levels[4] = {0, 255, 1, 0};
  std::memcpy(g->planes[0], levels, 4);
  EXPECT_TRUE(qzImageIsBinary(g));
  qzImageSetBinary(g);
  // After both calls the 255 has become 1, so the samples are plain 0 and 1 as binary mode
  // expects.
  qzImageMakeBinary(g);
  EXPECT_EQ(qzColorSpace(g->colorSpace), QZ_BINARY);
  EXPECT_EQ(g->planes[0][1], 1);
  qzImageDestroy(g);
  qzImage* m = qzImageCreate(2, 1, QZ_MAP, QZ_BYTE);
  m->palette[0] = qzColorEncode(9, 9, 9);
  m->palette[1] = qzColorEncode(1, 2, 3);
  m->paletteCount = 2;
  qzImageFixMapGray(m);
  EXPECT_EQ(qzColorSpace(m->colorSpace), QZ_MAP);  // one colour entry: nothing changes
  qzImageDestroy(m);
}

TEST(ImageRecords, LoadAndSaveThroughFiles) {
  qzImage* image = qzImageCreate(3, 2, QZ_MAP, QZ_BYTE);
  for (int k = 0; k < 6; ++k) image->planes[0][k] = static_cast<unsigned char>(k % 3);
  image->palette[0] = qzColorEncode(200, 0, 0);
  image->palette[1] = qzColorEncode(0, 200, 0);
  image->palette[2] = qzColorEncode(0, 0, 200);
  image->paletteCount = 3;
  const std::string path = tempPath("record.bmp");
  int error = 0;
  qzFile* file = qzFileNew(path.c_str(), "BMP", &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(qzFileSaveImage(file, image), 0);
  qzFileClose(file);
  qzImage* back = qzFileImageLoad(path.c_str(), 0, &error);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::memcmp(back->planes[0], image->planes[0], 6), 0);
  EXPECT_EQ(back->paletteCount, 3);
  EXPECT_EQ(back->palette[2], qzColorEncode(0, 0, 200));
  file = qzFileOpen(path.c_str(), &error);
  // One pixel wider than the stored 3x2 picture: loading a frame into an existing record demands
  // matching dimensions and reports QZ_ERR_DATA otherwise.
  qzImage* other = qzImageCreate(4, 2, QZ_MAP, QZ_BYTE);
  qzFileLoadImageFrame(file, 0, other, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
  qzFileClose(file);
  qzImageDestroy(other);
  qzImageDestroy(back);
  qzImageDestroy(image);
}

TEST(Compat, CodesCallbacksAndOneCallLoads) {
  EXPECT_EQ(qzFormatNameToCode("GIF", "LZW"), 258);
  EXPECT_EQ(qzFormatNameToCode("BMP", "NONE"), 0);
  EXPECT_EQ(qzFormatNameToCode("PNG", "NONE"), -1);
  EXPECT_EQ(qzRegisterCallback(nullptr, 0, 5), 0);
  const unsigned char map[4] = {0, 1, 1, 0};
  const qzColor palette[2] = {qzColorEncode(10, 20, 30), qzColorEncode(40, 50, 60)};
  const std::string path = tempPath("compat.bmp");
  EXPECT_EQ(qzSaveMap(2, 2, 0, map, 2, palette, path.c_str()), 0);
  // Starts at a value that is neither a known code nor the -1 for an unknown pair, so the 0 below
  // must come from the call.
  int code = -2;
  EXPECT_EQ(qzGetFileFormat(path.c_str(), &code), 0);
  EXPECT_EQ(code, 0);
  unsigned char rgb[12];
  EXPECT_EQ(qzLoadRGB(path.c_str(), rgb, rgb + 4, rgb + 8), 0);
  // The bottom line holds indices 0 and 1. Pixel 1 is (40, 50, 60), so red is 40 at rgb[1] and
  // blue 60 at rgb[8 + 1]; green of pixel 0 is 20 at rgb[4].
  EXPECT_EQ(rgb[1], 40);  // red plane, bottom line first
  EXPECT_EQ(rgb[4], 20);
  EXPECT_EQ(rgb[9], 60);
  EXPECT_EQ(qzSaveRGB(2, 2, 258, rgb, rgb + 4, rgb + 8, tempPath("compat.gif").c_str()), QZ_ERR_DATA);
  EXPECT_EQ(qzSaveRGB(2, 2, 9, rgb, rgb + 4, rgb + 8, tempPath("compat.x").c_str()), QZ_ERR_FORMAT);
  // Static, because a lambda that captures nothing can still reach it, and only such a lambda
  // converts to a plain function pointer. The separate reset keeps the count right when the test
  // is repeated in one process.
  static int calls;
  calls = 0;
  auto progress = [](const char*, int percent, int) {
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    ++calls;
    return 0;
  };
  EXPECT_EQ(qzRegisterCallback(reinterpret_cast<qzCompatCallback>(+progress), QZ_CB_PROGRESS, -1), 1);
  unsigned char indices[4];
  qzColor read[256];
  EXPECT_EQ(qzLoadMap(path.c_str(), indices, read), 0);
  EXPECT_EQ(calls, 2);
  // Clears the callback at both levels, so later tests do not call into this one's counter.
  qzRegisterCallback(nullptr, QZ_CB_PROGRESS, -1);
  qzCounterSetCallback(nullptr, nullptr);
}
}  // namespace
