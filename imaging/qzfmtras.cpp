// The RAS format: Sun raster files of 1, 8, 24 and 32 bits, plain or with the byte-oriented
// run-length encoding, with planar or triplet colour maps.
#include <cstring>
#include <utility>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
// Moves Sun raster rows between the file and the line buffer. The 32-byte header is read in two
// passes: Open takes the magic and the type, and ReadImageInfo goes back for size, depth and
// colour map. ReadImageData then reads or decodes storedLineSize bytes per row from dataStart on.
// For writing, WriteImageInfo puts out header and map before WriteImageData adds the rows and, for
// RLE, corrects the length field. The data methods rely on the depth, type and line size set
// before them.
constexpr const char* kCompressions[] = {"NONE", "RLE"};
constexpr uint32_t kMagic = 0x59A66A95;

class qzFileFormatRAS : public qzFileFormatBinary {
  uint32_t depth = 0, rasterType = 0, mapType = 0;
  int storedLineSize = 0;
  int64_t dataStart = 32;
  bool invertBits = false;
  // A run that continues into the next line.
  int pendingCount = 0;
  unsigned char pendingValue = 0;

 public:
  qzFileFormatRAS() : qzFileFormatBinary("RAS", "Sun Raster File", "*.ras;", kCompressions, 2, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_BIGENDIAN)) return code;
    uint32_t magic;
    if (!qzBinReadU32(bin, magic)) return Fail(QZ_ERR_ACCESS);
    if (magic != kMagic) return Fail(QZ_ERR_FORMAT);
    // The 16 skipped bytes are width, height, depth and data length, which puts the type at offset
    // 20.
    if (!qzBinSkip(bin, 16) || !qzBinReadU32(bin, rasterType)) return Fail(QZ_ERR_ACCESS);
    if (rasterType > 2) return Fail(QZ_ERR_COMPRESS);
    // Types 0 and 1 are both read as plain rows; saving uses 1.
    std::strcpy(compression, rasterType == 2 ? "RLE" : "NONE");
    imageCount = 1;
    return QZ_ERR_NONE;
  }

  int New(const char* name) override { return NewBinary(name, QZ_BIGENDIAN); }

  int ReadImageInfo(int) override {
    qzBinFileSeekTo(bin, 4);
    fileDataType = QZ_BYTE;
    uint32_t w, h, mapLength;
    if (!qzBinReadU32(bin, w) || !qzBinReadU32(bin, h) || !qzBinReadU32(bin, depth))
      return QZ_ERR_ACCESS;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return QZ_ERR_DATA;
    // The check assumes colour with alpha whatever the depth, so one test covers each layout
    // chosen below.
    if (int code = qzImageCheckSize(int32_t(w), int32_t(h), QZ_RGB | QZ_ALPHA, QZ_BYTE)) return code;
    width = int(w), height = int(h);
    if (depth == 1) {
      fileColorMode = QZ_MAP, convertBits = 1;
    } else if (depth == 8) {
      fileColorMode = QZ_MAP;
    } else {
      fileColorMode = QZ_RGB | QZ_PACKED | (depth == 32 ? QZ_ALPHA : 0);
    }
    fileColorMode |= QZ_TOPDOWN;
    // Rows are padded to an even number of bytes: three pixels of 24 bits take 9 bytes and are
    // stored as 10.
    storedLineSize = qzFileLineSizeAligned(width, int(depth), 2);
    extraSize = storedLineSize + 2;
    // The 8 bytes passed over are data length and type. The type is known from Open, and reading
    // is governed by the height, not by the length.
    if (!qzBinSkip(bin, 8) || !qzBinReadU32(bin, mapType) || !qzBinReadU32(bin, mapLength))
      return QZ_ERR_ACCESS;
    if (depth > 8) {
      // Peers put the pixels after a map even for true colour: its bytes are skipped.
      if (mapType && !qzBinSkip(bin, mapLength)) return QZ_ERR_ACCESS;
    } else if (mapType) {
      const uint32_t entries = mapLength / 3;
      paletteCount = entries < 256 ? int(entries) : 256;  // longer maps are cut
      const int n = paletteCount;
      unsigned char rgb[3][256] = {};
      if (mapType == 2) {
        std::vector<unsigned char> triplets(size_t(n) * 3);
        // The rest of the map is skipped so that dataStart lands on the pixels: a length of 900
        // gives 300 entries, of which 256 * 3 = 768 bytes are read and 132 skipped.
        if (!qzBinReadBytes(bin, triplets.data(), n * 3) || !qzBinSkip(bin, mapLength - uint32_t(n) * 3))
          return QZ_ERR_ACCESS;
        for (int k = 0; k < n; ++k)
          for (int c = 0; c < 3; ++c) rgb[c][k] = triplets[size_t(k) * 3 + c];
      } else {
        // Each plane holds all entries, so the cut is made per plane: of 300 entries, 256 are read
        // and 44 skipped before the next colour starts.
        for (int c = 0; c < 3; ++c)
          if (!qzBinReadBytes(bin, rgb[c], n) || !qzBinSkip(bin, entries - uint32_t(n)))
            return QZ_ERR_ACCESS;
        // A length that is no multiple of 3 leaves one or two bytes behind the planes.
        if (!qzBinSkip(bin, mapLength % 3)) return QZ_ERR_ACCESS;
      }
      for (int k = 0; k < n; ++k) palette[k] = qzColorEncode(rgb[0][k], rgb[1][k], rgb[2][k]);
    } else {
      // Without a map a set bit is black, as the peers read it: the bits are inverted on reading.
      fileColorMode = (depth == 1 ? QZ_BINARY : QZ_GRAY) | QZ_TOPDOWN;
      if (depth == 1) paletteCount = 2;
    }
    invertBits = depth == 1 && mapType == 0;
    dataStart = qzBinFileTell(bin);
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading RAS...");
    qzBinFileSeekTo(bin, dataStart);
    // A run left over from an earlier or broken-off read must not spill into the first row.
    pendingCount = 0;
    qzBinReader reader(bin);
    reverseSamples();
    for (int i = 0; i < height; ++i) {
      if (rasterType == 2) {
        if (!decodeLine(reader)) return QZ_ERR_ACCESS;
      } else if (!reader.Read(lineBuffer, storedLineSize)) {
        return QZ_ERR_ACCESS;
      }
      if (invertBits)
        for (int k = 0; k < storedLineSize; ++k) lineBuffer[k] = static_cast<unsigned char>(~lineBuffer[k]);
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    depth = uint32_t(SaveColorSpace(true, true));
    rasterType = std::strcmp(compression, "RLE") == 0 ? 2 : 1;
    mapType = qzColorSpace(fileColorMode) == QZ_RGB ? 0 : 1;
    fileColorMode |= QZ_TOPDOWN;
    storedLineSize = qzFileLineSizeAligned(width, int(depth), 2);
    // WriteImageData places the encoded row behind the plain one. A byte grows to two at most, as
    // a lone 0x80 does, so one line plus twice its size is enough.
    extraSize = 3 * storedLineSize + 2;
    // An image with an empty palette still gets one entry, so the map is not empty while mapType
    // is 1.
    const int colours = mapType ? (paletteCount > 0 ? paletteCount : 1) : 0;
    // The length written here is the size of the plain rows; for RLE it is a placeholder that
    // WriteImageData replaces.
    bool ok = qzBinWriteU32(bin, kMagic) && qzBinWriteU32(bin, uint32_t(width)) &&
              qzBinWriteU32(bin, uint32_t(height)) && qzBinWriteU32(bin, depth) &&
              qzBinWriteU32(bin, uint32_t(height) * uint32_t(storedLineSize)) &&
              qzBinWriteU32(bin, rasterType) && qzBinWriteU32(bin, mapType) &&
              qzBinWriteU32(bin, uint32_t(colours) * 3);
    if (ok && colours) {
      unsigned char map[3 * 256];
      // The map is stored by planes: with 16 colours the reds take bytes 0 to 15, the greens 16 to
      // 31 and the blues 32 to 47.
      for (int k = 0; k < colours; ++k)
        qzColorDecode(map + k, map + colours + k, map + 2 * colours + k, palette[k]);
      ok = qzBinWriteBytes(bin, map, 3 * colours);
    }
    return ok ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing RAS...");
    const int used = qzFileLineSizeAligned(width, int(depth), 1);
    int64_t encodedLength = 0;
    reverseSamples();
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      // The padding is cleared, since bytes left over in the buffer would otherwise reach the
      // file.
      std::memset(lineBuffer + used, 0, static_cast<size_t>(storedLineSize - used));
      bool ok;
      if (rasterType == 2) {
        unsigned char* out = lineBuffer + storedLineSize;
        const int n = encodeLine(lineBuffer, storedLineSize, out);
        encodedLength += n;
        ok = qzBinWriteBytes(bin, out, n);
      } else {
        ok = qzBinWriteBytes(bin, lineBuffer, storedLineSize);
      }
      if (!ok) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    // RLE files carry the length of their encoded data, which the peers read by.
    if (rasterType == 2) {
      const int64_t end = qzBinFileTell(bin);
      // Offset 16 is the length field, behind magic, width, height and depth of 4 bytes each. The
      // position returns to the end of the data afterwards.
      qzBinFileSeekTo(bin, 16);
      if (!qzBinWriteU32(bin, static_cast<uint32_t>(encodedLength))) return QZ_ERR_ACCESS;
      qzBinFileSeekTo(bin, end);
    }
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    return qzCanWriteBasic(name, mode, type, {"NONE", "RLE"});
  }

 private:
  // 24 bits hold blue, green, red; 32 bits alpha, blue, green, red: the line layer reorders them.
  void reverseSamples() { reversedSamples = depth == 24 ? 3 : depth == 32 ? 4 : 0; }

  // Fills one stored line. A byte other than 0x80 stands for itself, 0x80 0 for a single 0x80, and
  // 0x80 n v for n + 1 times v. The run is kept in members because it may cross the line end: with
  // 10 bytes per line and 8 filled, 0x80 4 7 gives five 7s, two here and three at the start of the
  // next call. False means the input ran out.
  bool decodeLine(qzBinReader& reader) {
    int at = 0;
    while (at < storedLineSize) {
      if (pendingCount > 0) {
        const int n = pendingCount < storedLineSize - at ? pendingCount : storedLineSize - at;
        std::memset(lineBuffer + at, pendingValue, static_cast<size_t>(n));
        at += n, pendingCount -= n;
        continue;
      }
      uint8_t b;
      if (!reader.Get(b)) return false;
      if (b != 0x80) {
        lineBuffer[at++] = b;
        continue;
      }
      uint8_t count;
      if (!reader.Get(count)) return false;
      if (count == 0) {
        lineBuffer[at++] = 0x80;
      } else {
        if (!reader.Get(pendingValue)) return false;
        // Nothing is stored yet: the next turn of the loop copies the run, limited to what the
        // line still holds.
        pendingCount = count + 1;
      }
    }
    return true;
  }

  // Encodes one row by itself, so no run crosses a row end, and answers the encoded size. For
  // example 5 5 5 5 0x80 becomes 0x80 3 5 0x80 0.
  static int encodeLine(const unsigned char* line, int size, unsigned char* out) {
    int n = 0;
    for (int i = 0; i < size;) {
      // The count byte holds the run less one, so 256 is the longest run it can express.
      int run = 1;
      while (i + run < size && run < 256 && line[i + run] == line[i]) ++run;
      const unsigned char v = line[i];
      if (run >= 3) {
        out[n++] = 0x80, out[n++] = static_cast<unsigned char>(run - 1), out[n++] = v;
      } else if (run == 2) {
        // A pair is shorter as two plain bytes than as a run of three, except for 0x80, where two
        // escapes would cost four.
        if (v == 0x80)
          out[n++] = 0x80, out[n++] = 1, out[n++] = 0x80;
        else
          out[n++] = v, out[n++] = v;
      } else if (v == 0x80) {
        out[n++] = 0x80, out[n++] = 0;
      } else {
        out[n++] = v;
      }
      i += run;
    }
    return n;
  }
};
}  // namespace

void qzFormatRegisterRAS() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatRAS; });
}
