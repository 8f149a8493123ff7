// The LED image format: the toolkit's IMAGE element as text, one named palette image with its
// colours as "r g b" texts and its pixels as decimal indices.
#include <cstdio>
#include <cstring>
#include <string>

#include "qzformatbinary.h"
#include "qzformats.h"
#include "qztextreader.h"

namespace {
constexpr const char* kCompressions[] = {"NONE"};

// Open scans ahead to the opening parenthesis just to count the colours; ReadImageInfo then goes
// back and parses that many entries, followed by the size, and ReadImageData continues from there
// with the indices. When writing, New, WriteImageInfo and WriteImageData append consecutive pieces
// of a single element, so the text is complete only after the last one has put the closing
// parenthesis.
class qzFileFormatLED : public qzFileFormatBinary {
  // Number of colour entries in the text, found by Open. It may exceed 256, unlike paletteCount.
  int colourCount = 0;
  qzTextReader text;
  int64_t dataStart = 0;

 public:
  qzFileFormatLED()
      : qzFileFormatBinary("LED", "ZOP image in LED special format", "*.led;", kCompressions, 1, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    char sig[3];
    if (!qzBinReadBytes(bin, sig, 3)) return Fail(QZ_ERR_ACCESS);
    if (std::memcmp(sig, "LED", 3) != 0) return Fail(QZ_ERR_FORMAT);
    imageCount = 1;
    std::strcpy(compression, "NONE");
    text.Attach(bin);
    text.SeekTo(3);
    // The count starts at -1 because the first equals sign belongs to the element's name, not to a
    // colour. With "LEDImage = IMAGE" and two entries there are three signs, which gives 2.
    colourCount = -1;
    for (;;) {
      int c = text.Get();
      if (c < 0) return Fail(QZ_ERR_ACCESS);
      if (c == '(') break;
      if (c == '=') ++colourCount;
    }
    return QZ_ERR_NONE;
  }

  int New(const char* name) override {
    if (int code = NewBinary(name, QZ_LITTLEENDIAN)) return code;
    // These 16 bytes hold the equals sign that Open discounts. The opening bracket comes from
    // WriteImageInfo.
    return qzBinWriteBytes(bin, "LEDImage = IMAGE", 16) ? QZ_ERR_NONE : Fail(QZ_ERR_ACCESS);
  }

  // Colours whose index is 256 or more are read and ignored.
  int ReadImageInfo(int) override {
    // Open has left the reader at the parenthesis, so parsing goes back to just after the "LED"
    // signature to reach the colours.
    text.SeekTo(3);
    // Only the palette size is limited to 256. The loop still consumes all entries, because with
    // 300 colours the width comes after the 300th.
    paletteCount = colourCount < 0 ? 0 : colourCount > 256 ? 256 : colourCount;
    for (int k = 0; k < colourCount; ++k) {
      int64_t index, r, g, b;
      if (!text.ReadInt(index, false, 0, INT32_MAX) || !text.ReadInt(r, false, 0, INT32_MAX) ||
          !text.ReadInt(g, false, 0, INT32_MAX) || !text.ReadInt(b, false, 0, INT32_MAX))
        return QZ_ERR_ACCESS;
      // The index comes from the text, so entries may stand in any order and a repeated index
      // keeps its last colour. Components are cut to their low 8 bits.
      if (index < 256) palette[index] = qzColorEncode(int(r & 0xFF), int(g & 0xFF), int(b & 0xFF));
    }
    int64_t w, h;
    if (!text.ReadInt(w, false, 0, INT32_MAX) || !text.ReadInt(h, false, 0, INT32_MAX))
      return QZ_ERR_ACCESS;
    width = int(w), height = int(h);
    fileDataType = QZ_BYTE;
    fileColorMode = QZ_MAP | QZ_TOPDOWN;
    dataStart = text.Tell();
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading LED...");
    text.SeekTo(dataStart);
    for (int i = 0; i < height; ++i) {
      for (int k = 0; k < width; ++k) {
        int64_t v;
        if (!text.ReadInt(v, false, 0, INT32_MAX)) return QZ_ERR_ACCESS;
        // Just the low 8 bits are kept, so an index of 300 becomes 44.
        lineBuffer[k] = static_cast<unsigned char>(v);
      }
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    fileDataType = QZ_BYTE;
    fileColorMode = qzColorSpace(userColorMode) | QZ_TOPDOWN;
    // At least one colour is written, palette[0], even when the palette is empty.
    const int colours = paletteCount > 0 ? paletteCount : 1;
    std::string out = "[\n";
    char entry[64];
    for (int k = 0; k < colours; ++k) {
      unsigned char r, g, b;
      qzColorDecode(&r, &g, &b, palette[k]);
      std::snprintf(entry, sizeof entry, "%s%d = \"%d %d %d\"", k ? ",\n" : "", k, r, g, b);
      out += entry;
    }
    out += "]\n";
    // The parenthesis is where Open stops counting. No comma follows the height, since every pixel
    // brings its own.
    std::snprintf(entry, sizeof entry, "(%d, %d\n", width, height);
    out += entry;
    return qzBinWriteBytes(bin, out.data(), int(out.size())) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing LED...");
    std::string out;
    char number[8];
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      out.clear();
      for (int k = 0; k < width; ++k) {
        // The comma goes in front, so a row of 0, 1, 1 becomes ",0,1,1" and the first row joins
        // directly onto the height. Four characters and a terminator are the most one pixel needs.
        int n = std::snprintf(number, sizeof number, ",%d", lineBuffer[k]);
        out.append(number, size_t(n));
      }
      out += '\n';
      if (!qzBinWriteBytes(bin, out.data(), int(out.size()))) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    // The closing parenthesis completes the element. ReadImageData stops after width * height
    // values and does not look for it.
    return qzBinWriteBytes(bin, ")", 1) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int CanWrite(const char* name, int mode, int type) override {
    // What remains is one byte per pixel, as the line loops expect.
    if (qzColorSpace(mode) == QZ_RGB || qzIsDeviceIndependentSpace(mode) || type != QZ_BYTE)
      return QZ_ERR_DATA;
    return qzCompressionIs(name, {"NONE"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }
};
}  // namespace

void qzFormatRegisterLED() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatLED; });
}
