// File handles and the registry: probing by extension and signature, lookups by name, the
// refusals of the handle, and the gray and binary fix-ups of palette images.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qz_test_support.h"

namespace {
// Builds small images with writeOne, opens the bytes again and checks what the registry and the
// file handle answer. The Registry tests put the bytes into temporary files and open them by path,
// which needs the system module, so smallBmp switches to the memory module only while it writes.
// The Handles tests open the bytes directly through MemoryOpen and compare pixels, color mode,
// palette and attributes after readImage. Several of them read the same image twice, because a
// handle must give the same result each time.
std::string tempPath(const char* name) { return std::string(::testing::TempDir()) + name; }

void writeFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

Bytes smallBmp() {
  qzBinFileSetCurrentModule(QZ_BIN_MEMORY);
  const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
  Bytes b = writeOne("BMP", nullptr, 2, 1, QZ_RGB | QZ_PACKED, QZ_BYTE, px);
  qzBinFileSetCurrentModule(QZ_BIN_SYSTEM);
  return b;
}

TEST(Registry, ProbesTheExtensionFirstThenEveryFormat) {
  const Bytes bmp = smallBmp();
  // The same BMP bytes go under a matching extension in capitals, the extension of another format,
  // none, a leading dot and a trailing dot; in each case the content has to decide.
  for (const char* name : {"probe.BMP", "probe.gif", "probe", ".hidden", "probe."}) {
    const std::string path = tempPath(name);
    writeFile(path, bmp);
    // Starts at -1 so that the 0 expected below proves the open wrote it.
    int error = -1;
    qzFile* f = qzFileOpen(path.c_str(), &error);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(error, 0);
    char format[13];
    qzFileGetInfo(f, format, nullptr, nullptr);
    EXPECT_STREQ(format, "BMP");
    qzFileClose(f);
  }
  int error = 0;
  EXPECT_EQ(qzFileOpen(tempPath("absent.bmp").c_str(), &error), nullptr);
  // A file that cannot be opened and one that no format recognizes give different codes; the text
  // below gives QZ_ERR_FORMAT.
  EXPECT_EQ(error, QZ_ERR_OPEN);
  writeFile(tempPath("text.txt"), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  EXPECT_EQ(qzFileOpen(tempPath("text.txt").c_str(), &error), nullptr);
  EXPECT_EQ(error, QZ_ERR_FORMAT);
}

TEST(Registry, NamesAreExactAndListsFollowCanWrite) {
  int error = 0;
  // Format names are compared with case, unlike the file extensions probed above.
  EXPECT_EQ(qzFileNew(tempPath("x.bmp").c_str(), "bmp", &error), nullptr);
  EXPECT_EQ(error, QZ_ERR_FORMAT);
  // The list call is not told the array's size, so the array must have room for all formats.
  const char* names[50];
  int count = 0;
  qzFormatList(names, &count);
  EXPECT_GE(count, 10);
  EXPECT_STREQ(names[0], "TIFF");
  EXPECT_STREQ(names[1], "JPEG");
  // Passing -1 for mode and type lists every compression; asking for RGB bytes leaves only NONE,
  // in step with the RLE refusal below.
  EXPECT_EQ(qzFormatCompressions("BMP", names, &count, -1, -1), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(qzFormatCompressions("BMP", names, &count, QZ_RGB, QZ_BYTE), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(names[0], "NONE");
  EXPECT_EQ(qzFormatCanWriteImage("BMP", "RLE", QZ_RGB, QZ_BYTE), QZ_ERR_COMPRESS);
  EXPECT_EQ(qzFormatCanWriteImage("NOPE", nullptr, QZ_RGB, QZ_BYTE), QZ_ERR_FORMAT);
  char description[64];
  EXPECT_EQ(qzFormatInfo("GIF", description, nullptr, nullptr), 0);
  EXPECT_STREQ(description, "Graphics Interchange Format");
}

class Handles : public MemoryFiles {};

TEST_F(Handles, RefusesIndicesTransfersAndModesItCannotServe) {
  const unsigned char px[2] = {0, 1};
  const qzColor pal[2] = {qzColorEncode(9, 9, 200), qzColorEncode(1, 2, 3)};
  MemoryOpen m(writeOne("BMP", nullptr, 2, 1, QZ_MAP, QZ_BYTE, px, pal, 2));
  ASSERT_NE(m.file, nullptr);
  unsigned char out[8];
  // The pixels are asked for before any image info was read through this handle, which gives an
  // error code.
  EXPECT_EQ(qzFileReadImageData(m.file, out, 1, -1), QZ_ERR_DATA);
  EXPECT_EQ(qzFileReadImageInfo(m.file, -1, nullptr, nullptr, nullptr, nullptr), QZ_ERR_DATA);
  // The file holds one image, so 0 is the only valid index.
  EXPECT_EQ(qzFileReadImageInfo(m.file, 1, nullptr, nullptr, nullptr, nullptr), QZ_ERR_DATA);
  int error = 0;
  // Three refused writes: palette indices wider than a byte, a width of 0, and a compression name
  // that is too long.
  Bytes none = writeOne("BMP", nullptr, 2, 1, QZ_MAP, QZ_USHORT, px, nullptr, 0, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
  writeOne("BMP", nullptr, 0, 1, QZ_MAP, QZ_BYTE, px, nullptr, 0, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
  writeOne("BMP", "LONGER-THAN-TWELVE", 2, 1, QZ_MAP, QZ_BYTE, px, nullptr, 0, &error);
  EXPECT_EQ(error, QZ_ERR_COMPRESS);
}

// The palette decides what a map image is described as, and the pixels follow it.
TEST_F(Handles, GrayAndBinaryPalettesAreFixedUp) {
  qzColor ramp[256], reversed[256];
  for (int i = 0; i < 256; ++i) ramp[i] = qzColorEncode(i, i, i), reversed[i] = qzColorEncode(255 - i, 255 - i, 255 - i);
  const qzColor blackWhite[2] = {0, 0xFFFFFF}, whiteBlack[2] = {0xFFFFFF, 0};
  const qzColor grays16[16] = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555,
                               0x666666, 0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB,
                               0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF};
  // Index 3 lies outside the two-color palettes on purpose; it has to come out like index 1.
  const unsigned char px[4] = {0, 1, 3, 1};
  struct Case {
    const char* name;
    const qzColor* palette;
    int count, space;
    unsigned char want[4];
  } cases[] = {
      {"ramp", ramp, 256, QZ_GRAY, {0, 1, 3, 1}},
      {"reversed", reversed, 256, QZ_GRAY, {255, 254, 252, 254}},
      {"sixteen grays", grays16, 16, QZ_GRAY, {0, 17, 51, 17}},
      {"black white", blackWhite, 2, QZ_BINARY, {0, 1, 1, 1}},
      {"white black", whiteBlack, 2, QZ_BINARY, {1, 0, 0, 0}},
  };
  // A gray palette replaces each index by its level: reversed turns 3 into 255 - 3 = 252, and
  // sixteen grays turns it into 0x33 = 51. A black and white palette gives bits with 1 for white,
  // so white black turns 0 into 1 and the other indices into 0.
  for (const Case& c : cases) {
    MemoryOpen m(writeOne("BMP", nullptr, 4, 1, QZ_MAP, QZ_BYTE, px, c.palette, c.count));
    ASSERT_NE(m.file, nullptr) << c.name;
    int error, mode;
    Bytes out = readImage(m.file, 0, 1, QZ_TOPDOWN, &error, nullptr, nullptr, &mode);
    EXPECT_EQ(error, 0) << c.name;
    EXPECT_EQ(qzColorSpace(mode), c.space) << c.name;
    EXPECT_EQ(Bytes(c.want, c.want + 4), out) << c.name;
    // The fix-up must start from the stored indices again. Applied to its own result, it would
    // turn 252 in the reversed case back into 3.
    EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), out) << c.name << " read again";
    qzColor palette[256];
    int count = 0;
    qzFileGetPalette(m.file, palette, &count);
    // The handle's palette now describes the converted pixels: the full ramp of 256 grays, or
    // black and white with white at 1, even where the file had them the other way round.
    EXPECT_EQ(count, c.space == QZ_GRAY ? 256 : 2) << c.name;
    EXPECT_EQ(palette[1], c.space == QZ_GRAY ? qzColorEncode(1, 1, 1) : 0xFFFFFFu) << c.name;
  }
}

// A transparent index follows the pixels when a gray palette turns them into levels.
TEST_F(Handles, TransparentIndicesFollowGrayLevels) {
  qzColor grays[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
  const unsigned char px[4] = {0, 1, 2, 3};
  Bytes file = writeOne("GIF", nullptr, 4, 1, QZ_MAP | QZ_TOPDOWN, QZ_BYTE, px, grays, 4, nullptr,
                        [](qzFile* f) {
                          // Index 2 has the color 0xAAAAAA, so after the conversion the attribute
                          // must read 170.
                          unsigned char t = 2;
                          qzFileSetAttribute(f, "TransparencyIndex", QZ_BYTE, 1, &t);
                        });
  MemoryOpen m(file);
  int error;
  EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), (Bytes{0, 85, 170, 255}));
  // A second read must not map the transparent value again: 170 is a level by now, not an index
  // into four colors.
  EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), (Bytes{0, 85, 170, 255}));  // again
  const auto* t = static_cast<const unsigned char*>(qzFileGetAttributeTyped(m.file, "TransparencyIndex", QZ_BYTE, 1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, 170);
}

TEST_F(Handles, ProgressStopsATransferAndTheHandleStaysUsable) {
  unsigned char px[20] = {};
  Bytes bytes = writeOne("PCX", nullptr, 4, 5, QZ_GRAY, QZ_BYTE, px);
  // Static because a lambda that captures nothing is what converts to the plain callback pointer;
  // set to 0 separately so that a repeated run counts afresh.
  static int steps;
  steps = 0;
  auto stopAtThird = [](int, const char*, const char*, int progress) {
    // Start and end reports (-1 and 1001) are left out of the count. Only the third step answers
    // 0; steps keeps rising after it, so the second read runs through.
    return (progress >= 0 && progress <= 1000 && ++steps == 3) ? 0 : 1;
  };
  // Installed after the image is written, so the steps of the write are not counted.
  qzCounterCallback previous = qzCounterSetCallback(nullptr, stopAtThird);
  {
    MemoryOpen m(bytes);
    int error;
    readImage(m.file, 0, 1, -1, &error);
    EXPECT_EQ(error, QZ_ERR_COUNTER);
    readImage(m.file, 0, 1, -1, &error);
    EXPECT_EQ(error, QZ_ERR_NONE);
  }
  // Restored once the block has closed the handle, so later tests do not meet this callback.
  qzCounterSetCallback(nullptr, previous);
}
}  // namespace
