// Every counted allocation of a save and of a load failing in turn, for each format: the call
// answers an error code or succeeds with the same image, and what failed is freed (the leak
// check of the sanitizer run sees what is not).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "alloc_fail.h"
#include "qz_test_support.h"

namespace {

using AllocationFailures = MemoryFiles;

constexpr int kW = 8, kH = 4;

struct Case {
  const char* format;
  const char* compression;
  int mode;
  int type;
};

// The pixels of an 8 x 4 image in the case's mode: palette indices 0 to 3, levels, bits or
// kernel values.
Bytes pixelsOf(const Case& c) {
  const int bytes = c.type == QZ_INT ? 4 : 1;
  const int samples = qzColorSpace(c.mode) == QZ_RGB ? 3 : 1;
  Bytes px(static_cast<size_t>(kW * kH * samples * bytes), 0);
  for (size_t i = 0; i < px.size(); ++i) {
    switch (qzColorSpace(c.mode)) {
      case QZ_MAP: px[i] = static_cast<unsigned char>(i % 4); break;
      case QZ_BINARY: px[i] = static_cast<unsigned char>(i % 3 == 0); break;
      default: px[i] = static_cast<unsigned char>(c.type == QZ_INT ? (i % 4 == 0 ? i % 7 : 0) : 37 * i);
    }
  }
  return px;
}

const qzColor kPalette[4] = {qzColorEncode(0, 0, 0), qzColorEncode(255, 0, 0),
                             qzColorEncode(0, 200, 0), qzColorEncode(10, 20, 250)};

Bytes save(const Case& c, const Bytes& px, int* error) {
  const bool map = qzColorSpace(c.mode) == QZ_MAP;
  return writeOne(c.format, c.compression, kW, kH, c.mode, c.type, px.data(),
                  map ? kPalette : nullptr, map ? 4 : 0, error);
}

// The image a file holds as bytes of its own mode (empty when it cannot be read).
Bytes load(const Bytes& file, int* error) {
  MemoryOpen open(file);
  if (!open.file) {
    *error = open.error ? open.error : -1;
    return {};
  }
  return readImage(open.file, 0, 0, -1, error);
}

std::string nameOf(const Case& c) {
  return std::string(c.format) + (c.compression ? std::string(" ") + c.compression : "");
}

constexpr Case kCases[] = {
    {"BMP", nullptr, QZ_MAP, QZ_BYTE},
    {"BMP", "RLE", QZ_MAP, QZ_BYTE},
    {"GIF", nullptr, QZ_MAP | QZ_TOPDOWN, QZ_BYTE},
    {"ICO", nullptr, QZ_MAP, QZ_BYTE},
    {"JPEG", nullptr, QZ_RGB | QZ_PACKED, QZ_BYTE},
    {"KRN", nullptr, QZ_GRAY | QZ_TOPDOWN, QZ_INT},
    {"LED", nullptr, QZ_BINARY | QZ_TOPDOWN, QZ_BYTE},
    {"PCX", nullptr, QZ_MAP, QZ_BYTE},
    {"PNG", nullptr, QZ_RGB | QZ_PACKED, QZ_BYTE},
    {"PNG", nullptr, QZ_MAP, QZ_BYTE},
    {"PNM", nullptr, QZ_GRAY, QZ_BYTE},
    {"RAS", "RLE", QZ_GRAY, QZ_BYTE},
    {"SGI", "RLE", QZ_GRAY, QZ_BYTE},
    {"TGA", "RLE", QZ_RGB | QZ_PACKED, QZ_BYTE},
    {"TIFF", nullptr, QZ_MAP, QZ_BYTE},
};

TEST_F(AllocationFailures, EachSaveFailsWithACodeOrWritesTheSameImage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(nameOf(c));
    const Bytes px = pixelsOf(c);
    int error = 0;
    const Bytes clean = save(c, px, &error);
    ASSERT_EQ(error, 0);
    int readError = 0;
    const Bytes image = load(clean, &readError);
    ASSERT_EQ(readError, 0);
    Bytes got;
    int runs = 0;
    bool done = zkSweepAllocations([&] { got = save(c, px, &error); },
                                   [&](bool failed) {
                                     ++runs;
                                     if (!failed) {
                                       EXPECT_EQ(error, 0);
                                       EXPECT_EQ(got, clean);
                                     } else if (error == 0) {  // a failure it got round
                                       int e = 0;
                                       EXPECT_EQ(load(got, &e), image) << "run " << runs;
                                       EXPECT_EQ(e, 0) << "run " << runs;
                                     } else {
                                       EXPECT_GT(error, 0) << "run " << runs;
                                     }
                                   });
    EXPECT_TRUE(done) << "no end of allocations after " << runs << " runs";
    EXPECT_GT(runs, 1);  // the save allocates: at least one failure was tried
  }
}

TEST_F(AllocationFailures, EachLoadFailsWithACodeOrReadsTheSameImage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(nameOf(c));
    int error = 0;
    const Bytes file = save(c, pixelsOf(c), &error);
    ASSERT_EQ(error, 0);
    const Bytes image = load(file, &error);
    ASSERT_EQ(error, 0);
    Bytes got;
    int runs = 0;
    bool done = zkSweepAllocations([&] { got = load(file, &error); },
                                   [&](bool failed) {
                                     ++runs;
                                     if (error == 0)
                                       EXPECT_EQ(got, image) << "run " << runs;
                                     else
                                       EXPECT_TRUE(failed) << "run " << runs << ": error " << error;
                                   });
    EXPECT_TRUE(done) << "no end of allocations after " << runs << " runs";
    EXPECT_GT(runs, 1);
  }
}

}  // namespace
