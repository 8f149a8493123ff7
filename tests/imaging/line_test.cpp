// The line layer: bit unpacking and scaling, orientation, layouts, sign adjustment, conversion to
// bytes and the colour conversions, on one file line at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzfile.h"

namespace {
// Drives the line layer without any real file: a Line is a qzFile whose geometry, modes and types
// are set by hand. A read test sets special fields such as convertBits, switchType or
// reversedSamples first, then calls load, which allocates the line buffer and fills it with raw
// file bytes, and then reads the line into a caller's array. Write tests go the other way and
// inspect lineBuffer. The order matters because the buffer is set up from the fields as they stand
// at that moment. The buffer belongs to the Line and is freed with it.
struct Line : qzFile {
  // The format's colour mode starts equal to the file's; a test that needs them to differ, as with
  // a map turned gray, overwrites formatColorMode afterwards.
  Line(int w, int h, int fileMode, int fileType, int userMode, int userType) : qzFile{} {
    qzFileInit(this);
    width = w, height = h;
    fileColorMode = formatColorMode = fileMode, fileDataType = fileType;
    userColorMode = userMode, userDataType = userType;
  }
  ~Line() { std::free(lineBuffer); }
  // The bytes must fit the buffer that the fields call for. A failed ASSERT here leaves load
  // alone, not the calling test, which runs on.
  void load(const void* bytes, size_t n) {
    ASSERT_EQ(qzFileLineBufferInit(this), QZ_ERR_NONE);
    std::memcpy(lineBuffer, bytes, n);
  }
};

TEST(LineLayer, OneBitGrayUnpacksUnscaled) {
  Line l(10, 1, QZ_GRAY, QZ_BYTE, QZ_GRAY, QZ_BYTE);
  l.convertBits = 1;
  // Bits are taken from the top down: 0xA5 is 10100101 and the first two bits of 0xC0 are 11,
  // giving ten pixels. They stay 0 and 1 rather than becoming 0 and 255.
  const unsigned char bits[] = {0xA5, 0xC0};
  l.load(bits, 2);
  unsigned char out[10];
  qzFileLineBufferRead(&l, out, 0, 0);
  const unsigned char want[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
  EXPECT_EQ(std::memcmp(out, want, 10), 0);
}

TEST(LineLayer, TwoAndFourBitGrayScaleOnlyWhenTheFormatDeclaredGray) {
  struct Case {
    int bits, formatMode;
    unsigned char packed, first, second;
  } cases[] = {
      {2, QZ_GRAY, 0xC0, 255, 0},  // 3 -> 255
      {4, QZ_GRAY, 0xF8, 255, 136},
      {4, QZ_MAP, 0xF8, 15, 8},  // a map turned gray by its palette keeps its indices
  };
  for (const Case& c : cases) {
    Line l(2, 1, QZ_GRAY, QZ_BYTE, QZ_GRAY, QZ_BYTE);
    l.formatColorMode = c.formatMode;
    l.convertBits = c.bits;
    l.load(&c.packed, 1);
    unsigned char out[2];
    qzFileLineBufferRead(&l, out, 0, 0);
    EXPECT_EQ(out[0], c.first) << c.bits;
    EXPECT_EQ(out[1], c.second) << c.bits;
  }
}

TEST(LineLayer, BottomUpFileLineZeroIsTheTopDownCallersLastLine) {
  Line l(2, 3, QZ_GRAY, QZ_BYTE, QZ_GRAY | QZ_TOPDOWN, QZ_BYTE);
  const unsigned char line[] = {7, 8};
  l.load(line, 2);
  unsigned char out[6] = {};
  qzFileLineBufferRead(&l, out, 0, 0);
  EXPECT_EQ(out[4], 7);
  EXPECT_EQ(out[5], 8);
  EXPECT_EQ(out[0], 0);
}

TEST(LineLayer, PackedRgbWithAlphaIntoPlanarWithoutAlphaDropsAlpha) {
  Line l(2, 1, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_BYTE, QZ_RGB, QZ_BYTE);
  const unsigned char px[] = {1, 2, 3, 4, 5, 6, 7, 8};
  l.load(px, 8);
  unsigned char out[6];
  qzFileLineBufferRead(&l, out, 0, 0);
  // Packed input holds pixels (1, 2, 3) and (5, 6, 7) with alphas 4 and 8. The planar result is
  // the reds 1 5, the greens 2 6 and the blues 3 7.
  const unsigned char want[] = {1, 5, 2, 6, 3, 7};
  EXPECT_EQ(std::memcmp(out, want, 6), 0);
}

// Blue, green, red (alpha) and alpha, blue, green, red pixels reach the caller as red, green,
// blue (alpha) in every layout, and the caller's line written back gives the stored bytes again.
TEST(LineLayer, ReversedSamplesAreReorderedBothWays) {
  struct Case {
    int reversed, fileMode, userMode;
  } cases[] = {
      {3, QZ_RGB | QZ_PACKED, QZ_RGB},
      {3, QZ_RGB | QZ_PACKED, QZ_RGB | QZ_ALPHA},
      {3, QZ_RGB | QZ_PACKED, QZ_RGB | QZ_PACKED},
      {3, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_RGB | QZ_ALPHA},
      {3, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_RGB},
      {3, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_RGB | QZ_PACKED | QZ_ALPHA},
      {4, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_RGB | QZ_ALPHA},
      {4, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_RGB},
      {4, QZ_RGB | QZ_PACKED | QZ_ALPHA, QZ_RGB | QZ_PACKED | QZ_ALPHA},
  };
  const int w = 37, h = 2;  // not a multiple of any vector width
  for (const Case& c : cases) {
    // Samples per pixel on the file side and on the caller's side; they differ when alpha is added
    // or dropped.
    const int nf = qzColorModeDepth(c.fileMode), nc = qzColorModeDepth(c.userMode);
    const bool packed = c.userMode & QZ_PACKED;
    std::vector<unsigned char> stored(size_t(nf) * w);
    // Seven is odd, so the pattern does not repeat within 256 bytes. A line has at most 37 * 4 =
    // 148, all distinct, and a sample taken from the wrong place cannot match by chance.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<unsigned char>(i * 7 + 3);
    Line l(w, h, c.fileMode, QZ_BYTE, c.userMode, QZ_BYTE);
    l.reversedSamples = c.reversed;
    l.load(stored.data(), stored.size());
    std::vector<unsigned char> out(size_t(nc) * w * h, 0);
    qzFileLineBufferRead(&l, out.data(), 1, 0);
    for (int x = 0; x < w; ++x) {
      const unsigned char* f = &stored[size_t(nf) * x];
      // Colour sample k of the pixel: alpha, blue, green, red or blue, green, red, alpha.
      auto sample = [&](int k) { return c.reversed == 4 ? f[3 - k] : k < 3 ? f[2 - k] : f[3]; };
      // The second bound leaves out an alpha that the caller asks for but the file does not have.
      for (int k = 0; k < nc && k < nf; ++k) {
        const size_t at = packed ? size_t(nc) * (w + x) + k : size_t(k) * w * h + w + x;
        ASSERT_EQ(out[at], sample(k)) << c.reversed << " " << c.fileMode << " " << c.userMode << " x " << x;
      }
    }
    if (nc < nf) continue;  // the alpha was dropped: nothing to write back
    // Wipes the loaded bytes, so the comparison below can succeed only on what the write produced.
    std::memset(l.lineBuffer, 0, stored.size());
    qzFileLineBufferWrite(&l, out.data(), 1, 0);
    EXPECT_EQ(std::memcmp(l.lineBuffer, stored.data(), stored.size()), 0)
        << c.reversed << " " << c.fileMode << " " << c.userMode;
  }
}

TEST(LineLayer, SixteenBitSamplesBecomeBytesOrKeepTheirType) {
  Line l(3, 1, QZ_GRAY, QZ_USHORT, QZ_GRAY, QZ_BYTE);
  const uint16_t v[] = {65535, 0, 32768};
  l.load(v, 6);
  unsigned char out[3];
  qzFileLineBufferRead(&l, out, 0, 0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 128);

  // With the same type on both sides the values pass unchanged and only the layout turns from
  // packed to planar.
  Line k(2, 1, QZ_RGB | QZ_PACKED, QZ_USHORT, QZ_RGB, QZ_USHORT);
  const uint16_t px[] = {1, 2, 3, 4, 5, 6};
  k.load(px, 12);
  uint16_t planes[6];
  qzFileLineBufferRead(&k, planes, 0, 0);
  const uint16_t want[] = {1, 4, 2, 5, 3, 6};
  EXPECT_EQ(std::memcmp(planes, want, 12), 0);
}

TEST(LineLayer, SignedBytesAreShiftedToUnsigned) {
  Line l(3, 1, QZ_GRAY, QZ_BYTE, QZ_GRAY, QZ_BYTE);
  l.switchType = 1;
  const signed char v[] = {-128, 0, 127};
  l.load(v, 3);
  unsigned char out[3];
  qzFileLineBufferRead(&l, out, 0, 0);
  // The shift adds 128: -128 becomes 0, 0 becomes 128 and 127 becomes 255.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[2], 255);
}

TEST(LineLayer, SwitchedIntsShiftBy2To23AndDoublesNarrowToFloats) {
  Line ints(2, 1, QZ_GRAY, QZ_INT, QZ_GRAY, QZ_INT);
  ints.switchType = 1;
  // 8388608 is 2 to the 23rd, the amount subtracted, so it lands on 0 and a stored 0 becomes
  // -8388608.
  const int32_t v[] = {8388608, 0};
  ints.load(v, 8);
  int32_t out[2];
  qzFileLineBufferRead(&ints, out, 0, 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], -8388608);
  Line floats(3, 1, QZ_GRAY, QZ_FLOAT, QZ_GRAY, QZ_FLOAT);
  // For a float file the switch means that the line holds doubles, so three samples take 24 bytes,
  // not 12.
  floats.switchType = 1;
  const double d[] = {0.5, -2.25, 1e10};
  floats.load(d, sizeof d);
  float f[3];
  qzFileLineBufferRead(&floats, f, 0, 0);
  EXPECT_EQ(f[0], 0.5f);
  EXPECT_EQ(f[1], -2.25f);
  EXPECT_EQ(f[2], 1e10f);
  // All three values are exactly representable as floats (1e10 is 9765625 * 1024, and 9765625 fits
  // in 24 bits), so narrowing and widening lose nothing and a bytewise comparison is fair.
  const float back[3] = {0.5f, -2.25f, 1e10f};
  qzFileLineBufferWrite(&floats, back, 0, 0);
  EXPECT_EQ(std::memcmp(floats.lineBuffer, d, sizeof d), 0);
}

TEST(LineLayer, ColourSpacesConvertToRgbBytes) {
  struct Case {
    int space;
    unsigned char in[4];
    int r, g, b;
  } cases[] = {
      {QZ_YCBCR, {128, 128, 128}, 128, 128, 128},
      {QZ_YCBCR, {255, 128, 255}, 255, 164, 255},
      {QZ_CMYK, {0, 0, 0, 0}, 255, 255, 255},
      {QZ_CMYK, {255, 0, 0, 0}, 0, 255, 255},
  };
  for (const Case& c : cases) {
    const int depth = qzColorModeDepth(c.space);
    Line l(1, 1, c.space | QZ_PACKED, QZ_BYTE, QZ_RGB, QZ_BYTE);
    l.load(c.in, static_cast<size_t>(depth));
    unsigned char out[3];
    qzFileLineBufferRead(&l, out, 0, 0);
    EXPECT_EQ(out[0], c.r) << c.space;
    EXPECT_EQ(out[1], c.g) << c.space;
    EXPECT_EQ(out[2], c.b) << c.space;
  }
  Line lab(1, 1, QZ_LAB | QZ_PACKED, QZ_BYTE, QZ_RGB, QZ_BYTE);
  const unsigned char white[] = {255, 128, 128};
  lab.load(white, 3);
  unsigned char out[3];
  qzFileLineBufferRead(&lab, out, 0, 0);
  // Lab goes through a nonlinear conversion with rounding, so white is asked to come out near 255,
  // not exactly there.
  for (unsigned char c : out) EXPECT_GE(c, 245);
}

TEST(LineLayer, WritingPacksBitsOrSpreadsThemTo255) {
  Line l(10, 1, QZ_BINARY, QZ_BYTE, QZ_BINARY, QZ_BYTE);
  l.convertBits = 1;
  // Called directly because there are no file bytes to load; writing needs the buffer to exist.
  ASSERT_EQ(qzFileLineBufferInit(&l), QZ_ERR_NONE);
  const unsigned char in[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
  qzFileLineBufferWrite(&l, in, 0, 0);
  EXPECT_EQ(l.lineBuffer[0], 0xA5);
  EXPECT_EQ(l.lineBuffer[1], 0xC0);
  EXPECT_EQ(l.lineBuffer[2], 0);  // bytes past the packed ones are cleared
  // A negative count changes the writer from packing to spreading: each pixel takes a full byte,
  // with 1 stored as 255.
  l.convertBits = -1;
  qzFileLineBufferWrite(&l, in, 0, 0);
  EXPECT_EQ(l.lineBuffer[0], 255);
  EXPECT_EQ(l.lineBuffer[1], 0);
}

TEST(LineLayer, CountsAndAlignedSizes) {
  Line l(4, 5, QZ_RGB | QZ_ALPHA, QZ_BYTE, QZ_RGB, QZ_BYTE);
  // The caller's mode sets the count: five lines in three planes make 15, although the file has a
  // fourth plane. Asking for alpha makes it 20.
  EXPECT_EQ(qzFileLineBufferCount(&l), 15);
  l.userColorMode = QZ_RGB | QZ_ALPHA;
  EXPECT_EQ(qzFileLineBufferCount(&l), 20);
  int line = 4, plane = 0;
  qzFileLineBufferInc(&l, &line, &plane);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(plane, 1);
  // Arguments are width, bits per pixel and alignment in bytes. Ten 1-bit pixels need 2 bytes,
  // padded to 4; nine 8-bit pixels need 9, padded to 10.
  EXPECT_EQ(qzFileLineSizeAligned(10, 1, 4), 4);
  EXPECT_EQ(qzFileLineSizeAligned(10, 8, 2), 10);
  EXPECT_EQ(qzFileLineSizeAligned(9, 8, 2), 10);
  EXPECT_EQ(qzFileLineSizeAligned(9, 1, 1), 2);
}

TEST(ColourModes, SizesAreCheckedAgainstTheLimits) {
  EXPECT_EQ(qzImageCheckSize(8192, 8192, QZ_RGB, QZ_BYTE), QZ_ERR_NONE);
  EXPECT_EQ(qzImageCheckSize(8193, 8192, QZ_RGB, QZ_BYTE), QZ_ERR_MEM);
  EXPECT_EQ(qzImageCheckSize(0, 10, QZ_GRAY, QZ_BYTE), QZ_ERR_DATA);
  // 37838 * 37838 * 3 is 4295142732, just above 2 to the 32nd. In 32-bit arithmetic it would wrap
  // to 175436 and look like a small image.
  EXPECT_EQ(qzImageCheckSize(37838, 37838, QZ_RGB, QZ_BYTE), QZ_ERR_MEM);
  // The dimensions accepted above for byte RGB are refused here, since samples per pixel and data
  // type count towards the limit too.
  EXPECT_EQ(qzImageCheckSize(8192, 8192, QZ_CMYK | QZ_ALPHA, QZ_CFLOAT), QZ_ERR_MEM);
  EXPECT_FALSE(qzColorModeCheckDataType(QZ_MAP, QZ_USHORT));
  EXPECT_EQ(qzColorModeDepth(QZ_CMYK | QZ_ALPHA), 5);
  EXPECT_EQ(qzColorModeToBitmap(QZ_YCBCR | QZ_PACKED), QZ_RGB);
}
}  // namespace
