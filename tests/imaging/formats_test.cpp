// The native formats: round trips of every writable mode and compression, the layouts each
// format's files must have, and the bad files each must refuse without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qz_test_support.h"

namespace {
// Checks each native format in both directions: pictures are written to memory through writeOne or
// writeMemory, opened again with MemoryOpen and read back with readImage, and the pixels,
// attributes or error codes are compared. Where a layout matters, the written bytes are compared
// at fixed offsets, and bad files are made by patching a good one or by building one by hand. The
// reader reports failure at two moments, on opening and on reading the image info or data, and the
// tests tell which one applies. The fixture adds nothing to its base, so the tests share no state
// here beyond what the base holds.
class Formats : public MemoryFiles {};

// The picture as RGB triplets, top line first, whatever the image's space.
Bytes asRgb(const Bytes& planes, int w, int h, int mode, const qzColor* palette, int count) {
  // Brings samples of any tested colour space to one comparable form, so a format may store gray
  // as a map, or binary as gray, and still match. Input must be planar bytes: for three-component
  // modes sample c of pixel k lies at c * n + k. An alpha plane is ignored, so this comparison
  // says nothing about alpha.
  Bytes rgb(static_cast<size_t>(w) * h * 3);
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t k = 0; k < n; ++k) {
    if (qzColorModeDepth(mode & ~QZ_ALPHA) == 1) {
      unsigned char v = planes[k];
      // A binary sample counts as white for any nonzero value, and an index at or past count gives
      // black instead of reading beyond the palette.
      qzColor c = qzColorSpace(mode) == QZ_BINARY ? (v ? 0xFFFFFF : 0)
                  : qzColorSpace(mode) == QZ_GRAY  ? qzColorEncode(v, v, v)
                  : v < count                      ? palette[v]
                                                   : 0;
      qzColorDecode(&rgb[3 * k], &rgb[3 * k + 1], &rgb[3 * k + 2], c);
    } else {
      for (int c = 0; c < 3; ++c) rgb[3 * k + c] = planes[c * n + k];
    }
  }
  return rgb;
}

// One pixel layout to try: the mode and the sample type it is written with. The name serves only
// to tell the failing combination in the trace.
struct Source {
  const char* name;
  int mode, type;
};

// Crosses the seven sources with the formats in the list and the compressions each format reports
// for that source. The expected picture is kept as RGB, because the mode that comes back may
// differ from the mode written.
TEST_F(Formats, EveryWritableModeAndCompressionReadsBackTheSamePicture) {
  // The odd width makes line padding matter: 13 one-bit pixels need two bytes with three bits left
  // over, and 13 bytes are no multiple of 2 or 4.
  const int w = 13, h = 7;
  const size_t n = w * h;
  qzColor palette[5] = {qzColorEncode(250, 0, 0), qzColorEncode(0, 250, 0), qzColorEncode(0, 0, 250),
                        qzColorEncode(10, 20, 30), qzColorEncode(255, 255, 0)};
  const Source sources[] = {{"map", QZ_MAP, QZ_BYTE},        {"gray", QZ_GRAY, QZ_BYTE},
                            {"binary", QZ_BINARY, QZ_BYTE},  {"rgb", QZ_RGB, QZ_BYTE},
                            {"rgba", QZ_RGB | QZ_ALPHA, QZ_BYTE}, {"gray16", QZ_GRAY, QZ_USHORT},
                            {"rgb16", QZ_RGB, QZ_USHORT}};
  // The list call is not told how large the array is, so 50 has to stay at least the number of
  // names it can return.
  const char* formats[50];
  int formatCount = 0;
  qzFormatList(formats, &formatCount);
  std::vector<std::string> names(formats, formats + formatCount);
  int tried = 0;
  for (const Source& s : sources) {
    const int depth = qzColorModeDepth(s.mode), size = qzDataTypeSize(s.type);
    Bytes pixels(n * depth * size);
    Bytes expected8(n * depth);  // the samples as bytes, planar
    for (size_t k = 0; k < n * depth; ++k) {
      // The k / 11 term keeps the samples from following one plain step, and the modulus keeps
      // them at 250 or less. Map samples are then cut to the five palette indices and binary ones
      // to 0 or 1.
      unsigned v = static_cast<unsigned>((k * 37 + k / 11) % 251);
      if (qzColorSpace(s.mode) == QZ_MAP) v %= 5;
      if (qzColorSpace(s.mode) == QZ_BINARY) v &= 1;
      expected8[k] = static_cast<unsigned char>(v);
      if (size == 2) {
        // Multiplying by 257 repeats the byte in both halves: 250 becomes 64250, or 0xFAFA. Taking
        // the high byte and dividing by 257 both give 250 back, so the expected bytes hold for
        // either way of reducing 16 bits to 8.
        uint16_t wide = static_cast<uint16_t>(v * 257);
        std::memcpy(&pixels[2 * k], &wide, 2);
      } else {
        pixels[k] = static_cast<unsigned char>(v);
      }
    }
    const Bytes want = asRgb(expected8, w, h, s.mode, palette, 5);
    for (const std::string& format : names) {
      if (format == "JPEG") continue;  // lossy: checked on its own
      const char* compressions[50];
      int count = 0;
      // The list depends on mode and type. A format that reports nothing for this source leaves
      // the list empty, and the inner loop then makes no trial.
      qzFormatCompressions(format.c_str(), compressions, &count, s.mode | QZ_TOPDOWN, s.type);
      std::vector<std::string> usable(compressions, compressions + count);
      for (const std::string& compression : usable) {
        if (format == "TIFF" && compression == "JPEG") continue;  // lossy: checked on its own
        SCOPED_TRACE(format + "/" + compression + "/" + s.name);
        int error = 0;
        Bytes file = writeOne(format.c_str(), compression.c_str(), w, h, s.mode | QZ_TOPDOWN, s.type,
                              pixels.data(), palette, 5, &error);
        ASSERT_EQ(error, 0);
        MemoryOpen m(file, format.c_str());
        ASSERT_NE(m.file, nullptr) << m.error;
        int rw, rh, mode;
        // The third argument asks for byte samples, so 16-bit sources come back comparable with
        // expected8. The returned mode describes the file's own layout and must go through
        // qzColorModeToBitmap before asRgb can use it.
        Bytes first = readImage(m.file, 0, 1, QZ_TOPDOWN, &error, &rw, &rh, &mode);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        qzColor filePalette[256];
        int fileCount = 0;
        // The file's own palette is used rather than the one written, since a format may reorder,
        // extend or create entries without changing the picture.
        qzFileGetPalette(m.file, filePalette, &fileCount);
        EXPECT_EQ(asRgb(first, w, h, qzColorModeToBitmap(mode), filePalette, fileCount), want);
        // A second read of the same image through the same open file must start its decoding
        // afresh. State left over from the first pass would show as an error or as different
        // bytes.
        Bytes second = readImage(m.file, 0, 1, QZ_TOPDOWN, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(first, second);
        ++tried;
      }
    }
  }
  // Guards against a hollow pass: if the format or compression lists came back empty, the loops
  // would check nothing and no other expectation would fail.
  EXPECT_GT(tried, 40);
}

TEST_F(Formats, AlphaSurvivesTheFormatsThatStoreIt) {
  const int w = 3, h = 2;
  Bytes rgba(w * h * 4);
  // The 24 samples run from 0 to 207 in steps of 9 without wrapping, so no two are equal and any
  // swapped channel, pixel or line shows.
  for (size_t k = 0; k < rgba.size(); ++k) rgba[k] = static_cast<unsigned char>(k * 9);
  for (const char* format : {"BMP", "RAS", "SGI"}) {
    SCOPED_TRACE(format);
    int error;
    Bytes file = writeOne(format, nullptr, w, h, QZ_RGB | QZ_ALPHA | QZ_PACKED, QZ_BYTE, rgba.data(),
                          nullptr, 0, &error);
    ASSERT_EQ(error, 0);
    MemoryOpen m(file, format);
    // Asking for packed RGB with alpha and no conversion to bytes returns the samples in the order
    // they were written, alpha included, so the whole buffer can be compared at once.
    EXPECT_EQ(readImage(m.file, 0, 0, QZ_RGB | QZ_ALPHA | QZ_PACKED, &error), rgba);
    EXPECT_EQ(error, 0);
  }
}

// Compares the exact code bytes of one line. Four different values become an escape 0, the count 4
// and the values; three equal ones become 3, 'a', and the lone 'b' a run of one. Three literals
// need a padding zero to reach an even length. Each line closes with 0, 0.
TEST_F(Formats, BmpRle8EncodesRunsLiteralsAndSingles) {
  struct Case {
    Bytes line, encoded;
  } cases[] = {
      {{'a', 'b', 'c', 'd'}, {0, 4, 'a', 'b', 'c', 'd', 0, 0}},
      {{'a', 'a', 'a', 'b'}, {3, 'a', 1, 'b', 0, 0}},
      {{'a', 'b', 'c'}, {0, 3, 'a', 'b', 'c', 0, 0, 0}},
  };
  qzColor palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = qzColorEncode(i, 0, 255 - i);
  for (const Case& c : cases) {
    const int w = static_cast<int>(c.line.size());
    Bytes file = writeOne("BMP", "RLE", w, 1, QZ_MAP, QZ_BYTE, c.line.data(), palette, 256);
    // The code follows 54 bytes of headers and a full table of 256 four-byte entries. The size
    // check comes first and is an assertion, so the range taken from the end is known to hold the
    // code alone.
    const size_t data = 54 + 256 * 4;
    ASSERT_EQ(file.size(), data + c.encoded.size());
    EXPECT_EQ(Bytes(file.begin() + data, file.end()), c.encoded);
    MemoryOpen m(file);
    int error;
    EXPECT_EQ(readImage(m.file, 0, 1, -1, &error), c.line);
  }
}

// A hand-made 4 x 3 RLE8 file: a delta escape, a run longer than its line, a line ended early
// and then the end of the bitmap, after which every pixel is index 0.
TEST_F(Formats, BmpRle8EndOfBitmapAndShortLinesFillWithIndexZero) {
  Bytes rle = {0, 2, 5, 5, 9, 7, 0, 0, /* line 2 */ 2, 3, 0, 0, /* end */ 0, 1};
  Bytes file(54 + 1024, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  file[0] = 'B', file[1] = 'M';
  // The little-endian fields are the data offset 1078, the header size 40, the width 4 and the
  // height 3. Below them come one plane, 8 bits per pixel and compression 1, which is RLE8.
  put32(10, 54 + 1024), put32(14, 40), put32(18, 4), put32(22, 3);
  file[26] = 1, file[28] = 8, put32(30, 1);
  // Blue is 255 and green 0 in each entry while red counts up, so no entry is a gray and the
  // picture is read as palette indices.
  for (int i = 0; i < 256; ++i) file[54 + 4 * i] = 255, file[54 + 4 * i + 2] = static_cast<unsigned char>(i);
  file.insert(file.end(), rle.begin(), rle.end());
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  int error;
  Bytes out = readImage(m.file, 0, 1, -1, &error);
  EXPECT_EQ(error, 0);
  // Bottom-up: line 0 holds the run of 9 cut to 4; line 1 a run of 2 then zeros; line 2 zeros.
  Bytes want = {7, 7, 7, 7, 3, 3, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out, want);
}

TEST_F(Formats, BmpResolutionsAndRefusals) {
  const unsigned char px[3] = {1, 2, 3};
  // Returns a callback that sets both resolutions. The inner lambda has to capture by value: it
  // runs inside writeOne, after the outer call's parameters are gone, and takes the address of its
  // own copy of the value.
  auto withResolution = [](const char* unit, float value) {
    return [unit, value](qzFile* f) {
      qzFileSetAttribute(f, "ResolutionUnit", QZ_BYTE, 4, unit);
      qzFileSetAttribute(f, "XResolution", QZ_FLOAT, 1, &value);
      qzFileSetAttribute(f, "YResolution", QZ_FLOAT, 1, &value);
    };
  };
  // The header stores whole pixels per metre and the fraction is dropped. 72 DPI is 72 / 2.54 *
  // 100 = 2834.6, stored as 2834. The float nearest 37.8 lies slightly below it, so times 100 it
  // is just under 3780 and is stored as 3779.
  struct Case {
    const char* unit;
    float value;
    uint32_t ppm;
  } cases[] = {{"DPI", 72.0f, 2834}, {"DPC", 40.0f, 4000}, {"DPC", 37.8f, 3779}};
  for (const Case& c : cases) {
    Bytes file = writeOne("BMP", nullptr, 1, 1, QZ_RGB | QZ_PACKED, QZ_BYTE, px, nullptr, 0, nullptr,
                          withResolution(c.unit, c.value));
    uint32_t ppm = file[38] | (file[39] << 8) | (file[40] << 16) | (uint32_t(file[41]) << 24);
    EXPECT_EQ(ppm, c.ppm) << c.unit << c.value;
  }
  Bytes file = writeOne("BMP", nullptr, 1, 1, QZ_RGB | QZ_PACKED, QZ_BYTE, px, nullptr, 0, nullptr,
                        withResolution("DPC", 37.8f));
  // Both resolutions are patched by hand because the writer gives 3779 for this value. 0x0EC4 is
  // 3780, which must read back as 37.8 per centimetre. The two upper bytes of each field are
  // already zero.
  file[38] = 0xC4, file[39] = 0x0E, file[42] = 0xC4, file[43] = 0x0E;  // 3780
  {
    MemoryOpen m(file);
    ASSERT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
    const auto* x = static_cast<const float*>(qzFileGetAttributeTyped(m.file, "XResolution", QZ_FLOAT, 1));
    ASSERT_NE(x, nullptr);
    EXPECT_FLOAT_EQ(*x, 37.8f);
  }
  Bytes compressed = file;
  // Compression 2 is RLE4, which does not fit this 24-bit image. The refusal comes on opening, so
  // the error is taken from the open itself.
  compressed[30] = 2;
  MemoryOpen refused(compressed, "BMP");
  EXPECT_EQ(refused.file, nullptr);
  EXPECT_EQ(refused.error, QZ_ERR_COMPRESS);
  Bytes huge = file;  // 37838 x 37838 pixels from a 58-byte file
  // 0x93CE is 37838. At three bytes a pixel the image needs 37838 * 37838 * 3 = 4295142732 bytes,
  // just over 4294967296, so a 32-bit product would wrap to 175436 and look like a small image.
  // The size has to be computed wider and refused before any pixel is read.
  huge[18] = 0xCE, huge[19] = 0x93, huge[22] = 0xCE, huge[23] = 0x93;
  MemoryOpen big(huge);
  EXPECT_EQ(qzFileReadImageInfo(big.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_MEM);
  int error;
  // RLE is accepted for maps elsewhere in these tests; for an RGB image the writer must report the
  // compression and not fall back to another one.
  writeOne("BMP", "RLE", 1, 1, QZ_RGB, QZ_BYTE, px, nullptr, 0, &error);
  EXPECT_EQ(error, QZ_ERR_COMPRESS);
}

// A 4-bit gray-palette bitmap keeps its levels (the indices are not scaled as gray samples).
TEST_F(Formats, FourBitGrayPaletteBitmapsKeepTheirLevels) {
  // Headers, 16 palette entries of 4 bytes and one line. Four pixels of 4 bits fill two bytes, and
  // the line is padded to four, which gives 122 bytes in all.
  Bytes file(54 + 16 * 4 + 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  file[0] = 'B', file[1] = 'M';
  put32(10, 54 + 64), put32(14, 40), put32(18, 4), put32(22, 1);
  file[26] = 1, file[28] = 4;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) file[54 + 4 * i + c] = static_cast<unsigned char>(17 * i);
  // The high half of a byte is the left pixel, so these bytes hold the indices 0, 15, 8 and 5.
  // Each entry is 17 times its index, which gives the levels 0, 255, 136 and 85.
  file[118] = 0x0F, file[119] = 0x85;
  MemoryOpen m(file);
  int error, mode;
  Bytes out = readImage(m.file, 0, 1, -1, &error, nullptr, nullptr, &mode);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(qzColorSpace(mode), QZ_GRAY);
  EXPECT_EQ(out, (Bytes{0, 255, 136, 85}));
}

TEST_F(Formats, GifInterlaceOrderSequencesAndComments) {
  const int w = 3, h = 10;
  Bytes a(w * h), b(w * 4);
  for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<unsigned char>(k % 7);
  for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<unsigned char>(k % 3);
  qzColor palette[8];
  for (int i = 0; i < 8; ++i) palette[i] = qzColorEncode(i * 30, 255 - i * 30, i);
  // A sub-block holds at most 255 bytes, so this text is stored as 255 and 45 bytes, each with its
  // count before it, and must be joined again on reading. The data carries no terminator within
  // the 300 bytes.
  std::string comment(300, 'c');
  Bytes file = writeMemory("GIF", [&](qzFile* f) {
    qzFileSetPalette(f, palette, 7);
    int one = 1;
    qzFileSetAttribute(f, "Interlaced", QZ_INT, 1, &one);
    qzFileSetAttribute(f, "Description", QZ_BYTE, 300, comment.data());
    // The expression e ? e : next keeps the first error and skips later image calls. The attribute
    // and palette calls still run in between, which is harmless because the first error is what
    // the callback returns.
    int e = qzFileWriteImageInfo(f, w, h, QZ_MAP | QZ_TOPDOWN, QZ_BYTE);
    e = e ? e : qzFileWriteImageData(f, a.data());
    // Attributes and palette belong to the open file and apply to the image whose info is written
    // next. They are changed after the first image's data and before the second image's info, so
    // each image gets its own.
    qzFileSetAttribute(f, "Interlaced", QZ_INT, 1, nullptr);
    qzFileSetAttribute(f, "Description", QZ_BYTE, 0, nullptr);
    qzFileSetPalette(f, palette, 3);
    e = e ? e : qzFileWriteImageInfo(f, w, 4, QZ_MAP | QZ_TOPDOWN, QZ_BYTE);
    return e ? e : qzFileWriteImageData(f, b.data());
  });
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  int count = 0, error;
  qzFileGetInfo(m.file, nullptr, nullptr, &count);
  EXPECT_EQ(count, 2);
  // The later image is read first, so the read of image 0 has to go back in the file. The
  // description and interlace flag checked below must then be those of image 0, although image 1
  // was written without them.
  EXPECT_EQ(readImage(m.file, 1, 1, QZ_TOPDOWN, &error), b);
  EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), a);
  int n = 0;
  const void* text = qzFileGetAttribute(m.file, "Description", nullptr, &n);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(n, 300);
  EXPECT_NE(qzFileGetAttributeTyped(m.file, "Interlaced", QZ_INT, 1), nullptr);
  // Image 0 has 7 colours, so its table has 8 entries: size field 2.
  EXPECT_EQ(file[6 + 7 + 2 + 256 + 46 + 1 + 9] & 7, 2);
}

// A one-pixel-wide image of one colour makes long LZW strings that must wait across lines.
TEST_F(Formats, GifNarrowImagesDecodeLongStringsAcrossLines) {
  // Each new LZW string of one colour is one pixel longer than the last, so about 172 codes cover
  // the first 15000 pixels. With one pixel per line, the longest of them spans some 170 lines, and
  // the decoder must carry the unread part from one line to the next.
  const int h = 30000;
  Bytes column(h, 1);
  // One pixel of the other colour halfway down breaks the growing strings, so a decoder that loses
  // or repeats pixels shifts this mark.
  column[h / 2] = 0;
  const qzColor palette[2] = {qzColorEncode(1, 2, 3), qzColorEncode(4, 5, 6)};
  Bytes file = writeOne("GIF", nullptr, 1, h, QZ_MAP | QZ_TOPDOWN, QZ_BYTE, column.data(), palette, 2);
  MemoryOpen m(file);
  int error;
  EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), column);
  EXPECT_EQ(error, 0);
}

TEST_F(Formats, GifRefusesBrokenStreams) {
  const unsigned char px[4] = {0, 1, 1, 0};
  const qzColor palette[2] = {qzColorEncode(1, 2, 3), qzColorEncode(4, 5, 6)};
  Bytes file = writeOne("GIF", nullptr, 2, 2, QZ_MAP | QZ_TOPDOWN, QZ_BYTE, px, palette, 2);
  // The parts before it are the signature of 6, the screen descriptor of 7, the image descriptor
  // of 10 and two 3-byte colours. This puts the code size byte at 29, and it is 8 even for two
  // colours.
  const size_t codeSize = 6 + 7 + 10 + 6;  // after the descriptor and its 2-entry table
  ASSERT_EQ(file[codeSize], 8);
  Bytes wide = file;
  // Codes start one bit wider than this byte, so 12 would call for 13-bit codes, past the 12-bit
  // limit of the format. It is refused with the image info, before any decoding.
  wide[codeSize] = 12;
  MemoryOpen m(wide);
  EXPECT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_ACCESS);
  // Only the closing byte is missing, and the open itself must fail although the picture data is
  // whole.
  Bytes noTrailer(file.begin(), file.end() - 1);
  MemoryOpen t(noTrailer, "GIF");
  EXPECT_EQ(t.error, QZ_ERR_ACCESS);
}

TEST_F(Formats, TgaPacketsExtensionAreaAndFooter) {
  // A run packet is 0x80 plus the count less one, so five pixels give 0x84 and then the value. The
  // image data starts right after the 18-byte header, as there is neither an ID field nor a colour
  // map.
  const unsigned char five[5] = {9, 9, 9, 9, 9};
  Bytes file = writeOne("TGA", "RLE", 5, 1, QZ_GRAY, QZ_BYTE, five);
  EXPECT_EQ(file[18], 0x84);
  EXPECT_EQ(file[19], 9);
  const unsigned char abc[3] = {1, 2, 3};
  file = writeOne("TGA", "RLE", 3, 1, QZ_GRAY, QZ_BYTE, abc);
  // Raw packets also store the count less one: 1 announces the pixels 1 and 2, and 0 announces the
  // last pixel, which gets a packet of its own.
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 23), (Bytes{1, 1, 2, 0, 3}));
  // The file ends with a zero after this text, hence the range from 18 bytes before the end to one
  // before it.
  EXPECT_EQ(std::string(file.end() - 18, file.end() - 1), "TRUEVISION-XFILE.");

  // The 199 characters plus terminator do not fit one 80-character comment line of the extension
  // area, so the text is split on writing and has to come back joined without gaps.
  std::string description(199, 'd');
  std::string title(300, 't');
  // Gamma is stored as a ratio of two 16-bit numbers. The values cover a whole number, one below 1
  // and one that needs a denominator, and the tolerance allows for the ratio.
  for (float gamma : {2.0f, 0.5f, 2.2f}) {
    file = writeOne("TGA", nullptr, 3, 1, QZ_GRAY, QZ_BYTE, abc, nullptr, 0, nullptr, [&](qzFile* f) {
      qzFileSetAttribute(f, "Gamma", QZ_FLOAT, 1, &gamma);
      qzFileSetAttribute(f, "Description", QZ_BYTE, 200, description.c_str());
      qzFileSetAttribute(f, "Title", QZ_BYTE, 300, title.data());
      qzFileSetAttribute(f, "Author", QZ_BYTE, 4, "Ann");
    });
    // The ID field's length is a single byte, so the 300-byte title is cut to 255 bytes, and the
    // last of these must be the terminator.
    EXPECT_EQ(file[0], 255);
    EXPECT_EQ(file[18 + 254], 0);
    MemoryOpen m(file);
    ASSERT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
    const auto* g = static_cast<const float*>(qzFileGetAttributeTyped(m.file, "Gamma", QZ_FLOAT, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(*g, gamma, 1e-6);
    int n = 0;
    const auto* d = static_cast<const char*>(qzFileGetAttribute(m.file, "Description", nullptr, &n));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(n, 200);
    EXPECT_EQ(std::string(d), description);
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Author", nullptr, nullptr)), "Ann");
    // The callback sets no date, so none may be reported. The patched dates below show that the
    // attribute does appear once the fields are filled.
    EXPECT_EQ(qzFileGetAttribute(m.file, "DateTimeModified", nullptr, nullptr), nullptr);
  }
  // The stored date and version read back as texts; a month of 13 gives no date.
  const size_t area = file.size() - 26 - 495;
  // Writes a 16-bit field low byte first. It works on the file left by the last pass of the loop,
  // whose extension area of 495 bytes ends where the 26-byte footer begins.
  auto put16 = [&](size_t at, unsigned v) {
    file[at] = static_cast<unsigned char>(v), file[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  // The fields are month, day and year, then hour, minute and second. The weekday is not stored,
  // so the Thu in the expected text has to be computed; the 29th of February also checks that a
  // leap day is accepted.
  put16(area + 367, 2), put16(area + 369, 29), put16(area + 371, 2024);
  put16(area + 373, 13), put16(area + 375, 5), put16(area + 377, 9);
  // The version is stored as hundredths with a letter after it: 123 and 'b' give 1.230000b.
  put16(area + 467, 123), file[area + 469] = 'b';
  {
    MemoryOpen m(file);
    ASSERT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "DateTimeModified", nullptr, nullptr)),
                 "Thu Feb 29 13:05:09 2024");
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "SoftwareVersion", nullptr, nullptr)),
                 "1.230000b");
  }
  // Only the date is dropped: the image info still reads without error.
  put16(area + 367, 13);
  MemoryOpen bad(file);
  ASSERT_EQ(qzFileReadImageInfo(bad.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qzFileGetAttribute(bad.file, "DateTimeModified", nullptr, nullptr), nullptr);
}

TEST_F(Formats, PcxEncodingsResolutionAndRefusedPlanes) {
  // Shows the run limit and the escape. Seventy equal bytes split into 63 and 7, written 0xFF and
  // 0xC7, which are 0xC0 plus the count. The byte 0x50 goes out as a run of one, while 0x3F, with
  // both top bits clear, stands for itself.
  Bytes line(70, 0x22);
  line.push_back(0x50);
  line.push_back(0x3F);
  const qzColor palette[1] = {0};
  Bytes file = writeOne("PCX", nullptr, 72, 1, QZ_MAP, QZ_BYTE, line.data(), palette, 1, nullptr,
                        [](qzFile* f) {
                          float v = 40;
                          qzFileSetAttribute(f, "ResolutionUnit", QZ_BYTE, 4, "DPC");
                          qzFileSetAttribute(f, "XResolution", QZ_FLOAT, 1, &v);
                          qzFileSetAttribute(f, "YResolution", QZ_FLOAT, 1, &v);
                        });
  EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 136),
            (Bytes{0xFF, 0x22, 0xC7, 0x22, 0xC1, 0x50, 0x3F, 12}));
  // 40 per centimetre is 101.6 per inch, and the header holds the whole part.
  EXPECT_EQ(file[12], 101);
  // The marker 12 stands before the 768 palette bytes that end the file, so its place is counted
  // from the end.
  EXPECT_EQ(file[file.size() - 769], 12);
  EXPECT_EQ(file.back(), 0);  // entries past the palette are black
  // 8 bits in 4 planes, and plane lines too short for the width, are refused.
  Bytes planes = file;
  planes[65] = 4;
  MemoryOpen m(planes);
  EXPECT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_DATA);
  Bytes shortLine = file;
  // The header claims 10 bytes a line for 72 pixels of 8 bits. Accepting it would leave the rest
  // of each line without data.
  shortLine[66] = 10, shortLine[67] = 0;
  MemoryOpen s(shortLine);
  EXPECT_EQ(qzFileReadImageInfo(s.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_DATA);
}

// Runs that pass the end of a line go on in the next one, and a run whose value byte comes with
// the reader's next refill (16 KiB into the data) is still one run.
TEST_F(Formats, PcxRunsAcrossLinesAndAcrossTheReadersRefill) {
  const int w = 100, h = 200;
  Bytes pixels(size_t(w) * h, 0);
  Bytes file = writeOne("PCX", "RLE", w, h, QZ_GRAY, QZ_BYTE, pixels.data());
  // The encoded picture serves only to get a matching header and palette; its data is replaced by
  // the stream built below. The palette with its marker is the last 769 bytes.
  const Bytes header(file.begin(), file.begin() + 128), palette(file.end() - 769, file.end());
  Bytes stream;
  pixels.clear();
  // Adds a run to the stream and its pixels to the expected picture in one step, so the two cannot
  // drift apart. The count must be 63 or less, since it shares its byte with the two marker bits.
  auto run = [&](int n, unsigned char v) {
    stream.push_back(static_cast<unsigned char>(0xC0 | n)), stream.push_back(v);
    pixels.insert(pixels.end(), size_t(n), v);
  };
  // Single values are taken modulo 64, so their top bits are clear and they stand for themselves.
  // The first run leaves 87 stream bytes for 115 pixels. From there both grow by one, so the
  // stream does reach 16383 bytes, at pixel 16411, and the picture then fills to exactly 20000.
  while (pixels.size() < size_t(w) * h) {
    if (pixels.size() == 85) run(30, 0x99);            // 15 pixels into the second line
    else if (stream.size() == 16383) run(4, 0xAB);     // its value is the next refill's first byte
    else stream.push_back(pixels.emplace_back(static_cast<unsigned char>(pixels.size() * 7 % 64)));
  }
  ASSERT_EQ(pixels.size(), size_t(w) * h);
  file = header;
  file.insert(file.end(), stream.begin(), stream.end());
  file.insert(file.end(), palette.begin(), palette.end());
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  int error;
  EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), pixels);
  EXPECT_EQ(error, 0);
}

TEST_F(Formats, SgiRowsTablesAndNames) {
  // A run holds at most 126 pixels, so 300 are coded as 126, 126 and 48, and a zero ends the row.
  // The data starts at 520: a 512-byte header, then one 4-byte offset and one 4-byte length for
  // the single row.
  Bytes row(300, 7);
  Bytes file = writeOne("SGI", "RLE", 300, 1, QZ_GRAY, QZ_BYTE, row.data(), nullptr, 0, nullptr,
                        [](qzFile* f) {
                          std::string name(100, 'n');
                          qzFileSetAttribute(f, "Description", QZ_BYTE, 100, name.data());
                        });
  EXPECT_EQ(Bytes(file.begin() + 520, file.end()), (Bytes{126, 7, 126, 7, 48, 7, 0}));
  // The name field takes 80 bytes from offset 24. The 100-byte text is cut to 79 characters so
  // that the last byte can end it.
  EXPECT_EQ(file[24 + 78], 'n');
  EXPECT_EQ(file[24 + 79], 0);
  const unsigned char abccc[5] = {1, 2, 3, 3, 3};
  file = writeOne("SGI", "RLE", 5, 1, QZ_GRAY, QZ_BYTE, abccc);
  // Here the high bit marks literals, unlike a PCX or TGA run: 0x82 copies two values, and a plain
  // 3 repeats the next one three times.
  EXPECT_EQ(Bytes(file.begin() + 520, file.end()), (Bytes{0x82, 1, 2, 3, 3, 0}));
  // A row that does not fill its width fails.
  file[520 + 3] = 2;
  // With its run count lowered from 3 to 2, the row ends after four of its five pixels.
  MemoryOpen m(file);
  int error;
  readImage(m.file, 0, 1, -1, &error);
  EXPECT_EQ(error, QZ_ERR_ACCESS);
}

TEST_F(Formats, RasRunsMapsAndOneBitFiles) {
  const unsigned char fives[4] = {5, 5, 5, 5};
  Bytes file = writeOne("RAS", "RLE", 4, 1, QZ_GRAY, QZ_BYTE, fives);
  // Gray is written with a map of 768 bytes after the 32-byte header. A run is the escape 0x80,
  // the count less one and the value, so four fives become 0x80, 3, 5.
  EXPECT_EQ(Bytes(file.begin() + 32 + 768, file.end()), (Bytes{0x80, 3, 5}));
  // The escape value itself needs care: one 0x80 is written as 0x80, 0, and two as a run with
  // count byte 1. The plain 1 between them must not be taken for part of either.
  const unsigned char escapes[4] = {0x80, 1, 0x80, 0x80};
  file = writeOne("RAS", "RLE", 4, 1, QZ_GRAY, QZ_BYTE, escapes);
  EXPECT_EQ(Bytes(file.begin() + 32 + 768, file.end()), (Bytes{0x80, 0, 1, 0x80, 1, 0x80}));
  // A 1-bit file without a map is binary, a set bit black.
  Bytes bits = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2,
                0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xA5, 0};
  MemoryOpen m(bits);
  int error, mode;
  Bytes out = readImage(m.file, 0, 1, -1, &error, nullptr, nullptr, &mode);
  EXPECT_EQ(qzColorSpace(mode), QZ_BINARY);
  EXPECT_EQ(out, (Bytes{0, 1, 0, 1, 1, 0, 1, 0}));
}

TEST_F(Formats, PnmTextSequencesAndMaximumValues) {
  auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
  {
    MemoryOpen m(text("P2\n# made by hand\n3 2\n255\n1 2 3\n4 5 6\n"));
    int error;
    EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), (Bytes{1, 2, 3, 4, 5, 6}));
    // The comment becomes the description just as it stands after the mark, with its leading space
    // and its line end.
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Description", nullptr, nullptr)),
                 " made by hand\n");
  }
  {
    MemoryOpen m(text("P1\n2 1\n1 0\n"));
    int error;
    // In the text bitmap 1 means black, so the samples come back inverted against the digits.
    EXPECT_EQ(readImage(m.file, 0, 1, -1, &error), (Bytes{0, 1}));
  }
  {
    // A maximum of 1000 is scaled to the full 16-bit range; 15 to the byte range.
    const char raw[] = "P5\n2 1\n1000\n\x03\xE8\x01\xF4";
    // The array's size less its terminator is used, so the raw bytes do not depend on finding a
    // zero. The samples are 1000 and 500, high byte first. The second scales to 500 * 65535 / 1000
    // = 32767.5 and is rounded up to 32768.
    Bytes wide(raw, raw + sizeof raw - 1);
    MemoryOpen m(wide);
    int error;
    Bytes out = readImage(m.file, 0, 0, -1, &error);
    ASSERT_EQ(out.size(), 4u);
    uint16_t v[2];
    std::memcpy(v, out.data(), 4);
    EXPECT_EQ(v[0], 65535);
    EXPECT_EQ(v[1], 32768);
    MemoryOpen n(text("P2\n2 1\n15\n15 20\n"));
    // The sample 20 lies above the stated maximum of 15 and is held at 255; scaling alone would
    // give 340.
    EXPECT_EQ(readImage(n.file, 0, 1, -1, &error), (Bytes{255, 255}));
  }
  {
    // The width has eleven digits and does not fit a 32-bit integer. It must fail rather than wrap
    // to some other width.
    MemoryOpen m(text("P2\n12345678901 1\n255\n0\n"));
    int error;
    readImage(m.file, 0, 1, -1, &error);
    EXPECT_EQ(error, QZ_ERR_ACCESS);
  }
  Bytes gray(30, 255);
  Bytes file = writeOne("PNM", "ASCII", 30, 1, QZ_GRAY, QZ_BYTE, gray.data());
  std::string written(file.begin(), file.end());
  std::string want;
  // Sixteen values go on a text line, so the first break follows index 15 and the second closes
  // the image at index 29. Each value keeps its space, even before a break.
  for (int i = 0; i < 30; ++i) want += i == 15 || i == 29 ? "255 \n" : "255 ";
  // The search finds the header's maximum value, as that 255 is followed directly by a line end,
  // while the samples have a space between. The samples start four characters later.
  EXPECT_EQ(written.substr(written.find("255\n") + 4), want);
  const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
  // Two images of different shape share the same six bytes, 2 x 1 and then 1 x 2. The second read
  // can only report the right size if it parses the second header.
  Bytes two = writeMemory("PNM", [&](qzFile* f) {
    int e = qzFileWriteImageInfo(f, 2, 1, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, QZ_BYTE);
    e = e ? e : qzFileWriteImageData(f, const_cast<unsigned char*>(px));
    e = e ? e : qzFileWriteImageInfo(f, 1, 2, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, QZ_BYTE);
    return e ? e : qzFileWriteImageData(f, const_cast<unsigned char*>(px));
  });
  MemoryOpen m(two);
  int error, w, h;
  readImage(m.file, 0, 1, -1, &error);
  int count = 0;
  qzFileGetInfo(m.file, nullptr, nullptr, &count);
  EXPECT_EQ(count, 2);
  readImage(m.file, 1, 1, -1, &error, &w, &h);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
}

TEST_F(Formats, IcoMasksLimitsAndDirectory) {
  const int w = 32, h = 32;
  Bytes px(w * h);
  for (size_t k = 0; k < px.size(); ++k) px[k] = static_cast<unsigned char>(k % 5);
  qzColor palette[5] = {1, 2, 3, 4, 5};
  int error = 0;
  Bytes file = writeMemory("ICO", [&](qzFile* f) {
    qzFileSetPalette(f, palette, 5);
    unsigned char t = 0;
    qzFileSetAttribute(f, "TransparencyIndex", QZ_BYTE, 1, &t);
    int e = 0;
    for (int i = 0; i < 3 && !e; ++i) {
      e = qzFileWriteImageInfo(f, w, h, QZ_MAP | QZ_TOPDOWN, QZ_BYTE);
      e = e ? e : qzFileWriteImageData(f, px.data());
    }
    return e;
  });
  EXPECT_EQ(file[4], 3);
  // Each directory entry holds its data offset 12 bytes in, so the entries at 6 and 22 have theirs
  // at 18 and 34. Two bytes are enough here, as both offsets are below 65536.
  const uint32_t first = file[18] | (file[19] << 8), second = file[34] | (file[35] << 8);
  // The header of 6 bytes is followed by five entries of 16, reserved although only three images
  // are written.
  EXPECT_EQ(first, 86u);
  // An image takes a 40-byte header, five colours of 4 bytes, and 32 lines of 32 index bytes plus
  // 4 mask bytes. That is 1212 bytes, so the second starts at 1298.
  EXPECT_EQ(second, 86u + 40 + 5 * 4 + (32 + 4) * 32);
  MemoryOpen m(file);
  Bytes out = readImage(m.file, 2, 1, QZ_TOPDOWN, &error);
  EXPECT_EQ(out, px);
  const auto* t = static_cast<const unsigned char*>(qzFileGetAttributeTyped(m.file, "TransparencyIndex", QZ_BYTE, 1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, 0);
  writeMemory("ICO", [&](qzFile* f) {
    int e = 0;
    // The directory has room for five entries, so a sixth image must be refused. The loop stops at
    // the first error and hands it on.
    for (int i = 0; i < 6 && !e; ++i) {
      e = qzFileWriteImageInfo(f, 2, 2, QZ_MAP, QZ_BYTE);
      e = e ? e : qzFileWriteImageData(f, px.data());
    }
    return e;
  }, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
  // The directory stores width and height in one byte each, which cannot hold 256.
  Bytes big(256 * 256);
  writeOne("ICO", nullptr, 256, 256, QZ_MAP, QZ_BYTE, big.data(), palette, 5, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
}

TEST_F(Formats, LedTextAndOversizedPalettes) {
  // The two lines differ, so the expected text also fixes the order: the top line is written
  // first. A binary image gets two written colours, black and white.
  const unsigned char px[6] = {0, 1, 0, 1, 0, 1};
  Bytes file = writeOne("LED", nullptr, 3, 2, QZ_BINARY | QZ_TOPDOWN, QZ_BYTE, px);
  EXPECT_EQ(std::string(file.begin(), file.end()),
            "LEDImage = IMAGE[\n0 = \"0 0 0\",\n1 = \"255 255 255\"]\n(3, 2\n,0,1,0\n,1,0,1\n)");
  std::string many = "LEDImage = IMAGE[\n";
  // The 300 entries exceed what a byte index can address. The file must still open: the palette is
  // held at 256 colours, and the pixel 299 keeps its low byte, 43.
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + " = \"1 2 3\",\n";
  many += "]\n(1, 1\n,299\n)";
  MemoryOpen m(Bytes(many.begin(), many.end()));
  int error;
  Bytes out = readImage(m.file, 0, 1, -1, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(out, Bytes{299 & 0xFF});
  int count = 0;
  qzFileGetPalette(m.file, nullptr, &count);
  EXPECT_EQ(count, 256);
}

TEST_F(Formats, KrnKernelsOfIntegersAndFloats) {
  // The written text fixes the layout: a signature, the description, the width, the height, a 0
  // for integers, then the lines with the top one first. Reading without conversion returns the
  // nine integers as 36 bytes.
  const int32_t sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  Bytes file = writeOne("KRN", nullptr, 3, 3, QZ_GRAY | QZ_TOPDOWN, QZ_INT, sharpen, nullptr, 0, nullptr,
                        [](qzFile* f) { qzFileSetAttribute(f, "Description", QZ_BYTE, 8, "Sharpen"); });
  EXPECT_EQ(std::string(file.begin(), file.end()),
            "QZKERNEL\nSharpen\n3\n3\n0\n0 -1 0 \n-1 5 -1 \n0 -1 0 \n");
  {
    MemoryOpen m(file);
    int error, mode;
    Bytes out = readImage(m.file, 0, 0, QZ_TOPDOWN, &error, nullptr, nullptr, &mode);
    EXPECT_EQ(out, Bytes(reinterpret_cast<const unsigned char*>(sharpen),
                         reinterpret_cast<const unsigned char*>(sharpen) + 36));
  }
  // A fraction that does not end, a value near the float limit and an exact one. The first is
  // checked within 1e-6 because the text keeps a limited number of digits; the large one must
  // neither overflow nor lose its exponent.
  const float values[3] = {1.0f / 9.0f, -3.0e38f, 0.5f};
  file = writeOne("KRN", nullptr, 3, 1, QZ_GRAY, QZ_FLOAT, values);
  MemoryOpen m(file);
  int error;
  Bytes out = readImage(m.file, 0, 0, QZ_TOPDOWN, &error);
  EXPECT_EQ(error, 0);
  float back[3];
  std::memcpy(back, out.data(), 12);
  EXPECT_NEAR(back[0], 0.111111f, 1e-6);
  EXPECT_FLOAT_EQ(back[1], -3.0e38f);
  // The lowest integer is the hard case for text: its digits without the sign are 2147483648, one
  // more than the largest positive value.
  const int32_t extreme[2] = {INT32_MIN, INT32_MAX};
  MemoryOpen e(writeOne("KRN", nullptr, 2, 1, QZ_GRAY, QZ_INT, extreme));
  out = readImage(e.file, 0, 0, QZ_TOPDOWN, &error);
  EXPECT_EQ(out, Bytes(reinterpret_cast<const unsigned char*>(extreme),
                       reinterpret_cast<const unsigned char*>(extreme) + 8));
  // A value that is not a number is refused on writing, so no kernel file carries a text that
  // cannot be read as a number.
  const float nan[1] = {std::nanf("")};
  writeOne("KRN", nullptr, 1, 1, QZ_GRAY, QZ_FLOAT, nan, nullptr, 0, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
}
}  // namespace

namespace {
TEST_F(Formats, PngInterlaceSixteenBitsAndTransparency) {
  const int w = 5, h = 7;
  Bytes px(w * h);
  for (size_t k = 0; k < px.size(); ++k) px[k] = static_cast<unsigned char>(k % 6);
  qzColor palette[6];
  for (int i = 0; i < 6; ++i) palette[i] = qzColorEncode(i * 40, 255 - i * 40, 7);
  Bytes file = writeOne("PNG", nullptr, w, h, QZ_MAP | QZ_TOPDOWN, QZ_BYTE, px.data(), palette, 6, nullptr,
                        [](qzFile* f) {
                          int32_t one = 1;
                          qzFileSetAttribute(f, "Interlaced", QZ_INT, 1, &one);
                          unsigned char t = 3;
                          qzFileSetAttribute(f, "TransparencyIndex", QZ_BYTE, 1, &t);
                          float r = 37.8f;
                          qzFileSetAttribute(f, "ResolutionUnit", QZ_BYTE, 4, "DPC");
                          qzFileSetAttribute(f, "XResolution", QZ_FLOAT, 1, &r);
                          qzFileSetAttribute(f, "YResolution", QZ_FLOAT, 1, &r);
                          qzFileSetAttribute(f, "Comment", QZ_BYTE, 6, "hello");
                        });
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  int error;
  EXPECT_EQ(readImage(m.file, 0, 1, QZ_TOPDOWN, &error), px);
  EXPECT_EQ(error, 0);
  const auto* t = static_cast<const unsigned char*>(qzFileGetAttributeTyped(m.file, "TransparencyIndex", QZ_BYTE, 1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, 3);
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Comment", nullptr, nullptr)), "hello");
  const auto* x = static_cast<const float*>(qzFileGetAttributeTyped(m.file, "XResolution", QZ_FLOAT, 1));
  ASSERT_NE(x, nullptr);
  // The resolution is kept in whole pixels per metre, so 37.8 may come back as 37.79. The
  // tolerance of 0.011 covers that one step and little more.
  EXPECT_NEAR(*x, 37.79f, 0.011f);

  // The two bytes of each sample differ, so a byte-order slip on either side would show, as 0x3412
  // for the first.
  const uint16_t wide[2] = {0x1234, 0xFEDC};
  file = writeOne("PNG", nullptr, 2, 1, QZ_GRAY, QZ_USHORT, wide);
  const size_t data = file.size();
  ASSERT_GT(data, 30u);
  MemoryOpen g(file);
  Bytes out = readImage(g.file, 0, 0, -1, &error);
  ASSERT_EQ(out.size(), 4u);
  uint16_t back[2];
  std::memcpy(back, out.data(), 4);
  EXPECT_EQ(back[0], 0x1234);
  EXPECT_EQ(back[1], 0xFEDC);
}

TEST_F(Formats, PngTextsNeverReplaceTypedAttributesAndTruncatedFilesFail) {
  const unsigned char px[4] = {0, 255, 128, 7};
  Bytes file = writeOne("PNG", nullptr, 2, 2, QZ_GRAY, QZ_BYTE, px, nullptr, 0, nullptr, [](qzFile* f) {
    // A byte attribute named like a typed one is written as a text and must not come back typed.
    qzFileSetAttribute(f, "XResolution", QZ_BYTE, 5, "9999");
  });
  {
    MemoryOpen m(file);
    int error;
    EXPECT_EQ(readImage(m.file, 0, 1, -1, &error).size(), 4u);
    int type = -1;
    // The lookup accepts any type, so the name must be absent altogether, not merely present as a
    // text.
    EXPECT_EQ(qzFileGetAttribute(m.file, "XResolution", &type, nullptr), nullptr);
  }
  // The last 20 bytes hold the 12-byte end chunk and the tail of what precedes it. The file still
  // opens, and the failure comes while reading the image.
  Bytes cut(file.begin(), file.begin() + static_cast<long>(file.size() - 20));
  MemoryOpen t(cut);
  ASSERT_NE(t.file, nullptr);
  int error;
  readImage(t.file, 0, 1, -1, &error);
  EXPECT_EQ(error, QZ_ERR_ACCESS);
  // A calibration's parameters survive a round trip.
  Bytes calibrated = writeOne("PNG", nullptr, 2, 2, QZ_GRAY, QZ_BYTE, px, nullptr, 0, nullptr, [](qzFile* f) {
    qzFileSetAttribute(f, "CalibrationName", QZ_BYTE, 6, "depth");
    const int32_t limits[2] = {0, 255};
    qzFileSetAttribute(f, "CalibrationLimits", QZ_INT, 2, limits);
    qzFileSetAttribute(f, "CalibrationUnits", QZ_BYTE, 2, "m");
    const signed char linear = 0;
    // Equation 0 is the linear one and takes two parameters, which are passed as one text with a
    // line for each.
    qzFileSetAttribute(f, "CalibrationEquation", QZ_BYTE, 1, &linear);
    qzFileSetAttribute(f, "CalibrationParam", QZ_BYTE, 7, "0\n2.5\n");
  });
  {
    MemoryOpen m(calibrated);
    ASSERT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "CalibrationParam", nullptr, nullptr)),
                 "0\n2.5\n");
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "CalibrationName", nullptr, nullptr)),
                 "depth");
  }
  // A chunk claiming nearly 2 GB is refused before the library allocates for it.
  Bytes claims(file.begin(), file.begin() + 33);
  // The length 0x74080013 is 1946681363 bytes, followed by the chunk type and only five bytes of
  // text. It is inserted at 33, after the 8-byte signature and the 25-byte header chunk, so it is
  // met while the image info is read.
  const unsigned char huge[] = {0x74, 0x08, 0x00, 0x13, 'i', 'T', 'X', 't', 'T', 'i', 't', 'l', 'e'};
  claims.insert(claims.end(), huge, huge + sizeof huge);
  claims.insert(claims.end(), file.begin() + 33, file.end());
  MemoryOpen c(claims);
  ASSERT_NE(c.file, nullptr);
  EXPECT_EQ(qzFileReadImageInfo(c.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_ACCESS);
  // The signature alone is enough to open the file; the three bytes after it are not a chunk,
  // which shows only when the info is read.
  Bytes junk = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  MemoryOpen j(junk);
  ASSERT_NE(j.file, nullptr);
  EXPECT_EQ(qzFileReadImageInfo(j.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_ACCESS);
}
}  // namespace

namespace {
// A smooth picture survives JPEG's loss within a few levels; comments, density and progressive
// mode come back; the file reads twice; truncated files still decode.
TEST_F(Formats, JpegRoundTripsAttributesAndTruncation) {
  // The red and green ramps end at 234 and 230, so no value wraps. A wrap would make a sharp edge,
  // and the loss there could exceed the limit checked below.
  const int w = 40, h = 24;
  Bytes rgb(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[3 * (y * w + x)];
      p[0] = static_cast<unsigned char>(x * 6), p[1] = static_cast<unsigned char>(y * 10), p[2] = 128;
    }
  for (int progressive : {0, 1}) {
    SCOPED_TRACE(progressive);
    Bytes file = writeOne("JPEG", nullptr, w, h, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, QZ_BYTE, rgb.data(), nullptr, 0,
                          nullptr, [&](qzFile* f) {
                            int32_t p = progressive, q = 95;
                            qzFileSetAttribute(f, "Interlaced", QZ_INT, 1, &p);
                            qzFileSetAttribute(f, "JPEGQuality", QZ_INT, 1, &q);
                            qzFileSetAttribute(f, "Description", QZ_BYTE, 6, "photo");
                            float r = 300;
                            qzFileSetAttribute(f, "ResolutionUnit", QZ_BYTE, 4, "DPI");
                            qzFileSetAttribute(f, "XResolution", QZ_FLOAT, 1, &r);
                            qzFileSetAttribute(f, "YResolution", QZ_FLOAT, 1, &r);
                          });
    MemoryOpen m(file);
    ASSERT_NE(m.file, nullptr);
    int error;
    Bytes out = readImage(m.file, 0, 1, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(out.size(), rgb.size());
    int worst = 0;
    // Bytes are promoted to int before the subtraction, so a difference can be negative and its
    // absolute value is right.
    for (size_t k = 0; k < out.size(); ++k) worst = std::max(worst, std::abs(out[k] - rgb[k]));
    EXPECT_LT(worst, 16);
    EXPECT_EQ(readImage(m.file, 0, 1, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, &error), out);
    EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Description", nullptr, nullptr)), "photo");
    const auto* x = static_cast<const float*>(qzFileGetAttributeTyped(m.file, "XResolution", QZ_FLOAT, 1));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(*x, 300.0f);
    // The attribute marks progressive files by being there at all, so a sequential file must not
    // report it, although the writer was given a 0.
    EXPECT_EQ(qzFileGetAttributeTyped(m.file, "Interlaced", QZ_INT, 1) != nullptr, progressive == 1);
    if (!progressive) {
      Bytes cut(file.begin(), file.end() - 200);  // the scan data cut short
      MemoryOpen t(cut);
      readImage(t.file, 0, 1, QZ_TOPDOWN, &error);
      EXPECT_EQ(error, 0);
    }
  }
  const unsigned char bits[4] = {0, 1, 1, 0};
  // JPEG has no one-bit form, so a binary image is accepted and comes back as gray. A map is
  // refused below, since lossy indices would point at unrelated colours.
  MemoryOpen b(writeOne("JPEG", nullptr, 2, 2, QZ_BINARY, QZ_BYTE, bits));
  ASSERT_NE(b.file, nullptr);
  int error, mode;
  readImage(b.file, 0, 1, -1, &error, nullptr, nullptr, &mode);
  EXPECT_EQ(qzColorSpace(mode), QZ_GRAY);
  writeOne("JPEG", nullptr, 2, 2, QZ_MAP, QZ_BYTE, bits, nullptr, 0, &error);
  EXPECT_EQ(error, QZ_ERR_DATA);
  // The start marker alone lets the file open, but there is no header to give a size.
  MemoryOpen empty(Bytes{0xFF, 0xD8});
  ASSERT_NE(empty.file, nullptr);
  EXPECT_EQ(qzFileReadImageInfo(empty.file, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_ACCESS);
}
}  // namespace

namespace {
// EXIF tags go out and come back; a text longer than its tag's fixed size is cut to it, and a
// negative value never becomes a huge unsigned rational.
TEST_F(Formats, JpegExifTagsRoundTrip) {
  Bytes rgb(8 * 8 * 3, 90);
  // With its terminator the text takes 41 bytes, while the date tag holds 20, that is 19
  // characters and a zero.
  std::string longDate(40, '9');
  Bytes file = writeOne("JPEG", nullptr, 8, 8, QZ_RGB | QZ_PACKED, QZ_BYTE, rgb.data(), nullptr, 0, nullptr,
                        [&](qzFile* f) {
                          qzFileSetAttribute(f, "Make", QZ_BYTE, 5, "Acme");
                          // The negative value goes to FNumber, whose tag is an unsigned rational.
                          // It is expected back as 0, while the exposure of 0.004, or 1/250, has
                          // to survive as a fraction.
                          float exposure = 0.004f, bias = -2.0f;
                          qzFileSetAttribute(f, "ExposureTime", QZ_FLOAT, 1, &exposure);
                          qzFileSetAttribute(f, "FNumber", QZ_FLOAT, 1, &bias);
                          qzFileSetAttribute(f, "DateTime", QZ_BYTE, 41, longDate.c_str());
                        });
  MemoryOpen m(file);
  ASSERT_NE(m.file, nullptr);
  ASSERT_EQ(qzFileReadImageInfo(m.file, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(static_cast<const char*>(qzFileGetAttribute(m.file, "Make", nullptr, nullptr)), "Acme");
  const auto* t = static_cast<const float*>(qzFileGetAttributeTyped(m.file, "ExposureTime", QZ_FLOAT, 1));
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(*t, 0.004f);
  const auto* fnumber = static_cast<const float*>(qzFileGetAttributeTyped(m.file, "FNumber", QZ_FLOAT, 1));
  ASSERT_NE(fnumber, nullptr);
  EXPECT_EQ(*fnumber, 0.0f);
  int count = 0;
  ASSERT_NE(qzFileGetAttribute(m.file, "DateTime", nullptr, &count), nullptr);
  EXPECT_EQ(count, 20);
}
}  // namespace
