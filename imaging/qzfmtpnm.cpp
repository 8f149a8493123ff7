// The PNM format: Netpbm bitmaps, graymaps and pixmaps (P1-P6), as text or raw samples of 8 or
// 16 bits, several images one after the other, and the comment after the magic line. Samples of
// a maximum value other than 255 or 65535 are scaled to the full range of their type.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"
#include "qztextreader.h"

namespace {
// Moves Netpbm images row by row through the shared line buffer, with the kind digit of the magic
// steering most branches. On reading, Open notes the first image, ReadImageInfo parses a header
// and fixes dataStart and maxValue, and ReadImageData makes native full-range samples, then probes
// for a further image. The image count therefore grows only as the images are read in turn. On
// writing, WriteImageInfo derives the kind from the compression name and WriteImageData follows
// it. The info method has to run before the data method, which relies on the members it sets.
constexpr const char* kCompressions[] = {"NONE", "ASCII"};
constexpr int kCommentMax = 4096;

bool isText(char kind) { return kind >= '1' && kind <= '3'; }
bool isMagic(const unsigned char* m) { return m[0] == 'P' && m[1] >= '1' && m[1] <= '6'; }

class qzFileFormatPNM : public qzFileFormatBinary {
  char kind = 0;
  qzTextReader text;
  // Grows in step with kinds: entry i of both belongs to image i, so an index has to be below
  // imageCount.
  std::vector<int64_t> headers;  // position after each image's magic
  std::vector<char> kinds;
  int64_t dataStart = 0;
  int64_t maxValue = 255;
  int current = 0;

  void setCompression() { std::strcpy(compression, isText(kind) ? "ASCII" : "NONE"); }

 public:
  qzFileFormatPNM()
      : qzFileFormatBinary("PNM", "Netpbm Portable Image Map", "*.pnm;*.pbm;*.ppm;*.pgm;",
                           kCompressions, 2, 1) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_BIGENDIAN)) return code;
    unsigned char magic[2];
    if (!qzBinReadBytes(bin, magic, 2)) return Fail(QZ_ERR_ACCESS);
    if (!isMagic(magic)) return Fail(QZ_ERR_FORMAT);
    kind = static_cast<char>(magic[1]);
    // The first magic takes bytes 0 and 1, so its header goes on at offset 2.
    headers.push_back(2);
    kinds.push_back(kind);
    imageCount = 1;
    setCompression();
    text.Attach(bin);
    return QZ_ERR_NONE;
  }

  int New(const char* name) override { return NewBinary(name, QZ_BIGENDIAN); }

  int ReadImageInfo(int index) override {
    current = index;
    kind = kinds[static_cast<size_t>(index)];
    text.SeekTo(headers[static_cast<size_t>(index)]);
    fileColorMode = (kind == '1' || kind == '4')   ? QZ_BINARY
                    : (kind == '2' || kind == '5') ? QZ_GRAY
                                                   : QZ_RGB | QZ_PACKED;
    fileColorMode |= QZ_TOPDOWN;
    if (kind == '4') convertBits = 1;
    int c;
    // The stored position lies right behind the magic digit, so the rest of that line is passed
    // over before a comment or the width is looked for.
    do {
      c = text.Get();
      if (c < 0) return QZ_ERR_ACCESS;
    } while (c != '\n');
    c = text.Get();
    if (c == '#') {
      std::string comment;
      for (;;) {
        c = text.Get();
        if (c < 0) return QZ_ERR_ACCESS;
        if (c == '\n') break;
        // Characters past the limit are still consumed, just not kept, so the reader reaches the
        // next line however long the comment is.
        if (c != '\r' && comment.size() < kCommentMax) comment += static_cast<char>(c);
      }
      comment += '\n';
      SetText("Description", comment.c_str(), static_cast<int>(comment.size()));
    } else if (c >= 0) {
      // This character belongs to the width, so it goes back for ReadInt.
      text.Unget();
    }
    int64_t w, h;
    if (!text.ReadInt(w, false, 0, INT32_MAX) || !text.ReadInt(h, false, 0, INT32_MAX))
      return QZ_ERR_ACCESS;
    // Bitmaps carry no maximum in their header; 255 stands in for it and makes them byte data
    // below.
    maxValue = 255;
    if (kind != '1' && kind != '4' && !text.ReadInt(maxValue, false, 0, INT32_MAX))
      return QZ_ERR_ACCESS;
    if (w <= 0 || h <= 0 || maxValue < 1 || maxValue > 65535) return QZ_ERR_DATA;
    // The check is made for 16-bit samples, as the type is chosen only afterwards; a byte image
    // meets the same limit.
    if (int code = qzImageCheckSize(w, h, fileColorMode, QZ_USHORT)) return code;
    width = static_cast<int>(w), height = static_cast<int>(h);
    fileDataType = maxValue >= 256 ? QZ_USHORT : QZ_BYTE;
    dataStart = text.Tell();
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading PNM...");
    text.SeekTo(dataStart);
    const int values = qzImageLineCount(width, fileColorMode);
    // A raw bitmap row is padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
    const int raw = kind == '4' ? (width + 7) / 8 : qzImageLineSize(width, fileColorMode, fileDataType);
    const bool wide = fileDataType == QZ_USHORT;
    const int64_t full = wide ? 65535 : 255;
    for (int i = 0; i < height; ++i) {
      if (isText(kind)) {
        for (int k = 0; k < values; ++k) {
          int64_t v;
          if (kind == '1') {
            // Plain bitmaps may run their digits together: each value is one digit.
            int c;
            do {
              c = text.Get();
              if (c < 0) return QZ_ERR_ACCESS;
            } while (c != '0' && c != '1');
            // A 1 in the file is black, while the line buffer uses the opposite sense.
            v = c == '1' ? 0 : 1;
          } else {
            if (!text.ReadInt(v, false, 0, INT32_MAX)) return QZ_ERR_ACCESS;
            v = scale(v, full);
          }
          if (wide)
            reinterpret_cast<uint16_t*>(lineBuffer)[k] = static_cast<uint16_t>(v);
          else
            lineBuffer[k] = static_cast<unsigned char>(v);
        }
      } else {
        if (!text.Read(lineBuffer, raw)) return QZ_ERR_ACCESS;
        if (kind == '4') {
          // The same reversal as for the plain digits, eight pixels at once; the padding bits at
          // the end of the row flip too.
          for (int k = 0; k < raw; ++k) lineBuffer[k] = static_cast<unsigned char>(~lineBuffer[k]);
        } else if (wide) {
          auto* p = reinterpret_cast<uint16_t*>(lineBuffer);
          for (int k = 0; k < values; ++k) {
            // Both bytes are fetched before p[k] overwrites the same two places, so the change
            // from big-endian to native order can be done in place.
            int v = (lineBuffer[2 * k] << 8) | lineBuffer[2 * k + 1];
            p[k] = static_cast<uint16_t>(scale(v, full));
          }
        } else if (maxValue != 255) {
          for (int k = 0; k < values; ++k)
            lineBuffer[k] = static_cast<unsigned char>(scale(lineBuffer[k], full));
        }
      }
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    unsigned char next[2];
    // Only the last known image looks further, so reading an image again adds no duplicate entry.
    // The end of the file, or two bytes that are no magic, leaves the list as it is.
    if (current == imageCount - 1 && text.Read(next, 2) && isMagic(next)) {
      headers.push_back(text.Tell());
      kinds.push_back(static_cast<char>(next[1]));
      // The kind now belongs to the following image, so ReadImageInfo has to set it again before
      // any further ReadImageData.
      kind = static_cast<char>(next[1]);
      ++imageCount;
      setCompression();
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    fileDataType = userDataType;
    const int space = qzColorSpace(userColorMode);
    fileColorMode = space | QZ_TOPDOWN;
    const bool ascii = std::strcmp(compression, "ASCII") == 0;
    if (space == QZ_RGB) {
      fileColorMode |= QZ_PACKED;
      kind = ascii ? '3' : '6';
    } else if (space == QZ_GRAY) {
      kind = ascii ? '2' : '5';
    } else {
      kind = ascii ? '1' : '4';
      // Just the raw bitmap has packed bits in the line buffer; the text kind keeps one value per
      // byte.
      if (!ascii) convertBits = 1;
    }
    std::string header = "P";
    header += kind;
    header += '\n';
    int count = 0;
    if (const auto* d = static_cast<const char*>(Attr("Description", QZ_BYTE, 1, &count))) {
      // The text is cut at its first line break, because ReadImageInfo accepts one comment line
      // and would take a second one for the width.
      int n = 0;
      while (n < count - 1 && d[n] && d[n] != '\r' && d[n] != '\n') ++n;
      header += '#';
      header.append(d, static_cast<size_t>(n));
      header += '\n';
    }
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%d\n%d\n", width, height);
    header += numbers;
    // Samples go out on the full range of their type, so one of two maxima fits; bitmaps have
    // none.
    if (kind != '1' && kind != '4') header += fileDataType == QZ_USHORT ? "65535\n" : "255\n";
    return qzBinWriteBytes(bin, header.data(), static_cast<int>(header.size())) ? QZ_ERR_NONE
                                                                                 : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing PNM...");
    const int values = qzImageLineCount(width, fileColorMode);
    const bool wide = fileDataType == QZ_USHORT;
    std::string out;
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      if (isText(kind)) {
        out.clear();
        size_t lineStart = 0;
        char number[16];
        for (int k = 0; k < values; ++k) {
          int v = wide ? reinterpret_cast<uint16_t*>(lineBuffer)[k] : lineBuffer[k];
          if (kind == '1') v = v ? 0 : 1;
          int n = std::snprintf(number, sizeof number, "%d ", v);
          out.append(number, static_cast<size_t>(n));
          // The test follows the append: if every sample is 255, 16 numbers make 64 characters and
          // end the line. The longest case is 60 + 6 = 66 characters, within the 70 that the plain
          // formats allow. The end of an image row ends the text line as well.
          if (out.size() - lineStart > 60 || k == values - 1) {
            out += '\n';
            lineStart = out.size();
          }
        }
        if (!qzBinWriteBytes(bin, out.data(), static_cast<int>(out.size()))) return QZ_ERR_ACCESS;
      } else {
        int raw;
        if (kind == '4') {
          raw = (width + 7) / 8;
          for (int k = 0; k < raw; ++k) lineBuffer[k] = static_cast<unsigned char>(~lineBuffer[k]);
        } else {
          raw = qzImageLineSize(width, fileColorMode, fileDataType);
          if (wide) {
            for (int k = 0; k < values; ++k) {
              // The sample is taken whole before its own two bytes are overwritten, high byte
              // first.
              uint16_t v = reinterpret_cast<uint16_t*>(lineBuffer)[k];
              lineBuffer[2 * k] = static_cast<unsigned char>(v >> 8);
              lineBuffer[2 * k + 1] = static_cast<unsigned char>(v);
            }
          }
        }
        if (!qzBinWriteBytes(bin, lineBuffer, raw)) return QZ_ERR_ACCESS;
      }
      if (!Step()) return QZ_ERR_COUNTER;
    }
    ++imageCount;
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    if (qzColorSpace(mode) == QZ_MAP || qzIsDeviceIndependentSpace(mode)) return QZ_ERR_DATA;
    if (type != QZ_BYTE && type != QZ_USHORT) return QZ_ERR_DATA;
    return qzCompressionIs(name, {"NONE", "ASCII"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }

 private:
  // A sample of 0..maxValue on the full range (255 or 65535), values above the maximum limited.
  int64_t scale(int64_t v, int64_t full) const {
    // Limiting first keeps the result within full, so the casts to 8 or 16 bits at the callers
    // lose nothing.
    if (v > maxValue) v = maxValue;
    if (maxValue == full) return v;
    // Half the maximum is added to round to nearest: with a maximum of 100, 50 becomes (50 * 255 +
    // 50) / 100 = 128. ReadImageInfo refuses a maximum below 1, so the divisor is not zero.
    return (v * full + maxValue / 2) / maxValue;
  }
};
}  // namespace

void qzFormatRegisterPNM() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatPNM; });
}
