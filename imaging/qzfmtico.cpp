// The ICO format: Windows icons, at most 10 images read and 5 written, of 1, 4, 8 and 24 bits,
// with the AND mask read as an alpha plane or a transparent palette index and written from either.
#include <cstring>
#include <utility>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
constexpr const char* kCompressions[] = {"NONE"};
// kFirstData is derived: 6 header bytes and 16 for each of the kMaxWrite directory entries, 6 + 16
// * 5 = 86. Change the two together.
constexpr int kMaxRead = 10, kMaxWrite = 5, kFirstData = 86;

// The directory stands ahead of the images. Open gathers the offsets, and ReadImageInfo seeks to
// one and leaves dataStart and storedLineSize for ReadImageData. In writing, WriteImageInfo fills
// directory entry imageCount, puts header and palette at nextOffset and ends where the pixel rows
// begin, so WriteImageData must follow it directly. That call raises imageCount, and Close stores
// the final count.
class qzFileFormatICO : public qzFileFormatBinary {
  uint16_t bitsPerPixel = 0;
  uint32_t imageOffsets[kMaxRead] = {};
  uint32_t nextOffset = kFirstData;
  int storedLineSize = 0;
  int64_t dataStart = 0;

 public:
  qzFileFormatICO() : qzFileFormatBinary("ICO", "Windows Icon", "*.ico;", kCompressions, 1, 1) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    uint16_t reserved, type, count;
    if (!qzBinReadU16(bin, reserved)) return Fail(QZ_ERR_ACCESS);
    if (!qzBinReadU16(bin, type)) return Fail(QZ_ERR_ACCESS);
    if (reserved != 0 || type != 1) return Fail(QZ_ERR_FORMAT);
    if (!qzBinReadU16(bin, count)) return Fail(QZ_ERR_ACCESS);
    imageCount = count < kMaxRead ? count : kMaxRead;
    std::strcpy(compression, "NONE");
    // Of the 16 bytes of an entry just the offset is kept; size and depth are taken from the
    // image's own header later.
    for (int k = 0; k < imageCount; ++k)
      if (!qzBinSkip(bin, 12) || !qzBinReadU32(bin, imageOffsets[k])) return Fail(QZ_ERR_ACCESS);
    return QZ_ERR_NONE;
  }

  int New(const char* name) override {
    if (int code = NewBinary(name, QZ_LITTLEENDIAN)) return code;
    // The last value is a provisional count of one image.
    if (!qzBinWriteU16(bin, 0) || !qzBinWriteU16(bin, 1) || !qzBinWriteU16(bin, 1))
      return Fail(QZ_ERR_ACCESS);
    nextOffset = kFirstData;
    return QZ_ERR_NONE;
  }

  void Close() override {
    if (bin && isNew && imageCount > 1) {
      // Offset 4 is the count field. A single image needs no correction, as New has already
      // written 1.
      qzBinFileSeekTo(bin, 4);
      qzBinWriteU16(bin, unsigned(imageCount));
    }
    qzFileFormatBinary::Close();
  }

  int ReadImageInfo(int index) override {
    fileDataType = QZ_BYTE;
    if (index >= imageCount) return QZ_ERR_DATA;
    // The 4 bytes passed over are the header's own size field.
    qzBinFileSeekTo(bin, int64_t(imageOffsets[index]) + 4);
    uint32_t w, h;
    if (qzBinFileError(bin) || !qzBinReadU32(bin, w) || !qzBinReadU32(bin, h) ||
        !qzBinSkip(bin, 2) || !qzBinReadU16(bin, bitsPerPixel))
      return QZ_ERR_ACCESS;
    const int bpp = bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return QZ_ERR_DATA;
    // The stored height covers the colour rows and the mask rows, so the image has half of it: 64
    // stands for 32 rows.
    if (int code = qzImageCheckSize(int32_t(w), int32_t(h) / 2, QZ_RGB | QZ_ALPHA, QZ_BYTE)) return code;
    width = int(w), height = int32_t(h) / 2;
    if (bpp <= 8) {
      fileColorMode = QZ_MAP;
      paletteCount = 1 << bpp;
      if (bpp < 8) convertBits = bpp;
    } else {
      fileColorMode = QZ_RGB | QZ_PACKED;
    }
    storedLineSize = qzFileLineSizeAligned(width, bpp, 4);
    extraSize = storedLineSize + 4;
    uint32_t used;
    if (!qzBinSkip(bin, 16)) return QZ_ERR_ACCESS;
    if (bpp <= 8) {
      if (!qzBinReadU32(bin, used) || !qzBinSkip(bin, 4)) return QZ_ERR_ACCESS;
      // Zero means a full palette. A count above it is ignored, which keeps the read below within
      // its 1024 bytes.
      if (used && used < uint32_t(paletteCount)) paletteCount = int(used);
      unsigned char bytes[256 * 4];
      if (!qzBinReadBytes(bin, bytes, paletteCount * 4)) return QZ_ERR_ACCESS;
      for (int k = 0; k < paletteCount; ++k)
        palette[k] = qzColorEncode(bytes[4 * k + 2], bytes[4 * k + 1], bytes[4 * k]);
    } else if (!qzBinSkip(bin, 8)) {
      return QZ_ERR_ACCESS;
    }
    dataStart = qzBinFileTell(bin);
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading ICO...");
    qzBinFileSeekTo(bin, dataStart);
    reversedSamples = bitsPerPixel == 24 ? 3 : 0;  // blue, green, red
    for (int i = 0; i < height; ++i) {
      if (!qzBinReadBytes(bin, lineBuffer, storedLineSize)) return QZ_ERR_ACCESS;
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    const bool alpha = (userColorMode & QZ_ALPHA) != 0;
    const bool map = qzColorSpace(formatColorMode) == QZ_MAP && qzColorModeDepth(userColorMode) == 1;
    // The mask comes right after the colour rows, so it is read from where the loop stopped. Data
    // with neither an alpha plane nor map indices has no place for it.
    if (!alpha && !map) return QZ_ERR_NONE;
    const int maskLine = qzFileLineSizeAligned(width, 1, 4);
    std::vector<unsigned char> mask(size_t(maskLine) * size_t(height));
    if (!qzBinReadBytes(bin, mask.data(), static_cast<int>(mask.size()))) return QZ_ERR_ACCESS;
    auto* out = static_cast<unsigned char*>(data);
    const int comps = qzColorModeDepth(userColorMode);
    const bool packed = (userColorMode & QZ_PACKED) != 0;
    int64_t counts[256] = {};
    bool any = false;
    for (int j = 0; j < height; ++j) {
      // File rows run from the bottom up: with a height of 16, row 0 of the file is row 15 of
      // top-down data.
      const int row = (userColorMode & QZ_TOPDOWN) ? height - 1 - j : j;
      for (int k = 0; k < width; ++k) {
        // The leftmost pixel has the highest bit: pixel 10 is bit 0x20 of byte 1 in its mask line.
        const bool transparent = mask[size_t(j) * maskLine + k / 8] & (0x80 >> (k % 8));
        if (alpha) {
          out[qzImagePixelOffset(packed, width, height, comps, k, row, comps - 1)] = transparent;
        } else if (transparent) {
          ++counts[out[qzImagePixelOffset(packed, width, height, 1, k, row, 0)]];
          any = true;
        }
      }
    }
    if (!alpha && any) {
      // The attribute holds one index, while the mask may cover pixels of several. The index found
      // most often under it wins, the lowest one on a tie.
      int best = 0;
      for (int i = 1; i < 256; ++i)
        if (counts[i] > counts[best]) best = i;
      unsigned char t = static_cast<unsigned char>(best);
      SetAttr("TransparencyIndex", QZ_BYTE, 1, &t);
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    fileDataType = QZ_BYTE;
    const int space = qzColorSpace(userColorMode);
    fileColorMode = space;
    // Width and height get one byte each in the directory, and the room before kFirstData ends
    // after five entries.
    if (imageCount >= kMaxWrite || width >= 256 || height >= 256) return QZ_ERR_DATA;
    if (space == QZ_BINARY) {
      bitsPerPixel = 1, convertBits = 1;
    } else if (space == QZ_RGB) {
      fileColorMode |= QZ_PACKED;
      bitsPerPixel = 24;
    } else {
      bitsPerPixel = 8;
    }
    storedLineSize = qzFileLineSizeAligned(width, bitsPerPixel, 4);
    extraSize = storedLineSize + 4;
    const int colours = bitsPerPixel <= 8 ? (paletteCount > 0 ? paletteCount : 1) : 0;
    const uint32_t maskLine = qzFileLineSizeAligned(width, 1, 4);
    // Worked out first because the directory entry holds it. An image of 16 x 16 with 256 colours
    // takes 1024 + (16 + 4) * 16 + 40 = 1384 bytes, so a second one starts at 86 + 1384 = 1470.
    const uint32_t size = uint32_t(colours) * 4 + (uint32_t(storedLineSize) + maskLine) * height + 40;
    qzBinFileSeekTo(bin, 6 + 16 * imageCount);
    // A count of 256 does not fit its byte and is stored as 0, as is the missing palette of 24
    // bits.
    bool ok = qzBinWriteU8(bin, unsigned(width)) && qzBinWriteU8(bin, unsigned(height)) &&
              qzBinWriteU8(bin, colours >= 256 ? 0u : unsigned(colours)) && qzBinWriteU8(bin, 0) &&
              qzBinWriteU16(bin, 1) && qzBinWriteU16(bin, bitsPerPixel) && qzBinWriteU32(bin, size) &&
              qzBinWriteU32(bin, nextOffset);
    qzBinFileSeekTo(bin, nextOffset);
    nextOffset += size;
    // The height is doubled to take in the mask rows, while the image size field counts the colour
    // rows alone.
    ok = ok && !qzBinFileError(bin) && qzBinWriteU32(bin, 40) && qzBinWriteU32(bin, uint32_t(width)) &&
         qzBinWriteU32(bin, 2 * uint32_t(height)) && qzBinWriteU16(bin, 1) &&
         qzBinWriteU16(bin, bitsPerPixel) && qzBinWriteU32(bin, 0) &&
         qzBinWriteU32(bin, uint32_t(storedLineSize) * height) && qzBinWriteU32(bin, 0) &&
         qzBinWriteU32(bin, 0) && qzBinWriteU32(bin, uint32_t(colours)) && qzBinWriteU32(bin, 0);
    for (int k = 0; ok && k < colours; ++k) {
      unsigned char r, g, b;
      qzColorDecode(&r, &g, &b, palette[k]);
      const unsigned char e[4] = {b, g, r, 0};
      ok = qzBinWriteBytes(bin, e, 4);
    }
    return ok ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing ICO...");
    const int used = qzFileLineSizeAligned(width, bitsPerPixel, 1);
    reversedSamples = bitsPerPixel == 24 ? 3 : 0;
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      // Clears the padding, which would otherwise carry old buffer contents: at 24 bits a width of
      // 5 uses 15 of 16 bytes.
      std::memset(lineBuffer + used, 0, static_cast<size_t>(storedLineSize - used));
      if (!qzBinWriteBytes(bin, lineBuffer, storedLineSize)) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    const int maskLine = qzFileLineSizeAligned(width, 1, 4);
    // Starts all clear and is written even without alpha or a transparency index, since the size
    // in the directory has counted it.
    std::vector<unsigned char> mask(size_t(maskLine) * size_t(height), 0);
    const auto* in = static_cast<const unsigned char*>(data);
    const bool alpha = (userColorMode & QZ_ALPHA) != 0;
    const auto* t = static_cast<const unsigned char*>(Attr("TransparencyIndex", QZ_BYTE, 1));
    const bool map = qzColorSpace(userColorMode) == QZ_MAP && t;
    const int comps = qzColorModeDepth(userColorMode);
    const bool packed = (userColorMode & QZ_PACKED) != 0;
    if (alpha || map) {
      for (int j = 0; j < height; ++j) {
        const int row = (userColorMode & QZ_TOPDOWN) ? height - 1 - j : j;
        for (int k = 0; k < width; ++k) {
          bool set = alpha ? in[qzImagePixelOffset(packed, width, height, comps, k, row, comps - 1)] != 0
                           : in[qzImagePixelOffset(packed, width, height, 1, k, row, 0)] == *t;
          if (set) mask[size_t(j) * maskLine + k / 8] |= static_cast<unsigned char>(0x80 >> (k % 8));
        }
      }
    }
    if (!qzBinWriteBytes(bin, mask.data(), static_cast<int>(mask.size()))) return QZ_ERR_ACCESS;
    // Raised after the mask, so the next image gets the next directory entry.
    ++imageCount;
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    return qzCanWriteBasic(name, mode, type, {"NONE"});
  }
};
}  // namespace

// A separate object per call, as offsets and counts belong to one file; null when memory runs out.
void qzFormatRegisterICO() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatICO; });
}
