// The PCX format: 1-bit, 4-plane 16-colour, 8-bit and 3-plane 24-bit images, plain or RLE, with
// the palette from the end of the file, the header or the default table by version. Written as
// version 5 with 1, 8 or 24 bits.
#include <cstring>
#include <string>

#include "qzformatbinary.h"
#include "qzformats.h"
#include "qzlinecopy.h"

namespace {
constexpr const char* kCompressions[] = {"NONE", "RLE"};
// Sixteen RGB triples, used as the palette of version 3 files and copied into the header of
// written ones.
constexpr unsigned char kDefaultPalette[48] = {
    0,   0,   0,   0,   0,   255, 0,   255, 0,   0,   255, 255, 255, 0,   0,   255,
    0,   255, 255, 255, 0,   255, 255, 255, 85,  85,  255, 85,  85,  85,  0,   170,
    0,   170, 0,   0,   85,  255, 255, 255, 85,  255, 255, 255, 85,  255, 255, 255};

// A row passes through two areas of one buffer: lineBuffer holds the pixels in the library's
// layout, and the space behind it, reserved through extraSize, holds the row as in the file, with
// its planes one after another. Reading decodes into the second area and rearranges into the
// first; writing goes the other way, with a third area for the RLE output. The ImageInfo methods
// must run before the ImageData ones, as they set the sizes both areas depend on.
class qzFileFormatPCX : public qzFileFormatBinary {
  int totalBits = 0;
  uint8_t version = 0, encoding = 0;
  // Bytes of one row over all planes, padding included. RLE coding works on this length, not plane
  // by plane.
  int storedLineSize = 0;
  int bitsPerPlane = 0, planes = 0, bytesPerPlane = 0;
  // A run that continues into the next line.
  int pendingCount = 0;
  // The byte still to be repeated; it matters only while pendingCount is above zero.
  unsigned char pendingValue = 0;

 public:
  qzFileFormatPCX()
      : qzFileFormatBinary("PCX", "ZSoft Picture", "*.pcx;", kCompressions, 2, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    uint8_t maker;
    if (!qzBinReadU8(bin, maker)) return Fail(QZ_ERR_ACCESS);
    if (maker != 0x0A) return Fail(QZ_ERR_FORMAT);
    // These two bytes are kept here because ReadImageInfo starts behind them, at offset 3.
    if (!qzBinReadU8(bin, version) || !qzBinReadU8(bin, encoding)) return Fail(QZ_ERR_ACCESS);
    std::strcpy(compression, encoding ? "RLE" : "NONE");
    imageCount = 1;
    return QZ_ERR_NONE;
  }

  // Nothing is written yet: the header needs the image size and color mode, so WriteImageInfo
  // produces it.
  int New(const char* name) override { return NewBinary(name, QZ_LITTLEENDIAN); }

  int ReadImageInfo(int) override {
    qzBinFileSeekTo(bin, 3);
    fileDataType = QZ_BYTE;
    uint8_t bits, nplanes;
    uint16_t xmin, ymin, xmax, ymax, hres, vres, bpl;
    // The 49 skipped bytes run from offset 16 to 64, the header palette and one more byte, which
    // puts the plane count at 65 and the plane line size at 66.
    if (!qzBinReadU8(bin, bits) || !qzBinReadU16(bin, xmin) || !qzBinReadU16(bin, ymin) ||
        !qzBinReadU16(bin, xmax) || !qzBinReadU16(bin, ymax) || !qzBinReadU16(bin, hres) ||
        !qzBinReadU16(bin, vres) || !qzBinSkip(bin, 49) || !qzBinReadU8(bin, nplanes) ||
        !qzBinReadU16(bin, bpl))
      return QZ_ERR_ACCESS;
    if (hres && vres) {
      float x = hres, y = vres;
      SetAttr("XResolution", QZ_FLOAT, 1, &x);
      SetAttr("YResolution", QZ_FLOAT, 1, &y);
      SetAttr("ResolutionUnit", QZ_BYTE, 4, "DPI");
    }
    if (xmin && ymin) {
      SetAttr("XScreen", QZ_USHORT, 1, &xmin);
      SetAttr("YScreen", QZ_USHORT, 1, &ymin);
    }
    bitsPerPlane = bits, planes = nplanes, bytesPerPlane = bpl;
    totalBits = bits * nplanes;
    // The product of bits and planes is not enough to decide: 4 bits in one plane also makes 4,
    // but ReadImageData has no case for that layout.
    const bool known = (bits == 1 && (nplanes == 1 || nplanes == 4)) ||
                       (bits == 8 && (nplanes == 1 || nplanes == 3));
    if (!known) return QZ_ERR_DATA;
    // The corners are inclusive, so xmin 0 and xmax 639 give a width of 640. A maximum below its
    // minimum gives zero or less and is refused.
    const int w = int(xmax) - int(xmin) + 1, h = int(ymax) - int(ymin) + 1;
    if (w <= 0 || h <= 0) return QZ_ERR_DATA;
    width = w, height = h;
    // Every stored plane line must hold the width's samples.
    if (int64_t(bpl) * 8 < int64_t(w) * bits) return QZ_ERR_DATA;
    storedLineSize = bpl * nplanes;
    // Room for the undecoded row, which ReadImageData places at lineBuffer + lineSize.
    extraSize = storedLineSize + 2;
    if (totalBits == 24) {
      fileColorMode = QZ_RGB | QZ_PACKED;
    } else {
      fileColorMode = QZ_MAP;
      paletteCount = 1 << totalBits;
      // One-bit rows are left packed, eight pixels to a byte, when ReadImageData copies them.
      if (totalBits == 1) convertBits = 1;
    }
    fileColorMode |= QZ_TOPDOWN;
    if (totalBits > 8) return QZ_ERR_NONE;
    unsigned char bytes[768] = {};
    // One-bit images are black and white whatever the version: peers leave their palette unset.
    if (totalBits == 1) {
      palette[0] = qzColorEncode(0, 0, 0);
      palette[1] = qzColorEncode(255, 255, 255);
      return QZ_ERR_NONE;
    }
    // This palette is the last 769 bytes of the file: a marker byte of 12 and 256 RGB triples.
    // Without the marker the read fails instead of falling back to the header palette.
    if (version == 5 && totalBits == 8) {
      uint8_t marker;
      qzBinFileSeekFrom(bin, -769);
      if (qzBinFileError(bin) || !qzBinReadU8(bin, marker) || marker != 12 ||
          !qzBinReadBytes(bin, bytes, 768))
        return QZ_ERR_ACCESS;
    } else if (version == 3) {
      std::memcpy(bytes, kDefaultPalette, 48);
    } else {
      // The header palette is 16 triples at offset 16. It also serves 4-plane images of version 5.
      qzBinFileSeekTo(bin, 16);
      if (qzBinFileError(bin) || !qzBinReadBytes(bin, bytes, 48)) return QZ_ERR_ACCESS;
    }
    // Entries past the 16 of a version-3 or header palette stay black.
    for (int k = 0; k < paletteCount; ++k)
      palette[k] = qzColorEncode(bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2]);
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading PCX...");
    // ReadImageInfo may have left the file at either palette, so the position is set to the end of
    // the 128-byte header.
    qzBinFileSeekTo(bin, 128);
    // A run left over from an earlier read must not spill into the first row.
    pendingCount = 0;
    unsigned char* stored = lineBuffer + lineSize;
    // One reader serves the whole image, because bytes it holds after one row belong to the next.
    qzBinReader reader(bin);
    for (int i = 0; i < height; ++i) {
      if (encoding) {
        if (!decodeLine(reader, stored)) return QZ_ERR_ACCESS;
      } else if (!reader.Read(stored, storedLineSize)) {
        return QZ_ERR_ACCESS;
      }
      unsigned char* out = lineBuffer;
      // Each plane gives one bit of the index, plane 0 the lowest. For x = 10 the bit is 0x20 of
      // byte 1 in each plane; if it is set in planes 0 and 2, the index is 5.
      if (totalBits == 4) {
        for (int x = 0; x < width; ++x) {
          unsigned char index = 0;
          for (int p = 0; p < 4; ++p)
            if (stored[p * bytesPerPlane + x / 8] & (0x80 >> (x % 8))) index |= 1 << p;
          out[x] = index;
        }
      } else if (totalBits == 24) {
        // The planes lie bytesPerPlane apart, not width apart, so their padding is stepped over.
        const unsigned char* lines[3] = {stored, stored + bytesPerPlane, stored + 2 * bytesPerPlane};
        qzLinePack3(lines, out, width);
      } else {
        std::memcpy(out, stored, static_cast<size_t>(totalBits == 1 ? (width + 7) / 8 : width));
      }
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    totalBits = SaveColorSpace(true, false);
    encoding = std::strcmp(compression, "NONE") != 0;
    fileColorMode |= QZ_TOPDOWN;
    planes = qzColorModeDepth(fileColorMode);
    bitsPerPlane = totalBits / planes;
    // Plane lines are padded to an even number of bytes: 5 pixels of 8 bits take 6.
    bytesPerPlane = qzFileLineSizeAligned(width, bitsPerPlane, 2);
    storedLineSize = bytesPerPlane * planes;
    // One part holds the plain row and two hold its encoded form, since encodeLine can double the
    // size when no byte repeats and all are 64 or more.
    extraSize = 3 * storedLineSize + 2;
    const auto* xs = static_cast<const uint16_t*>(Attr("XScreen", QZ_USHORT, 1));
    const auto* ys = static_cast<const uint16_t*>(Attr("YScreen", QZ_USHORT, 1));
    const int xmin = xs ? *xs : 0, ymin = ys ? *ys : 0;
    // Corners and the plane line size are 16-bit header fields, so larger values are refused here,
    // before anything is written.
    if (xmin + width - 1 > 65535 || ymin + height - 1 > 65535 || bytesPerPlane > 65535)
      return QZ_ERR_DATA;
    unsigned hres = 0, vres = 0;
    int unitCount = 0;
    const auto* unit = static_cast<const char*>(Attr("ResolutionUnit", QZ_BYTE, 1, &unitCount));
    const auto* rx = static_cast<const float*>(Attr("XResolution", QZ_FLOAT, 1));
    const auto* ry = static_cast<const float*>(Attr("YResolution", QZ_FLOAT, 1));
    if (unit && rx && ry) {
      // The length is bounded by the attribute's count, so the unit text need not end in a
      // terminator.
      std::string u(unit, static_cast<size_t>(qzStrNLen(unit, unitCount)));
      // The header stores dots per inch, so 100 dots per centimetre become 254.
      double f = u == "DPC" ? 2.54 : 1.0;
      auto dpi = [f](float v) -> unsigned {
        double d = double(v) * f;
        // Clamping comes before the cast so that the result fits the 16-bit field; fractions are
        // dropped.
        return d <= 0 ? 0u : d >= 65535 ? 65535u : static_cast<unsigned>(d);
      };
      // With another unit both values stay 0, which ReadImageInfo takes as no resolution.
      if (u == "DPC" || u == "DPI") hres = dpi(*rx), vres = dpi(*ry);
    }
    unsigned char header[128] = {};
    // Version 5 is what makes ReadImageInfo look for an 8-bit palette at the end of the file.
    header[0] = 0x0A, header[1] = 5, header[2] = encoding, header[3] = static_cast<unsigned char>(bitsPerPlane);
    // Stores the low byte first, matching the little-endian order in which the file is opened.
    auto put16 = [&](int at, unsigned v) {
      header[at] = static_cast<unsigned char>(v), header[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    put16(4, unsigned(xmin)), put16(6, unsigned(ymin));
    put16(8, unsigned(xmin + width - 1)), put16(10, unsigned(ymin + height - 1));
    put16(12, hres), put16(14, vres);
    // One-bit files carry black and white in the header palette, where peers read their colours.
    std::memcpy(header + 16, kDefaultPalette, 48);
    // Bytes 19 to 21 are the second palette entry; the first is already black in the default
    // table.
    if (totalBits == 1) std::memset(header + 19, 255, 3);
    header[65] = static_cast<unsigned char>(planes);
    put16(66, unsigned(bytesPerPlane));
    return qzBinWriteBytes(bin, header, 128) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing PCX...");
    qzBinFileSeekTo(bin, 128);
    unsigned char* stored = lineBuffer + lineSize;
    unsigned char* encoded = stored + storedLineSize;
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      // Clearing the row gives the padding bytes a fixed value, as the copies below fill just the
      // width's samples.
      std::memset(stored, 0, static_cast<size_t>(storedLineSize));
      if (totalBits == 24) {
        unsigned char* const lines[3] = {stored, stored + bytesPerPlane, stored + 2 * bytesPerPlane};
        qzLineUnpack3(lineBuffer, lines, width);
      } else {
        std::memcpy(stored, lineBuffer, static_cast<size_t>(totalBits == 1 ? (width + 7) / 8 : width));
      }
      bool ok;
      if (encoding) {
        // All planes are encoded as one sequence, so a run may cross from one plane to the next,
        // but not into the next row.
        int n = encodeLine(stored, storedLineSize, encoded);
        ok = qzBinWriteBytes(bin, encoded, n);
      } else {
        ok = qzBinWriteBytes(bin, stored, storedLineSize);
      }
      if (!ok) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    if (totalBits == 8) {
      // The marker and 256 triples make 769 bytes, the distance ReadImageInfo seeks back from the
      // end, so nothing may be written after them. Entries beyond paletteCount stay black.
      unsigned char block[769] = {12};
      for (int k = 0; k < paletteCount && k < 256; ++k)
        qzColorDecode(block + 1 + 3 * k, block + 2 + 3 * k, block + 3 + 3 * k, palette[k]);
      if (!qzBinWriteBytes(bin, block, 769)) return QZ_ERR_ACCESS;
    }
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    return qzCanWriteBasic(name, mode, type, {"NONE", "RLE"});
  }

 private:
  // Fills exactly storedLineSize bytes, or returns false when the data ends first. A leftover run
  // is used up before new input is read, and pendingCount is above zero on return only if the line
  // is full.
  bool decodeLine(qzBinReader& reader, unsigned char* line) {
    int at = 0;
    while (at < storedLineSize) {
      if (pendingCount > 0) {
        // A leftover run can be longer than a whole line: with 10 pending and lines of 4 bytes,
        // this call writes 4 and leaves 6.
        const int n = pendingCount < storedLineSize - at ? pendingCount : storedLineSize - at;
        std::memset(line + at, pendingValue, static_cast<size_t>(n));
        at += n, pendingCount -= n;
        continue;
      }
      // The bytes the reader holds are decoded in place, up to a pair split by its refill.
      const unsigned char* in;
      const int held = reader.Held(in);
      if (held == 0) return false;
      int k = 0;
      while (k < held && at < storedLineSize) {
        const unsigned char b = in[k];
        // Unless its two top bits are both set, a byte stands for itself.
        if ((b & 0xC0) != 0xC0) {
          line[at++] = b, ++k;
          continue;
        }
        // The value of this run is not held yet, so the count byte is left untaken too and the
        // pair is read after the loop.
        if (k + 1 == held) break;
        // A run of at most 63 bytes: what fits is written here, the rest waits for the next line.
        const int n = b & 0x3F, fit = n < storedLineSize - at ? n : storedLineSize - at;
        // With 3 bytes left in the line, the pair 0xC5 0x07 writes three 7s and leaves 2 pending.
        // A count of 0 writes nothing.
        pendingValue = in[k + 1], k += 2;
        for (int j = 0; j < fit; ++j) line[at + j] = pendingValue;
        at += fit;
        pendingCount = n - fit;
      }
      // Bytes beyond k stay with the reader for the next line.
      reader.Take(k);
      // With the line still unfilled, one byte left over can only mean the break above. Get
      // fetches the two bytes singly, across the refill.
      if (k + 1 == held && at < storedLineSize && pendingCount == 0) {  // the split pair
        uint8_t b;
        if (!reader.Get(b) || !reader.Get(pendingValue)) return false;
        const int n = b & 0x3F, fit = n < storedLineSize - at ? n : storedLineSize - at;
        for (int j = 0; j < fit; ++j) line[at + j] = pendingValue;
        at += fit;
        pendingCount = n - fit;
      }
    }
    return true;
  }


  static int encodeLine(const unsigned char* line, int size, unsigned char* out) {
    int n = 0;
    for (int i = 0; i < size;) {
      if (i + 1 < size && line[i + 1] != line[i]) {  // a byte unlike the next: no run
        // A single byte of 64 or more is written as a run of one. From 0xC0 up this is required,
        // as the decoder would take the byte for a count.
        if (line[i] >= 64) out[n++] = 0xC1;
        out[n++] = line[i++];
        continue;
      }
      int run = 1;
      while (i + run < size && run < 63 && line[i + run] == line[i]) ++run;
      if (run >= 2) {
        out[n++] = static_cast<unsigned char>(0xC0 + run), out[n++] = line[i];
      } else if (line[i] < 64) {
        // A run of one gets here only for the last byte of the line, which has no next byte to
        // compare with.
        out[n++] = line[i];
      } else {
        out[n++] = 0xC1, out[n++] = line[i];
      }
      i += run;
    }
    return n;
  }
};
}  // namespace

void qzFormatRegisterPCX() {
  // The nothrow form makes the factory return null when memory runs out, instead of throwing.
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatPCX; });
}
