// The TIFF format: round trips of its compressions, colour spaces and data types, several pages,
// tiles and separate planes, extra samples, the sample forms it converts, the tags it keeps as
// attributes, and the files it must refuse. Files the format does not write itself are made
// with libtiff here, and what it writes is checked with libtiff too.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "qz_test_support.h"

namespace {
// The base class must be set up before the formats are registered, and both happen before each
// test body, so a test can call the library at once. The last test of all uses a plain TEST
// because it works on a named file instead.
class Tiff : public MemoryFiles {
 protected:
  void SetUp() override {
    MemoryFiles::SetUp();
    qzFormatRegisterAll();  // installs the silent library handlers
  }
};

// Tests run in parallel processes: every name is the process's own.
std::string tempName(const char* stem) {
  // The stem alone tells names apart within a process, so two users of one stem must not overlap.
  // makeTiff removes its file before it returns, and Opened removes its own in the destructor, so
  // no two Opened objects may be alive together.
  return ::testing::TempDir() + "qztiff_" + std::to_string(::getpid()) + "_" + stem + ".tif";
}

Bytes readFile(const std::string& name) {
  // A file that cannot be opened gives an empty result, not an error, because the iterator over a
  // failed stream is at its end from the start.
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file made with libtiff: `setup` sets the directory's fields, `samples` holds each stored line
// (each plane's lines one after another for separate planes); tiled when tile sizes are given.
struct Made {
  // The tests fill this struct by position, as in {4, 2, 3, 8, PHOTOMETRIC_YCBCR}, so the order of
  // the fields is part of its interface. Width to photometric have no default and must be given.
  // The later fields are left out when a plain contiguous, unsigned, uncompressed file will do.
  uint32_t width, height;
  uint16_t samples, bits, photometric;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t compression = COMPRESSION_NONE;
  // A tile width of 0 selects strips. Tile sizes must be multiples of 16, as TIFF requires, and
  // makeTiff also relies on this to start each tile on a whole byte.
  uint32_t tileWidth = 0, tileLength = 0;
  // Called once for each page after the common fields are set, so it can rely on the sample and
  // bit counts and can replace a field such as the compression.
  std::function<void(TIFF*)> setup = nullptr;
};

// Writes a real file through libtiff, reads its bytes back and removes it. An empty result means
// the file could not be opened for writing. Each page gets the same fields and the same samples,
// and `samples` must hold at least planes * height lines of TIFFScanlineSize bytes.
Bytes makeTiff(const Made& m, const Bytes& samples, int pages = 1) {
  const std::string name = tempName("made");
  TIFF* t = TIFFOpen(name.c_str(), "w");
  if (!t) return {};
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, m.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, m.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, m.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, m.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, m.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, m.planar);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, m.format);
    TIFFSetField(t, TIFFTAG_COMPRESSION, m.compression);
    // This has to run before the line size is asked for below, because fields such as the Y'CbCr
    // subsampling change what TIFFScanlineSize returns.
    if (m.setup) m.setup(t);
    // Separate planes are written one sample at a time, so RGB takes three passes over the height.
    // Contiguous data is a single pass whose lines hold all samples.
    const int planes = m.planar == PLANARCONFIG_SEPARATE ? m.samples : 1;
    const size_t line = size_t(TIFFScanlineSize(t));
    if (m.tileWidth) {
      TIFFSetField(t, TIFFTAG_TILEWIDTH, m.tileWidth);
      TIFFSetField(t, TIFFTAG_TILELENGTH, m.tileLength);
      // Bits that one pixel takes within one stored plane: 24 for contiguous 8-bit RGB, 8 for the
      // same image in separate planes.
      const size_t pixelBits = size_t(m.bits) * (planes == 1 ? m.samples : 1);
      // Rounded up to whole bytes: 16 pixels of 24 bits give 48 bytes, 16 pixels of 1 bit give 2.
      const size_t tileRow = (m.tileWidth * pixelBits + 7) / 8;
      // TIFFTileSize depends on the tile width and length, so the buffer can only be sized after
      // those two fields are set.
      Bytes tile(size_t(TIFFTileSize(t)));
      for (int p = 0; p < planes; ++p)
        for (uint32_t y = 0; y < m.height; y += m.tileLength)
          for (uint32_t x = 0; x < m.width; x += m.tileWidth) {
            // Tiles at the right and bottom edges are filled only in part. Clearing the buffer
            // keeps the previous tile's samples out of their padding.
            std::fill(tile.begin(), tile.end(), 0);
            // Byte offset of the tile within a stored line. It is exact even for 1-bit samples,
            // since x is a multiple of 16: x = 32 gives byte 4.
            const size_t from = x * pixelBits / 8;
            for (uint32_t r = 0; r < m.tileLength && y + r < m.height; ++r) {
              // The last tile of a line takes only what is left of it. For 37 RGB pixels a line is
              // 111 bytes, and the tile at x = 32 starts at byte 96, so 15 bytes are copied
              // instead of 48. Without the limit the copy would run into the next line.
              const size_t n = std::min(tileRow, line - from);
              std::memcpy(&tile[r * tileRow], &samples[(p * m.height + y + r) * line + from], n);
            }
            // The last argument chooses the plane. libtiff ignores it for contiguous data, where p
            // is 0 anyway.
            TIFFWriteTile(t, tile.data(), x, y, 0, uint16_t(p));
          }
    } else {
      // Given 0, libtiff proposes a strip height from the line size, which is why the dimensions
      // and sample fields have to be in place already.
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
      // TIFFWriteScanline takes a pointer to non-const data, so each line goes through this copy
      // and the caller's samples stay untouched.
      Bytes row(line);
      for (int p = 0; p < planes; ++p)
        for (uint32_t y = 0; y < m.height; ++y) {
          std::memcpy(row.data(), &samples[(p * m.height + y) * line], line);
          TIFFWriteScanline(t, row.data(), y, uint16_t(p));
        }
    }
    // Ends the page and starts an empty directory, which is why the loop sets every field again
    // for the next page.
    TIFFWriteDirectory(t);
  }
  // Closing flushes what libtiff still holds, so the file may only be read back after this.
  TIFFClose(t);
  Bytes bytes = readFile(name);
  std::remove(name.c_str());
  return bytes;
}

// A file we wrote, opened with libtiff to check what it stores.
struct Opened {
  // Declared before the handle and initialised before the constructor body runs, which uses it for
  // both writing and opening.
  std::string name = tempName("opened");
  TIFF* tiff = nullptr;
  explicit Opened(const Bytes& bytes) {
    // The stream is a temporary, destroyed at the end of this statement. The bytes are therefore
    // flushed and the file closed before libtiff opens it on the next line.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Stays null when libtiff rejects the file. Tests check it before they use u16, which passes
    // the handle straight on.
    tiff = TIFFOpen(name.c_str(), "r");
  }
  // The handle is closed before the file is removed. A copy of this object would close and remove
  // a second time, so it must not be copied.
  ~Opened() {
    if (tiff) TIFFClose(tiff);
    std::remove(name.c_str());
  }
  // Reads a tag that holds a single 16-bit value. libtiff takes its results through untyped
  // arguments, so a tag of another type or with several values must not be read this way. A tag
  // absent from the file gives libtiff's default, and 0 remains if it has none.
  uint16_t u16(uint32_t tag) {
    uint16_t v = 0;
    TIFFGetFieldDefaulted(tiff, tag, &v);
    return v;
  }
};

// Repeatable test bytes from 0 to 250. The k / 7 term keeps the sequence from simply repeating
// every 251 bytes, so a line or tile read from the wrong place is likely to show. With the default
// step, byte 7 is (259 + 1) % 251 = 9.
Bytes pattern(size_t n, int step = 37) {
  Bytes b(n);
  for (size_t k = 0; k < n; ++k) b[k] = static_cast<unsigned char>((k * step + k / 7) % 251);
  return b;
}

// The image in the file's own layout and type, top line first.
Bytes readRaw(qzFile* f, int index = 0, int* error = nullptr, int* mode = nullptr) {
  return readImage(f, index, 0, -1, error, nullptr, nullptr, mode);
}

// The first three fields say what to write. The last four are the tag values libtiff must then
// find in the file, so a writer and reader that merely agree with each other do not pass.
struct Case {
  const char* compression;
  int mode, type;
  uint16_t code, photometric, format, bits;
};

TEST_F(Tiff, CompressionsSpacesAndTypesRoundTripAndStoreTheirCodes) {
  // Eleven pixels do not fill whole bytes at 1 bit each: a binary line takes 2 bytes with 5 bits
  // unused, so the padding is tested as well.
  const int w = 11, h = 5;
  const Case cases[] = {
      {"NONE", QZ_RGB, QZ_BYTE, COMPRESSION_NONE, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, 8},
      {"LZW", QZ_CMYK, QZ_BYTE, COMPRESSION_LZW, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT, 8},
      {"RLE", QZ_GRAY, QZ_USHORT, COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, 16},
      {"DEFLATE", QZ_GRAY, QZ_INT, COMPRESSION_DEFLATE, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT, 32},
      {"ADOBEDEFLATE", QZ_RGB, QZ_FLOAT, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP, 32},
      {"NONE", QZ_GRAY, QZ_CFLOAT, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_COMPLEXIEEEFP, 64},
      {"LZW", QZ_LAB, QZ_BYTE, COMPRESSION_LZW, PHOTOMETRIC_CIELAB, SAMPLEFORMAT_UINT, 8},
      {"LZW", QZ_LAB, QZ_USHORT, COMPRESSION_LZW, PHOTOMETRIC_CIELAB, SAMPLEFORMAT_UINT, 16},
      {"NONE", QZ_YCBCR, QZ_BYTE, COMPRESSION_NONE, PHOTOMETRIC_YCBCR, SAMPLEFORMAT_UINT, 8},
      {"PIXARLOG", QZ_RGB, QZ_BYTE, COMPRESSION_PIXARLOG, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, 8},
      {"CCITTFAX3", QZ_BINARY, QZ_BYTE, COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, 1},
      {"CCITTFAX4", QZ_BINARY, QZ_BYTE, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.compression) + " " + qzColorModeSpaceName(c.mode) + " " + qzDataTypeName(c.type));
    const int mode = c.mode | QZ_PACKED | QZ_TOPDOWN;
    Bytes px = pattern(size_t(qzImageDataSize(w, h, mode, c.type)));
    // Raw pattern bytes could form NaNs or extreme values, so each 4-byte group becomes a float
    // between 0 and 1 made from its first byte. Byte 4 is 148, which gives about 0.58. For complex
    // samples this fills the real and the imaginary halves alike.
    if (c.type == QZ_FLOAT || c.type == QZ_CFLOAT)
      for (size_t k = 0; k + 4 <= px.size(); k += 4) {
        const float v = px[k] / 255.0f;
        std::memcpy(&px[k], &v, 4);
      }
    // Binary images in memory hold one pixel per byte, 0 or 1, even though the file stores single
    // bits.
    if (c.mode == QZ_BINARY)
      for (auto& p : px) p &= 1;
    // Started at -1 so that a call that never sets the code cannot pass for success, which is 0.
    // The other tests do the same.
    int error = -1;
    Bytes file = writeOne("TIFF", c.compression, w, h, mode, c.type, px.data(), nullptr, 0, &error);
    ASSERT_EQ(error, 0);
    {
      Opened o(file);
      ASSERT_NE(o.tiff, nullptr);
      EXPECT_EQ(o.u16(TIFFTAG_COMPRESSION), c.code);
      EXPECT_EQ(o.u16(TIFFTAG_PHOTOMETRIC), c.photometric);
      EXPECT_EQ(o.u16(TIFFTAG_SAMPLEFORMAT), c.format);
      EXPECT_EQ(o.u16(TIFFTAG_BITSPERSAMPLE), c.bits);
      if (c.mode == QZ_YCBCR) {  // full-resolution samples, never claimed subsampled
        uint16_t sh = 0, sv = 0;
        // libtiff reports 2 and 2 when the tag is absent, so reading 1 and 1 proves that the
        // writer stored it.
        TIFFGetFieldDefaulted(o.tiff, TIFFTAG_YCBCRSUBSAMPLING, &sh, &sv);
        EXPECT_EQ(sh, 1);
        EXPECT_EQ(sv, 1);
      }
    }
    MemoryOpen m(file);
    ASSERT_NE(m.file, nullptr) << m.error;
    // Room for twelve characters and the zero byte, exactly what "ADOBEDEFLATE" needs.
    char compression[13];
    qzFileGetInfo(m.file, nullptr, compression, nullptr);
    EXPECT_STREQ(compression, c.compression);
    int readMode = 0;
    // Reading in the mode that was written must give the same bytes, so every compression in the
    // table has to be lossless for its data. JPEG is not and has its own test.
    EXPECT_EQ(readImage(m.file, 0, 0, mode, &error, nullptr, nullptr, &readMode), px);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(qzColorSpace(readMode), c.mode);
  }
}

TEST_F(Tiff, DefaultCompressionsFollowTheImage) {
  // Only 0 and 1, so the same six bytes are valid as binary pixels, as indices into the two-colour
  // palette and as gray levels.
  const unsigned char px[6] = {0, 1, 1, 0, 1, 0};
  const qzColor palette[2] = {qzColorEncode(200, 0, 0), qzColorEncode(0, 0, 200)};
  const float floats[6] = {0.5f, 0.25f, 1, 0, 0.125f, 0.75f};
  struct {
    int mode, type;
    const void* pixels;
    uint16_t code;
    const char* name;
  } const cases[] = {
      {QZ_BINARY, QZ_BYTE, px, COMPRESSION_CCITTRLE, "CCITTRLE"},
      {QZ_MAP, QZ_BYTE, px, COMPRESSION_PACKBITS, "RLE"},
      {QZ_GRAY, QZ_FLOAT, floats, COMPRESSION_NONE, "NONE"},
      {QZ_GRAY, QZ_BYTE, px, COMPRESSION_LZW, "LZW"},
      {QZ_XYZ | QZ_PACKED, QZ_FLOAT, floats, COMPRESSION_SGILOG, "SGILOG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has six values: two pixels of three samples for XYZ, six pixels of one sample
    // otherwise. With a single line the order of lines does not matter, so no case needs
    // QZ_TOPDOWN.
    const int w = qzColorModeDepth(c.mode) == 3 ? 2 : 6, h = 1;
    int error = -1;
    // The null compression leaves the choice to the format, which is what this test checks. The
    // palette is passed every time but examined only for the map image.
    Bytes file = writeOne("TIFF", nullptr, w, h, c.mode, c.type, c.pixels, palette, 2, &error);
    ASSERT_EQ(error, 0);
    Opened o(file);
    ASSERT_NE(o.tiff, nullptr);
    EXPECT_EQ(o.u16(TIFFTAG_COMPRESSION), c.code);
    if (c.mode == QZ_BINARY) {
      EXPECT_EQ(o.u16(TIFFTAG_BITSPERSAMPLE), 1);
    }
    if (c.mode == QZ_MAP) {
      uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      ASSERT_TRUE(TIFFGetField(o.tiff, TIFFTAG_COLORMAP, &r, &g, &b));
      // Palette entries are 16-bit in TIFF. Multiplying by 257 spreads 8 bits over the whole
      // range, so 255 would become 65535 and 200 becomes 51400.
      EXPECT_EQ(r[0], 200 * 257);
      EXPECT_EQ(b[1], 200 * 257);
      // An 8-bit palette image stores 256 entries whatever the count in use, and those beyond the
      // two given must be 0.
      EXPECT_EQ(r[255], 0);
    }
    MemoryOpen m(file);
    ASSERT_NE(m.file, nullptr);
    Bytes back = readRaw(m.file, 0, &error);
    ASSERT_EQ(error, 0);
    if (c.mode == (QZ_XYZ | QZ_PACKED)) {  // LogLuv keeps about 1% of each value
      for (int k = 0; k < 6; ++k) {
        float v;
        std::memcpy(&v, &back[4 * k], 4);
        // Relative error alone would leave no room at 0, so a small constant is added: 1 may be
        // off by 0.022, 0.5 by 0.012 and 0 by 0.002.
        EXPECT_NEAR(v, floats[k], 0.02 * floats[k] + 2e-3) << k;
      }
    } else {
      EXPECT_EQ(std::memcmp(back.data(), c.pixels, back.size()), 0);
    }
  }
}

// A binary line of alternating pixels from a black one, 32 or 64 wide, is more than the
// library's one-dimensional CCITT decoder reads: such images are stored as group 4.
TEST_F(Tiff, AlternatingBinaryLinesReadBack) {
  // 32 and 64 are the widths that need the other compression. 40 is the control, which must keep
  // the one asked for.
  for (int w : {32, 64, 40})
    for (const char* compression : {"CCITTRLE", "CCITTFAX3"}) {
      SCOPED_TRACE(std::to_string(w) + " " + compression);
      Bytes px(size_t(w) * 3);
      for (size_t k = 0; k < px.size(); ++k) px[k] = (k % size_t(w)) % 2 == 0 ? 1 : 0;
      // The first line becomes 0 0 1 0 and so on while the other two stay 1 0 1 0, so one image
      // holds both kinds of line.
      px[0] = 0;  // the first line starts white
      int error = -1;
      Bytes file = writeOne("TIFF", compression, w, 3, QZ_BINARY | QZ_TOPDOWN, QZ_BYTE, px.data(), nullptr, 0, &error);
      ASSERT_EQ(error, 0);
      MemoryOpen m(file);
      ASSERT_NE(m.file, nullptr);
      char stored[13];
      qzFileGetInfo(m.file, nullptr, stored, nullptr);
      // 32 and 64 leave no remainder and must have been switched to group 4. 40 % 32 is 8, so the
      // requested name is expected.
      EXPECT_STREQ(stored, w % 32 ? compression : "CCITTFAX4");
      EXPECT_EQ(readImage(m.file, 0, 0, QZ_TOPDOWN, &error), px);
      EXPECT_EQ(error, 0);
    }
}

TEST_F(Tiff, WritingRefusesWhatTheCompressionCannotHold) {
  // Each of these pairs breaks one limit: group 4 needs binary pixels, JPEG takes neither palette
  // images nor 16-bit samples, and SGILOG takes XYZ but not RGB. The SGILOG24 line shows the
  // accepted counterpart.
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", "CCITTFAX4", QZ_GRAY, QZ_BYTE), QZ_ERR_COMPRESS);
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", "JPEG", QZ_MAP, QZ_BYTE), QZ_ERR_COMPRESS);
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", "JPEG", QZ_RGB, QZ_USHORT), QZ_ERR_COMPRESS);
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", "SGILOG", QZ_RGB, QZ_FLOAT), QZ_ERR_COMPRESS);
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", "SGILOG24", QZ_XYZ, QZ_FLOAT), QZ_ERR_NONE);
  // The list also holds a name that does not exist. It must give the same error as the
  // compressions that can be read but not written.
  for (const char* decodeOnly : {"NEXT", "THUNDERSCAN", "CCITTRLEW", "NOPE"})
    EXPECT_EQ(qzFormatCanWriteImage("TIFF", decodeOnly, QZ_BINARY, QZ_BYTE), QZ_ERR_COMPRESS) << decodeOnly;
  // With no compression named, a colour space the format cannot store is an error of the data and
  // not of the compression.
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", nullptr, QZ_LUV, QZ_FLOAT), QZ_ERR_DATA);
  EXPECT_EQ(qzFormatCanWriteImage("TIFF", nullptr, QZ_XYZ, QZ_BYTE), QZ_ERR_NONE);
  const char* names[50];
  int count = 0;
  // The two -1 values ask for every compression, without regard to an image. The next call reuses
  // the array and the count and narrows the list to those that can hold a binary image.
  EXPECT_EQ(qzFormatCompressions("TIFF", names, &count, -1, -1), 0);
  EXPECT_EQ(count, 15);
  EXPECT_EQ(qzFormatCompressions("TIFF", names, &count, QZ_BINARY, QZ_BYTE), 0);
  std::vector<std::string> binary(names, names + count);
  // Compared as a whole, so the order of the names counts too. A compression added to the format
  // changes this list or the total of 15 above.
  EXPECT_EQ(binary, (std::vector<std::string>{"NONE", "CCITTRLE", "CCITTFAX3", "CCITTFAX4", "LZW", "RLE",
                                              "DEFLATE", "ADOBEDEFLATE"}));
}

// RGB through JPEG is stored as subsampled Y'CbCr and read back as RGB within JPEG's loss.
TEST_F(Tiff, JpegStoresYCbCrAndReadsRgb) {
  const int w = 32, h = 16;
  Bytes rgb(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Smooth ramps that stay within a byte, at most 31 * 8 = 248 and 15 * 16 = 240. Sharp edges
      // would lose more through subsampling and break the limit checked below.
      unsigned char* p = &rgb[3 * (y * w + x)];
      p[0] = static_cast<unsigned char>(x * 8), p[1] = static_cast<unsigned char>(y * 16), p[2] = 100;
    }
  int error = -1;
  Bytes file = writeOne("TIFF", "JPEG", w, h, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, QZ_BYTE, rgb.data(), nullptr, 0,
                        &error, [](qzFile* f) {
                          const int32_t quality = 95;
                          qzFileSetAttribute(f, "JPEGQuality", QZ_INT, 1, &quality);
                        });
  ASSERT_EQ(error, 0);
  {
    Opened o(file);
    ASSERT_NE(o.tiff, nullptr);
    EXPECT_EQ(o.u16(TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_YCBCR);
    uint16_t sh = 0, sv = 0;
    TIFFGetFieldDefaulted(o.tiff, TIFFTAG_YCBCRSUBSAMPLING, &sh, &sv);
    // Half as many chroma samples across as luma samples, which confirms that the file holds
    // subsampled Y'CbCr and not RGB.
    EXPECT_EQ(sh, 2);
  }
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  int mode = 0;
  Bytes back = readImage(m.file, 0, 0, QZ_PACKED | QZ_TOPDOWN, &error, nullptr, nullptr, &mode);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(qzColorSpace(mode), QZ_RGB);
  ASSERT_EQ(back.size(), rgb.size());
  int worst = 0;
  // The bytes are promoted to int before the subtraction, so a negative difference is kept and abs
  // gives the true distance.
  for (size_t k = 0; k < rgb.size(); ++k) worst = std::max(worst, std::abs(back[k] - rgb[k]));
  EXPECT_LE(worst, 12);
  EXPECT_EQ(readImage(m.file, 0, 0, QZ_PACKED | QZ_TOPDOWN, &error), back);  // the strips decode again
  // Subsampled Y'CbCr without JPEG is blocks of samples, which the format does not read.
  Made sub{4, 2, 3, 8, PHOTOMETRIC_YCBCR};
  sub.setup = [](TIFF* t) { TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2); };
  MemoryOpen s(makeTiff(sub, Bytes(24, 128)));
  ASSERT_NE(s.file, nullptr);
  // The file itself opens. The refusal comes when the image is described, before any sample is
  // read.
  EXPECT_EQ(qzFileReadImageInfo(s.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_DATA);
}

TEST_F(Tiff, PagesAreImagesWithTheirOwnAttributes) {
  const unsigned char a[4] = {1, 2, 3, 4};
  const unsigned char b[6] = {9, 8, 7, 6, 5, 4};
  int error = -1;
  // Writes three pages with one handle and stops at the first error, which it returns. Attributes
  // persist from one image to the next until they are changed, so the calls between the writes
  // decide what each page carries.
  Bytes file = writeMemory("TIFF", [&](qzFile* f) {
    // Text counts include the zero byte: 6 for "first", 7 for "second" and 4 for "two".
    qzFileSetAttribute(f, "PageName", QZ_BYTE, 6, "first");
    int code = qzFileWriteImageInfo(f, 2, 2, QZ_GRAY | QZ_TOPDOWN, QZ_BYTE);
    if (!code) code = qzFileWriteImageData(f, const_cast<unsigned char*>(a));
    qzFileSetAttribute(f, "PageName", QZ_BYTE, 7, "second");
    for (int k = 0; k < 2 && !code; ++k) {
      code = qzFileWriteImageInfo(f, 3, 2, QZ_GRAY | QZ_TOPDOWN, QZ_BYTE);
      if (!code) code = qzFileWriteImageData(f, const_cast<unsigned char*>(b));
      // Runs after the page has been written, so page 1 still has the name "second". A count of 0
      // with no data removes the attribute, which leaves page 2 with only the description.
      qzFileSetAttribute(f, "PageName", QZ_BYTE, 0, nullptr);
      qzFileSetAttribute(f, "Description", QZ_BYTE, 4, "two");
    }
    return code;
  }, &error);
  ASSERT_EQ(error, 0);
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  int count = 0;
  qzFileGetInfo(m.file, nullptr, nullptr, &count);
  EXPECT_EQ(count, 3);
  int w = 0;
  // The last page is read first, and page 0 after it. Each read must replace the attributes of the
  // page before, or page 0 would still show the description "two".
  Bytes third = readImage(m.file, 2, 0, QZ_TOPDOWN, &error, &w);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(third, Bytes(b, b + 6));
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Description", nullptr, nullptr)), "two");
  // The name was removed before this page was written, so neither "second" nor "first" may appear
  // here.
  EXPECT_EQ(qzFileGetAttribute(m.file, "PageName", nullptr, nullptr), nullptr);
  EXPECT_EQ(readImage(m.file, 0, 0, QZ_TOPDOWN, &error), Bytes(a, a + 4));
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "PageName", nullptr, nullptr)), "first");
  EXPECT_EQ(qzFileGetAttribute(m.file, "Description", nullptr, nullptr), nullptr);
}

// Tiled files whose width is not a multiple of the tile width, contiguous and in separate planes,
// and strips in separate planes, read as the stored lines.
TEST_F(Tiff, TilesAndSeparatePlanesReadTheStoredLines) {
  // 37 is 2 * 16 + 5 and 21 is 16 + 5, so the tiles of the last column and the last row are both
  // partly padding, which must not reach the image.
  const uint32_t w = 37, h = 21;
  for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE})
    for (uint32_t tile : {16u, 0u})
      for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
        SCOPED_TRACE(std::to_string(planar) + " tile " + std::to_string(tile) + " c " + std::to_string(compression));
        Made made{w, h, 3, 8, PHOTOMETRIC_RGB, planar, SAMPLEFORMAT_UINT, compression, tile, tile};
        const Bytes stored = pattern(w * h * 3, 11);
        MemoryOpen m(makeTiff(made, stored));
        ASSERT_NE(m.file, nullptr);
        // The layout asked for is the stored one: samples side by side for contiguous files, one
        // whole plane after another for separate ones. The result can then be compared with the
        // stored bytes directly.
        const int flags = planar == PLANARCONFIG_CONTIG ? QZ_PACKED | QZ_TOPDOWN : QZ_TOPDOWN;
        int error = -1;
        EXPECT_EQ(readImage(m.file, 0, 0, flags, &error), stored);
        EXPECT_EQ(error, 0);
        // A second read starts again from the first tile row.
        EXPECT_EQ(readImage(m.file, 0, 0, flags, &error), stored);
      }
  // Bits of 1-bit tiles join byte by byte.
  Made bits{40, 3, 1, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, COMPRESSION_NONE, 16, 16};
  // Three lines of 5 bytes, with differing bits so that swapped tiles or bytes would show.
  const Bytes packed = {0xA5, 0x0F, 0xF0, 0x81, 0x7E, 0x00, 0xFF, 0x3C, 0xC3, 0x55, 0x01, 0x02, 0x04, 0x08, 0x10};
  MemoryOpen b(makeTiff(bits, packed));
  ASSERT_NE(b.file, nullptr);
  int error = -1;
  Bytes levels = readImage(b.file, 0, 0, QZ_TOPDOWN, &error);
  ASSERT_EQ(levels.size(), 120u);
  // The first pixel is the highest bit of its byte. For 0xA5, pixel 0 is 0xA5 >> 7 = 1 and pixel 1
  // is (0xA5 >> 6) & 1 = 0.
  for (int k = 0; k < 120; ++k) EXPECT_EQ(levels[k], (packed[k / 8] >> (7 - k % 8)) & 1) << k;
}

TEST_F(Tiff, ExtraSamplesAreAlphaOrDropped) {
  const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
  const uint16_t two[] = {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED};
  Bytes rgba = pattern(5 * 2 * 4);
  Made a{5, 2, 4, 8, PHOTOMETRIC_RGB};
  // libtiff accepts no more extra samples than the file has samples, so this relies on makeTiff
  // having set the sample count first. The array is captured by reference and must live until
  // makeTiff has returned.
  a.setup = [&](TIFF* t) { TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, alpha); };
  MemoryOpen m(makeTiff(a, rgba));
  ASSERT_NE(m.file, nullptr);
  int error = -1, mode = 0;
  EXPECT_EQ(readImage(m.file, 0, 0, QZ_ALPHA | QZ_PACKED | QZ_TOPDOWN, &error, nullptr, nullptr, &mode), rgba);
  EXPECT_EQ(mode & QZ_ALPHA, QZ_ALPHA);
  const auto* info = static_cast<const uint16_t*>(qzFileGetAttributeTyped(m.file, "ExtraSampleInfo", QZ_USHORT, 1));
  ASSERT_NE(info, nullptr);
  // 2 is the value of EXTRASAMPLE_UNASSALPHA, the kind declared above.
  EXPECT_EQ(*info, 2);
  // Two extra samples, and a gray file with three samples and none declared: the colour samples.
  Bytes five = pattern(5 * 2 * 5);
  Made b{5, 2, 5, 8, PHOTOMETRIC_RGB};
  b.setup = [&](TIFF* t) { TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 2, two); };
  Made c{5, 2, 3, 8, PHOTOMETRIC_MINISBLACK};
  // The last value of each tuple is the number of colour samples expected to survive: three of
  // five for RGB, one of three for gray.
  for (const auto& [made, stored, keep] : {std::tuple{b, five, 3}, std::tuple{c, pattern(30), 1}}) {
    MemoryOpen f(makeTiff(made, stored));
    ASSERT_NE(f.file, nullptr);
    Bytes back = readImage(f.file, 0, 0, QZ_PACKED | QZ_TOPDOWN, &error, nullptr, nullptr, &mode);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(mode & QZ_ALPHA, 0);
    ASSERT_EQ(back.size(), size_t(10 * keep));
    for (int i = 0; i < 10; ++i)
      for (int k = 0; k < keep; ++k) EXPECT_EQ(back[i * keep + k], stored[i * made.samples + k]);
  }
}

TEST_F(Tiff, SampleFormsAreConverted) {
  int error = -1;
  // Min-is-white: 8 bits read inverted, 1 bit reads binary with black and white exchanged.
  MemoryOpen white(makeTiff({4, 1, 1, 8, PHOTOMETRIC_MINISWHITE}, {0, 1, 200, 255}));
  EXPECT_EQ(readRaw(white.file, 0, &error), (Bytes{255, 254, 55, 0}));
  int mode = 0;
  MemoryOpen bw(makeTiff({8, 1, 1, 1, PHOTOMETRIC_MINISWHITE}, {0xF0}));
  // The high four bits of 0xF0 are set, which means black when the minimum is white, so the first
  // four pixels read 0 and the rest 1.
  EXPECT_EQ(readImage(bw.file, 0, 1, -1, &error, nullptr, nullptr, &mode), (Bytes{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(qzColorSpace(mode), QZ_BINARY);
  // 16-bit signed samples are offset by 0x8000; 64-bit floats become 32-bit floats.
  const int16_t signedValues[3] = {-32768, 0, 32767};
  Bytes s(6);
  // Copied in the machine's own byte order. libtiff expects samples that way, and it also writes
  // new files in that order by default.
  std::memcpy(s.data(), signedValues, 6);
  MemoryOpen sixteen(makeTiff({3, 1, 1, 16, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_INT}, s));
  Bytes back = readRaw(sixteen.file, 0, &error);
  ASSERT_EQ(back.size(), 6u);
  uint16_t u[3];
  std::memcpy(u, back.data(), 6);
  EXPECT_EQ(u[0], 0);
  EXPECT_EQ(u[1], 0x8000);
  EXPECT_EQ(u[2], 0xFFFF);
  const double doubles[2] = {0.25, -1.5};
  Bytes d(16);
  std::memcpy(d.data(), doubles, 16);
  MemoryOpen wide(makeTiff({2, 1, 1, 64, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_IEEEFP}, d));
  int type = -1;
  ASSERT_EQ(qzFileReadImageInfo(wide.file, 0, nullptr, nullptr, nullptr, &type), 0);
  // The description already announces the converted type, so a caller who sizes a buffer from it
  // gets room for 32-bit floats and not for doubles.
  EXPECT_EQ(type, QZ_FLOAT);
  back = readRaw(wide.file, 0, &error);
  ASSERT_EQ(back.size(), 8u);
  float f[2];
  std::memcpy(f, back.data(), 8);
  // 0.25 and -1.5 are exact in both float sizes, so the comparison needs no tolerance.
  EXPECT_EQ(f[0], 0.25f);
  EXPECT_EQ(f[1], -1.5f);
  // Floats that are not numbers become 0 in a bitmap, infinities the ends of the range.
  const float odd[4] = {std::nanf(""), 0.5f, INFINITY, -INFINITY};
  Bytes o(16);
  std::memcpy(o.data(), odd, 16);
  MemoryOpen nan(makeTiff({4, 1, 1, 32, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_IEEEFP}, o));
  // 0.5 becomes 128, so the infinities have not stretched the range onto which the finite value is
  // scaled.
  EXPECT_EQ(readImage(nan.file, 0, 1, -1, &error), (Bytes{0, 128, 255, 0}));
  // Complex samples of two 16-bit integers become pairs of floats.
  const int16_t complexValues[4] = {3, -4, 100, 7};
  Bytes c(8);
  std::memcpy(c.data(), complexValues, 8);
  // The 32 bits cover the whole complex sample, two 16-bit halves. Two pixels therefore give four
  // floats, 16 bytes.
  MemoryOpen cint(makeTiff({2, 1, 1, 32, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_COMPLEXINT}, c));
  back = readRaw(cint.file, 0, &error);
  ASSERT_EQ(back.size(), 16u);
  float pairs[4];
  std::memcpy(pairs, back.data(), 16);
  // The order is real then imaginary for each pixel: index 1 is the imaginary part of the first,
  // index 2 the real part of the second.
  EXPECT_EQ(pairs[1], -4.0f);
  EXPECT_EQ(pairs[2], 100.0f);
  // CIE L*a*b* stores a* and b* signed: -128 reads 0, 0 reads 128.
  MemoryOpen lab(makeTiff({1, 1, 3, 8, PHOTOMETRIC_CIELAB}, {200, 0x80, 0x00}));
  EXPECT_EQ(readImage(lab.file, 0, 0, QZ_PACKED | QZ_TOPDOWN, &error), (Bytes{200, 0, 128}));
  // 2-bit palette indices keep their palette; 4-bit gray levels are scaled.
  Made map{4, 1, 1, 2, PHOTOMETRIC_PALETTE};
  map.setup = [](TIFF* t) {
    // Palette entries are 16 bits wide and the library's colours 8, so the high byte is what must
    // survive: 0x1200 reads as 0x12.
    uint16_t r[4] = {0xFF00, 0, 0, 0x1200}, g[4] = {0, 0xFF00, 0, 0x3400}, b[4] = {0, 0, 0xFF00, 0x5600};
    TIFFSetField(t, TIFFTAG_COLORMAP, r, g, b);
  };
  MemoryOpen pal(makeTiff(map, {0x1B}));
  // 0x1B is 00 01 10 11 in binary, so the four pixels are the indices 0 to 3 in order. They must
  // not be scaled up as gray levels are.
  EXPECT_EQ(readImage(pal.file, 0, 1, -1, &error, nullptr, nullptr, &mode), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(qzColorSpace(mode), QZ_MAP);
  qzColor palette[256];
  int count = 0;
  qzFileGetPalette(pal.file, palette, &count);
  // Two bits allow four indices, so the palette has four colours.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(palette[3], qzColorEncode(0x12, 0x34, 0x56));
  MemoryOpen nibbles(makeTiff({2, 1, 1, 4, PHOTOMETRIC_MINISBLACK}, {0xF8}));
  // A 4-bit level is multiplied by 17 to fill the byte: 15 gives 255 and 8 gives 136.
  EXPECT_EQ(readRaw(nibbles.file, 0, &error), (Bytes{255, 136}));
  // Orientation bottom-left stores the bottom line first.
  Made bottomUp{1, 2, 1, 8, PHOTOMETRIC_MINISBLACK};
  bottomUp.setup = [](TIFF* t) { TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT); };
  MemoryOpen flipped(makeTiff(bottomUp, {10, 20}));
  // The stored lines are 10 then 20, and the first one is the bottom. Read from the top the image
  // is therefore 20, 10.
  EXPECT_EQ(readImage(flipped.file, 0, 0, QZ_TOPDOWN, &error), (Bytes{20, 10}));
  // Min-is-white written through the "Photometric" attribute reads back the levels written.
  const unsigned char levels[3] = {0, 100, 255};
  // Since an 8-bit file of this kind is inverted on reading, the writer has to invert too: 100
  // goes into the file as 155 and comes back as 100.
  Bytes ours = writeOne("TIFF", "NONE", 3, 1, QZ_GRAY, QZ_BYTE, levels, nullptr, 0, &error, [](qzFile* file) {
    const uint16_t minIsWhite = PHOTOMETRIC_MINISWHITE;
    qzFileSetAttribute(file, "Photometric", QZ_USHORT, 1, &minIsWhite);
  });
  ASSERT_EQ(error, 0);
  {
    Opened o(ours);
    // Needed because the round trip alone would also succeed if the attribute were ignored and the
    // file stored as min-is-black.
    EXPECT_EQ(o.u16(TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_MINISWHITE);
  }
  MemoryOpen again(ours);
  EXPECT_EQ(readRaw(again.file, 0, &error), Bytes(levels, levels + 3));
}

TEST_F(Tiff, TagsRoundTripAsAttributes) {
  const unsigned char px[2] = {10, 20};
  const float black[6] = {0, 255, 128, 255, 128, 255}, white[2] = {0.3127f, 0.329f};
  const float primaries[6] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f}, coefficients[3] = {0.299f, 0.587f, 0.114f};
  const uint16_t pair[2] = {3, 7}, one = 2;
  const float xpos = 1.5f, nits = 250.0f, low = 4.0f;
  const float tie[6] = {0, 0, 0, 100.5f, 200.25f, 0}, scale[3] = {0.5f, 0.5f, 0};
  const int32_t subfile = 2;
  const float resolution = 40;
  uint16_t transfer[256];
  // Covers the whole 16-bit range evenly, from 0 to 255 * 257 = 65535. The 256 entries match the
  // number of levels of an 8-bit image.
  for (int k = 0; k < 256; ++k) transfer[k] = static_cast<uint16_t>(k * 257);
  // The zero in the middle shows that a profile is kept by its count and is not cut like a text.
  const unsigned char profile[5] = {1, 2, 3, 0, 5};
  int error = -1;
  Bytes file = writeOne("TIFF", "NONE", 2, 1, QZ_GRAY, QZ_BYTE, px, nullptr, 0, &error, [&](qzFile* f) {
    qzFileSetAttribute(f, "ReferenceBlackWhite", QZ_FLOAT, 6, black);
    qzFileSetAttribute(f, "WhitePoint", QZ_FLOAT, 2, white);
    qzFileSetAttribute(f, "PrimaryChromaticities", QZ_FLOAT, 6, primaries);
    qzFileSetAttribute(f, "YCbCrCoefficients", QZ_FLOAT, 3, coefficients);
    qzFileSetAttribute(f, "PageNumber", QZ_USHORT, 2, pair);
    qzFileSetAttribute(f, "HalftoneHints", QZ_USHORT, 2, pair);
    qzFileSetAttribute(f, "InkSet", QZ_USHORT, 1, &one);
    qzFileSetAttribute(f, "XPosition", QZ_FLOAT, 1, &xpos);
    qzFileSetAttribute(f, "StoNits", QZ_FLOAT, 1, &nits);
    qzFileSetAttribute(f, "SMinSampleValue", QZ_FLOAT, 1, &low);
    qzFileSetAttribute(f, "SubfileType", QZ_INT, 1, &subfile);
    qzFileSetAttribute(f, "GeoTiePoints", QZ_FLOAT, 6, tie);
    qzFileSetAttribute(f, "GeoPixelScale", QZ_FLOAT, 3, scale);
    // Six is the count without the zero byte. The reader is expected to return seven, as checked
    // below.
    qzFileSetAttribute(f, "GeoASCIIParams", QZ_BYTE, 6, "WGS84|");
    qzFileSetAttribute(f, "ResolutionUnit", QZ_BYTE, 4, "DPC");
    qzFileSetAttribute(f, "XResolution", QZ_FLOAT, 1, &resolution);
    qzFileSetAttribute(f, "YResolution", QZ_FLOAT, 1, &resolution);
    qzFileSetAttribute(f, "TransferFunction0", QZ_USHORT, 256, transfer);
    qzFileSetAttribute(f, "ICCProfile", QZ_BYTE, 5, profile);
    // Each of these tags gets its own name as its text, so values stored under the wrong tag are
    // noticed on reading.
    for (const char* name : {"DocumentName", "PageName", "TargetPrinter", "Description", "Author", "Copyright",
                             "Make", "Model", "Software", "HostComputer"})
      qzFileSetAttribute(f, name, QZ_BYTE, int(std::strlen(name)) + 1, name);
    qzFileSetAttribute(f, "DateTime", QZ_BYTE, 20, "2026:12:27 20:00:00");
    // Wrong types and texts without their zero byte are never trusted.
    qzFileSetAttribute(f, "Model", QZ_BYTE, 3, "abcdef");
    // An int where the tag holds a 16-bit value, and below it one value where the tag needs two.
    // Both must be left out of the file, and the reading part expects neither attribute.
    qzFileSetAttribute(f, "YCbCrPositioning", QZ_INT, 1, &subfile);
    qzFileSetAttribute(f, "DotRange", QZ_USHORT, 1, &one);
  });
  ASSERT_EQ(error, 0);
  {
    Opened o(file);
    ASSERT_NE(o.tiff, nullptr);
    EXPECT_EQ(o.u16(TIFFTAG_RESOLUTIONUNIT), RESUNIT_CENTIMETER);
    float x = 0;
    TIFFGetField(o.tiff, TIFFTAG_XRESOLUTION, &x);
    EXPECT_EQ(x, 40.0f);
  }
  MemoryOpen m(file);
  // The attributes are looked up only after the image has been described, with no need to read its
  // pixels.
  ASSERT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
  // Checks the count and copies the values into a vector so that they can be compared as a whole.
  // A missing attribute gives a failed count and an empty vector, not a null pointer to read from.
  auto floats = [&](const char* name, int n) {
    int count = 0;
    const auto* v = static_cast<const float*>(qzFileGetAttributeTyped(m.file, name, QZ_FLOAT, 1, &count));
    EXPECT_EQ(count, n) << name;
    return v ? std::vector<float>(v, v + count) : std::vector<float>();
  };
  // The float comparisons here are exact: whatever form a tag takes in the file, the reader must
  // return the very float that was written.
  EXPECT_EQ(floats("ReferenceBlackWhite", 6), std::vector<float>(black, black + 6));
  EXPECT_EQ(floats("WhitePoint", 2), std::vector<float>(white, white + 2));
  EXPECT_EQ(floats("PrimaryChromaticities", 6), std::vector<float>(primaries, primaries + 6));
  EXPECT_EQ(floats("YCbCrCoefficients", 3), std::vector<float>(coefficients, coefficients + 3));
  EXPECT_EQ(floats("XPosition", 1), std::vector<float>{xpos});
  EXPECT_EQ(floats("StoNits", 1), std::vector<float>{nits});
  EXPECT_EQ(floats("SMinSampleValue", 1), std::vector<float>{low});
  EXPECT_EQ(floats("GeoTiePoints", 6), std::vector<float>(tie, tie + 6));
  EXPECT_EQ(floats("GeoPixelScale", 3), std::vector<float>(scale, scale + 3));
  EXPECT_EQ(floats("XResolution", 1), std::vector<float>{40});
  EXPECT_EQ(qzFileGetAttribute(m.file, "YCbCrPositioning", nullptr, nullptr), nullptr);
  EXPECT_EQ(qzFileGetAttribute(m.file, "DotRange", nullptr, nullptr), nullptr);
  for (const char* name : {"PageNumber", "HalftoneHints"}) {
    const auto* v = static_cast<const uint16_t*>(qzFileGetAttributeTyped(m.file, name, QZ_USHORT, 2));
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 7);
  }
  const auto* ink = static_cast<const uint16_t*>(qzFileGetAttributeTyped(m.file, "InkSet", QZ_USHORT, 1));
  ASSERT_NE(ink, nullptr);
  EXPECT_EQ(*ink, 2);
  const auto* sub = static_cast<const int32_t*>(qzFileGetAttributeTyped(m.file, "SubfileType", QZ_INT, 1));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(*sub, 2);
  int count = 0;
  const auto* geo = static_cast<const char*>(qzFileGetAttributeTyped(m.file, "GeoASCIIParams", QZ_BYTE, 1, &count));
  ASSERT_NE(geo, nullptr);
  // The length of 7 takes in the literal's own terminating zero, which the string would otherwise
  // leave out.
  EXPECT_EQ(std::string(geo, size_t(count)), std::string("WGS84|", 7));  // the zero byte added
  // "Model" is missing from this list because its text was replaced, so it is checked on its own
  // below.
  for (const char* name : {"DocumentName", "PageName", "TargetPrinter", "Description", "Author", "Copyright",
                           "Make", "Software", "HostComputer"})
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, name, nullptr, nullptr)), name);
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Model", nullptr, nullptr)), "abc");
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "DateTime", nullptr, nullptr)), "2026:12:27 20:00:00");
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "ResolutionUnit", nullptr, nullptr)), "DPC");
  const auto* t = static_cast<const uint16_t*>(qzFileGetAttributeTyped(m.file, "TransferFunction0", QZ_USHORT, 256));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[255], 65535);
  const auto* p = static_cast<const unsigned char*>(qzFileGetAttributeTyped(m.file, "ICCProfile", QZ_BYTE, 5));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, profile, 5), 0);
  // Ink names of a CMYK file, each with its zero byte.
  Made cmyk{1, 1, 4, 8, PHOTOMETRIC_SEPARATED};
  // Four names of two letters, each with a zero byte, make 12. The count is needed because the
  // zeros inside would end an ordinary string.
  cmyk.setup = [](TIFF* tf) { TIFFSetField(tf, TIFFTAG_INKNAMES, 12, "cy\0ma\0ye\0bk\0"); };
  MemoryOpen c(makeTiff(cmyk, {1, 2, 3, 4}));
  ASSERT_EQ(qzFileReadImageInfo(c.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
  const auto* names = static_cast<const char*>(qzFileGetAttributeTyped(c.file, "InkNames", QZ_BYTE, 1, &count));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::string(names, size_t(count)), std::string("cy\0ma\0ye\0bk\0", 12));
}

// Bad files give the format's error, never a crash, and nothing is printed.
TEST_F(Tiff, MalformedFilesAreRefused) {
  ::testing::internal::CaptureStderr();
  const Bytes good = makeTiff({8, 8, 1, 8, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, COMPRESSION_LZW},
                              pattern(64));
  // Guards the slice below, since makeTiff returns no bytes at all when it fails.
  ASSERT_GT(good.size(), 40u);
  {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    MemoryOpen notTiff(png, "TIFF");
    EXPECT_EQ(notTiff.file, nullptr);
    EXPECT_EQ(notTiff.error, QZ_ERR_FORMAT);
    // A TIFF header is 8 bytes long. Six keep the signature but cut the offset of the first
    // directory in half.
    MemoryOpen header(Bytes(good.begin(), good.begin() + 6), "TIFF");
    EXPECT_EQ(header.error, QZ_ERR_FORMAT);
  }
  // Strip data cut short: the directory reads, the lines do not.
  Made big{64, 64, 1, 8, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, COMPRESSION_NONE};
  big.setup = [](TIFF* t) { TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64); };
  Bytes whole = makeTiff(big, pattern(64 * 64));
  // libtiff writes the strip right after the header and the directory last.
  Bytes cut = whole;
  // Bytes 4 to 7 of the header hold the offset of the first directory, read here as little-endian.
  const uint32_t directory = uint32_t(cut[4]) | uint32_t(cut[5]) << 8 | uint32_t(cut[6]) << 16 | uint32_t(cut[7]) << 24;
  // The strip alone is 64 * 64 = 4096 bytes after an 8-byte header, so a directory that lies
  // further on confirms the layout the cut depends on.
  ASSERT_GT(directory, 4096u);
  // Keeps the header and the first 992 bytes of the strip, then moves the directory up to offset
  // 1000. Its strip entry still claims 4096 bytes, more than the shortened file holds.
  cut.erase(cut.begin() + 1000, cut.begin() + directory);
  const uint32_t moved = 1000;
  // The header must point to the new place or the file would not open at all: 1000 is 0x03E8, so
  // the bytes are 0xE8, 0x03 and two zeros.
  cut[4] = static_cast<unsigned char>(moved), cut[5] = static_cast<unsigned char>(moved >> 8);
  cut[6] = cut[7] = 0;
  {
    MemoryOpen m(cut);
    ASSERT_NE(m.file, nullptr) << m.error;
    int error = -1;
    readImage(m.file, 0, 0, -1, &error);
    EXPECT_EQ(error, QZ_ERR_ACCESS);
  }
  // Each case names the error at opening and the error at describing the image. The second is
  // looked at only when the file opens, so it stays 0 for the unknown compression.
  struct Bad {
    const char* label;
    Made made;
    int openError, describeError;
  };
  Made palette2{2, 1, 2, 8, PHOTOMETRIC_PALETTE};
  palette2.setup = [](TIFF* t) {
    // An 8-bit palette has 256 entries for each colour. One array of zeros serves all three, since
    // the refusal comes from the second sample and not from the colours.
    static uint16_t map[256] = {};
    TIFFSetField(t, TIFFTAG_COLORMAP, map, map, map);
  };
  Made unknown{2, 1, 1, 8, PHOTOMETRIC_MINISBLACK};
  unknown.setup = [](TIFF* t) { TIFFSetField(t, TIFFTAG_COMPRESSION, 9999); };
  const Bad bad[] = {
      {"huge width", {1u << 31, 1, 1, 8, PHOTOMETRIC_MINISBLACK}, 0, QZ_ERR_MEM},
      {"huge area", {60000, 60000, 3, 8, PHOTOMETRIC_RGB}, 0, QZ_ERR_MEM},
      {"photometric 7", {2, 1, 1, 8, 7}, 0, QZ_ERR_DATA},
      {"palette of two samples", palette2, 0, QZ_ERR_DATA},
      {"12 bits", {2, 1, 1, 12, PHOTOMETRIC_MINISBLACK}, 0, QZ_ERR_DATA},
      {"RGB of one sample", {2, 1, 1, 8, PHOTOMETRIC_RGB}, 0, QZ_ERR_DATA},
      {"unknown compression", unknown, QZ_ERR_COMPRESS, 0},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.label);
    // Only the header and the directory: the lines of huge images are never written.
    const std::string name = tempName("bad");
    TIFF* t = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, b.made.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, b.made.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, b.made.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, b.made.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, b.made.photometric);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    if (b.made.setup) b.made.setup(t);
    // Makes libtiff set up the strip tables without any line being written. The 0 says that the
    // file is not tiled.
    TIFFWriteCheck(t, 0, "test");
    TIFFWriteDirectory(t);
    TIFFClose(t);
    MemoryOpen m(readFile(name), "TIFF");
    std::remove(name.c_str());
    EXPECT_EQ(m.error, b.openError);
    // There is no handle when opening was refused, so there is nothing to describe.
    if (m.file) {
      EXPECT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), b.describeError);
    }
  }
  // Ends the capture started at the top and covers every file above, so one message from libtiff
  // on the error stream fails the test.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The format works on files named on the system module as it does in memory.
TEST(TiffFiles, NamedFilesRoundTrip) {
  const std::string name = tempName("named");
  const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
  int error = -1;
  qzFile* f = qzFileNew(name.c_str(), "TIFF", &error);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_EQ(qzFileWriteImageInfo(f, 2, 1, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, QZ_BYTE), 0);
  // The write function takes a pointer to non-const data, hence the cast.
  EXPECT_EQ(qzFileWriteImageData(f, const_cast<unsigned char*>(px)), 0);
  // The handle is closed first so that the file is complete before it is opened again.
  qzFileClose(f);
  // No format is named here, unlike at creation, so the file has to be recognised by its content.
  f = qzFileOpen(name.c_str(), &error);
  ASSERT_NE(f, nullptr) << error;
  char format[13];
  qzFileGetInfo(f, format, nullptr, nullptr);
  EXPECT_STREQ(format, "TIFF");
  EXPECT_EQ(readImage(f, 0, 0, QZ_PACKED | QZ_TOPDOWN, &error), Bytes(px, px + 6));
  qzFileClose(f);
  std::remove(name.c_str());
}
}  // namespace
