// The BMP format: Windows and OS/2 device-independent bitmaps of 1, 4, 8, 16, 24 and 32 bits,
// plain or RLE8; written with the 40-byte header as 1, 8, 24 or 32 bits, plain or RLE8.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
// Reads and writes BMP files one row at a time through the shared line buffer. Open checks the
// signature and the header size and notes where the pixels start, ReadImageInfo works out the
// layout and the palette, and ReadImageData loads each row, undoes RLE8 or 16-bit packing, and
// passes it to the line layer. Writing mirrors this: WriteImageInfo puts out the headers and
// palette, then WriteImageData the padded or encoded rows. The fields set by the info call steer
// the data call, so the info call must come first.
constexpr const char* kCompressions[] = {"NONE", "RLE"};

class qzFileFormatBMP : public qzFileFormatBinary {
  uint16_t bitsPerPixel = 0;
  uint32_t dataOffset = 0;
  uint32_t compressionCode = 0;
  int os2 = 0;
  // Bytes of one uncompressed row in the file, padding included.
  int storedLineSize = 0;
  uint32_t masks[3] = {}, shifts[3] = {};
  bool bitmapEnded = false;  // an RLE8 end-of-bitmap was read

 public:
  qzFileFormatBMP()
      : qzFileFormatBinary("BMP", "Windows Device Independent Bitmap", "*.bmp;*.dib;",
                           kCompressions, 2, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    uint16_t signature;
    if (!qzBinReadU16(bin, signature)) return Fail(QZ_ERR_ACCESS);
    if (signature != 0x4D42) return Fail(QZ_ERR_FORMAT);
    uint32_t headerSize;
    // The skipped 8 bytes lie between the signature and the data offset. After the two reads the
    // position is 18, just behind the header size.
    if (!qzBinSkip(bin, 8) || !qzBinReadU32(bin, dataOffset) || !qzBinReadU32(bin, headerSize))
      return Fail(QZ_ERR_ACCESS);
    if (headerSize == 40)
      os2 = 0;
    else if (headerSize == 12)
      os2 = 1;
    else
      return Fail(QZ_ERR_FORMAT);
    imageCount = 1;
    // The 12-byte header has no compression field, so such a file is taken as plain.
    if (os2) {
      compressionCode = 0;
      std::strcpy(compression, "NONE");
      return QZ_ERR_NONE;
    }
    // Width, height, planes and bit count take the 12 bytes skipped. Reading the code then ends at
    // 34, and stepping back 16 returns to 18.
    if (!qzBinSkip(bin, 12) || !qzBinReadU32(bin, compressionCode)) return Fail(QZ_ERR_ACCESS);
    if (compressionCode > 1) return Fail(QZ_ERR_COMPRESS);
    std::strcpy(compression, compressionCode ? "RLE" : "NONE");
    qzBinFileSeekOffset(bin, -16);
    return qzBinFileError(bin) ? Fail(QZ_ERR_ACCESS) : QZ_ERR_NONE;
  }

  int New(const char* name) override { return NewBinary(name, QZ_LITTLEENDIAN); }

  int ReadImageInfo(int) override {
    // An absolute position, so the description can be read again after other reads have moved the
    // file.
    qzBinFileSeekTo(bin, 18);
    fileDataType = QZ_BYTE;
    int64_t w, h;
    uint16_t planes;
    if (os2) {
      uint16_t sw, sh;
      if (!qzBinReadU16(bin, sw) || !qzBinReadU16(bin, sh)) return QZ_ERR_ACCESS;
      // The cast brings back the sign, which carries the row order.
      w = int16_t(sw), h = int16_t(sh);
    } else {
      uint32_t sw, sh;
      if (!qzBinReadU32(bin, sw) || !qzBinReadU32(bin, sh)) return QZ_ERR_ACCESS;
      w = int32_t(sw), h = int32_t(sh);
    }
    if (!qzBinReadU16(bin, planes) || !qzBinReadU16(bin, bitsPerPixel)) return QZ_ERR_ACCESS;
    const int bpp = bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      return QZ_ERR_DATA;
    if (compressionCode == 1 && bpp != 8) return QZ_ERR_COMPRESS;
    const bool topDown = h < 0;
    // Done in 64 bits: -2147483648 has no positive counterpart in 32 bits, but here it becomes
    // 2147483648 and goes on to the size check.
    if (h < 0) h = -h;
    if (int code = qzImageCheckSize(w, h, QZ_RGB, QZ_BYTE)) return code;
    width = static_cast<int>(w), height = static_cast<int>(h);
    if (bpp > 8) {
      fileColorMode = QZ_RGB | QZ_PACKED;
    } else {
      // The full palette for the depth: 2, 16 or 256 entries. The count in the header may lower it
      // further down.
      paletteCount = 1 << bpp;
      fileColorMode = QZ_MAP;
      if (bpp < 8) convertBits = bpp;
    }
    if (bpp == 32) fileColorMode |= QZ_ALPHA;
    if (topDown) fileColorMode |= QZ_TOPDOWN;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and are stored as
    // 12.
    storedLineSize = qzFileLineSizeAligned(width, bpp, 4);
    // Rows are read with their padding of up to 3 bytes, so the line buffer needs room past the
    // pixels.
    extraSize = 4;
    setMasks(bpp);
    // The short header ends here, and its palette of 3-byte entries follows at once.
    if (os2) return bpp <= 8 ? readPalette(3) : QZ_ERR_NONE;
    uint32_t ppmX, ppmY, used;
    // The skipped 8 bytes are the compression code, already read by Open, and the image size.
    if (!qzBinSkip(bin, 8) || !qzBinReadU32(bin, ppmX) || !qzBinReadU32(bin, ppmY))
      return QZ_ERR_ACCESS;
    if (ppmX && ppmY) {
      // The file counts pixels per metre, the attribute per centimetre: 2835 becomes 28.35.
      float x = float(ppmX) / 100.0f, y = float(ppmY) / 100.0f;
      SetAttr("XResolution", QZ_FLOAT, 1, &x);
      SetAttr("YResolution", QZ_FLOAT, 1, &y);
      SetAttr("ResolutionUnit", QZ_BYTE, 4, "DPC");
    }
    if (bpp <= 8) {
      if (!qzBinReadU32(bin, used) || !qzBinSkip(bin, 4)) return QZ_ERR_ACCESS;
      // A count of 0 means the full palette, and one above the depth's maximum is ignored, which
      // keeps readPalette within its buffer.
      if (used && used < static_cast<uint32_t>(paletteCount)) paletteCount = static_cast<int>(used);
      return readPalette(4);
    }
    return qzBinSkip(bin, 8) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading BMP...");
    qzBinFileSeekTo(bin, dataOffset);
    if (qzBinFileError(bin)) return QZ_ERR_ACCESS;
    // Reset on each call, or a second read of the same image would yield only zeros after an
    // end-of-bitmap mark.
    bitmapEnded = false;
    qzBinReader reader(bin);
    reversedSamples = bitsPerPixel == 24 || bitsPerPixel == 32 ? 3 : 0;  // blue, green, red
    for (int i = 0; i < height; ++i) {
      if (compressionCode == 1) {
        if (!decodeLine(reader)) return QZ_ERR_ACCESS;
      } else if (!reader.Read(lineBuffer, storedLineSize)) {
        return QZ_ERR_ACCESS;
      }
      // Must come before the line layer, which expects the three bytes per pixel announced by
      // QZ_RGB and QZ_PACKED.
      if (bitsPerPixel == 16) convertLine();
      // Rows are passed on in file order; QZ_TOPDOWN in fileColorMode tells which end comes first.
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    fileDataType = QZ_BYTE;
    // Only the colour space is taken over. Leaving out QZ_TOPDOWN goes with the positive height
    // written below.
    fileColorMode = qzColorSpace(userColorMode);
    compressionCode = std::strcmp(compression, "RLE") == 0;
    int space = qzColorSpace(userColorMode);
    if (space == QZ_BINARY) {
      bitsPerPixel = 1;
      convertBits = 1;
    } else if (space == QZ_RGB) {
      fileColorMode |= QZ_PACKED;
      bitsPerPixel = 24;
      if (userColorMode & QZ_ALPHA) {
        fileColorMode |= QZ_ALPHA;
        bitsPerPixel = 32;
      }
    } else {
      bitsPerPixel = 8;
    }
    setMasks(bitsPerPixel);
    storedLineSize = qzFileLineSizeAligned(width, bitsPerPixel, 4);
    // Encoded output is built behind the row in the same buffer. At worst it takes 2 bytes per
    // pixel plus 2 for the end of line.
    extraSize = 4 + (compressionCode ? 2 * storedLineSize : 0);
    // At least one entry is written, because a colour count of 0 in the header would be read back
    // as a full palette.
    const int colours = bitsPerPixel <= 8 ? (paletteCount > 0 ? paletteCount : 1) : 0;
    const uint32_t paletteBytes = colours * 4;
    const uint32_t imageSize = uint32_t(storedLineSize) * uint32_t(height);
    uint32_t ppmX = 0, ppmY = 0;
    resolution(ppmX, ppmY);
    // The 54 bytes are 14 of file header and 40 of info header. With 256 colours the palette adds
    // 1024, so the pixels start at 1078.
    bool ok = qzBinWriteU16(bin, 0x4D42) && qzBinWriteU32(bin, 54 + paletteBytes + imageSize) &&
              qzBinWriteU16(bin, 0) && qzBinWriteU16(bin, 0) &&
              qzBinWriteU32(bin, 54 + paletteBytes) && qzBinWriteU32(bin, 40) &&
              qzBinWriteU32(bin, uint32_t(width)) && qzBinWriteU32(bin, uint32_t(height)) &&
              qzBinWriteU16(bin, 1) && qzBinWriteU16(bin, bitsPerPixel) &&
              qzBinWriteU32(bin, compressionCode) && qzBinWriteU32(bin, imageSize) &&
              qzBinWriteU32(bin, ppmX) && qzBinWriteU32(bin, ppmY) &&
              qzBinWriteU32(bin, uint32_t(colours)) && qzBinWriteU32(bin, 0);
    if (!ok) return QZ_ERR_ACCESS;
    if (bitsPerPixel < 24) {
      for (int k = 0; k < colours; ++k) {
        unsigned char r, g, b;
        qzColorDecode(&r, &g, &b, palette[k]);
        const unsigned char entry[4] = {b, g, r, 0};
        if (!qzBinWriteBytes(bin, entry, 4)) return QZ_ERR_ACCESS;
      }
    }
    return QZ_ERR_NONE;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing BMP...");
    // Alignment 1 gives the row's bytes without padding.
    const int used = qzFileLineSizeAligned(width, bitsPerPixel, 1);
    reversedSamples = bitsPerPixel > 8 ? 3 : 0;  // blue, green, red (then alpha)
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      // Clears the padding, which would otherwise carry leftover buffer contents into the file.
      std::memset(lineBuffer + used, 0, static_cast<size_t>(storedLineSize - used));
      bool ok;
      if (compressionCode == 1) {
        unsigned char* out = lineBuffer + storedLineSize;
        // Given the width, not the stored size, so the padding is not encoded. CanWrite admits RLE
        // only for modes stored as one byte per pixel.
        int n = encodeLine(lineBuffer, width, out);
        ok = qzBinWriteBytes(bin, out, n);
      } else {
        ok = qzBinWriteBytes(bin, lineBuffer, storedLineSize);
      }
      if (!ok) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    if (int code = qzCanWriteBasic(name, mode, type, {"NONE", "RLE"})) return code;
    int space = qzColorSpace(mode);
    if (name && std::strcmp(name, "RLE") == 0 && (space == QZ_RGB || space == QZ_BINARY))
      return QZ_ERR_COMPRESS;
    return QZ_ERR_NONE;
  }

 private:
  void setMasks(int bpp) {
    if (bpp == 16) {
      masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
      shifts[0] = 10, shifts[1] = 5, shifts[2] = 0;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
      shifts[0] = 16, shifts[1] = 8, shifts[2] = 0;
    }
  }

  int readPalette(int entrySize) {
    // Large enough for the biggest case: paletteCount is at most 256 and an entry at most 4 bytes.
    unsigned char bytes[256 * 4];
    if (!qzBinReadBytes(bin, bytes, paletteCount * entrySize)) return QZ_ERR_ACCESS;
    for (int k = 0; k < paletteCount; ++k) {
      const unsigned char* e = bytes + k * entrySize;
      // Entries are stored as blue, green, red; a fourth byte, if there is one, is skipped.
      palette[k] = qzColorEncode(e[2], e[1], e[0]);
    }
    return QZ_ERR_NONE;
  }

  // 16 bits become red, green, blue bytes.
  void convertLine() {
    unsigned char* b = lineBuffer;
    // Runs from the last pixel to the first because 2 bytes grow to 3 in place. Going forward, the
    // third byte of pixel 0 would overwrite the first byte of pixel 1.
    for (int x = width; x-- > 0;) {
      unsigned v = unsigned(b[2 * x]) | (unsigned(b[2 * x + 1]) << 8);
      unsigned char rgb[3];
      // Scales 5 bits to the full byte range: 31 becomes 255, and 16 becomes 16 * 255 / 31 = 131.
      for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<unsigned char>(((v & masks[k]) >> shifts[k]) * 255 /
                                            (masks[k] >> shifts[k]));
      std::memcpy(b + 3 * x, rgb, 3);
    }
  }

  // One RLE8 line of width bytes; after an end of bitmap every further byte is 0.
  bool decodeLine(qzBinReader& reader) {
    unsigned char* line = lineBuffer;
    // Pixels that the codes do not reach stay 0.
    std::memset(line, 0, static_cast<size_t>(width));
    if (bitmapEnded) return true;
    int at = 0;
    for (;;) {
      unsigned char pair[2];
      if (!reader.Read(pair, 2)) return false;
      const int count = pair[0], value = pair[1];
      if (count > 0) {
        // A run past the end of the row is cut off at width. Even a full row goes on reading until
        // its end-of-line or end-of-bitmap code.
        for (int k = 0; k < count && at < width; ++k) line[at++] = static_cast<unsigned char>(value);
      } else if (value == 0) {
        return true;
      } else if (value == 1) {
        bitmapEnded = true;
        return true;
      } else if (value == 2) {
        if (!reader.Skip(2)) return false;
      } else {
        // Literal bytes beyond the row are read past, not stored, along with the pad byte after an
        // odd count. With value 5 and 3 pixels left, 3 are taken and 2 + 1 skipped.
        int take = value < width - at ? value : width - at;
        if (!reader.Read(line + at, take)) return false;
        at += take;
        if (!reader.Skip((value - take) + (value & 1))) return false;
      }
    }
  }

  // Encodes one row as repeats (count, value) and literal stretches (0, count, bytes), and returns
  // the bytes written. The out buffer must hold 2 * w + 2 bytes.
  static int encodeLine(const unsigned char* b, int w, unsigned char* out) {
    int n = 0, i = 0;
    while (i < w) {
      if (i == w - 1) {
        out[n++] = 1, out[n++] = b[i++];
      } else if (b[i] == b[i + 1]) {
        // A count is one byte, so a longer repeat is split after 255 pixels.
        int run = 2;
        while (i + run < w && b[i + run] == b[i] && run < 255) ++run;
        out[n++] = static_cast<unsigned char>(run), out[n++] = b[i];
        i += run;
      } else {
        int run = 2;
        while (i + run < w && b[i + run] != b[i + run - 1] && run < 255) ++run;
        // The last pixel of the stretch begins a repeat and is handed back to it. For 1 2 3 3 the
        // stretch shrinks from 3 to 2, and the output is 1 1, 1 2, 2 3, then 0 0.
        if (i + run < w && run < 255 && b[i + run] == b[i + run - 1] && run > 1) --run;
        // After a zero byte, the values 0, 1 and 2 are control codes, so one or two literal pixels
        // have to be written as repeats of length 1.
        if (run < 3) {
          for (int k = 0; k < run; ++k) out[n++] = 1, out[n++] = b[i + k];
        } else {
          out[n++] = 0, out[n++] = static_cast<unsigned char>(run);
          std::memcpy(out + n, b + i, static_cast<size_t>(run));
          n += run;
          // Literal stretches are padded to an even length, which decodeLine skips again.
          if (run & 1) out[n++] = 0;
        }
        i += run;
      }
    }
    out[n++] = 0, out[n++] = 0;
    return n;
  }

  void resolution(uint32_t& x, uint32_t& y) {
    float rx, ry;
    bool dpi;
    // Without a resolution both values keep the caller's 0.
    if (!Resolution(rx, ry, dpi)) return;
    auto convert = [dpi](float v) -> uint32_t {
      // Converts to pixels per metre: 72 per inch gives 72 * 100 / 2.54, cut to 2834. The limits
      // on the next line keep negative or huge values away from the cast, whose result would be
      // undefined for them.
      double m = dpi ? double(v) * 100.0 / 2.54 : double(v) * 100.0;
      return m <= 0 ? 0 : m >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(m);
    };
    x = convert(rx), y = convert(ry);
  }
};
}  // namespace

void qzFormatRegisterBMP() {
  // Each call of the factory makes a new object, or returns null when memory runs out.
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatBMP; });
}
