// The TGA format: colour-mapped, true-colour (15, 16, 24, 32 bits) and gray images, plain or RLE,
// with the version-2 extension area's texts, date, software version and gamma as attributes.
// Written as 8-bit mapped, 24-bit true-colour or 8-bit gray, always with extension area and footer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
// Converts between TGA files and the library's images, one image per file. For reading, Open
// checks the first three header bytes, ReadImageInfo parses the rest and notes where the pixels
// start, and ReadImageData goes back there and hands over one line at a time through lineBuffer.
// For writing, WriteImageInfo settles type and depth and puts out header and colour map, then
// WriteImageData adds the lines and finishes with the extension area and footer. The header fields
// kept in the object link these steps, so the info call must come before the data call in both
// directions.
constexpr const char* kCompressions[] = {"NONE", "RLE"};
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // 17 characters and a zero byte

// Day of the week (0 Sunday) of a Gregorian date.
int weekday(int y, int m, int d) {
  // Month offsets for a year taken to start in March: January and February count with the year
  // before, so a leap day falls at the end. For 1 January 2000, y becomes 1999 and the sum is 1999
  // + 499 - 19 + 4 + 0 + 1 = 2484, which leaves 6, a Saturday. The month must be 1 to 12, as it
  // indexes the table.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

class qzFileFormatTGA : public qzFileFormatBinary {
  // Reading fills these from the header; writing sets mapType, imageType, entrySize and depth
  // before the header goes out. An imageType of 9 or more means RLE, and depth is in bits per
  // stored pixel.
  uint8_t idLength = 0, mapType = 0, imageType = 0, entrySize = 0, depth = 0;
  int64_t dataStart = 0;
  // An RLE packet that continues into the next line.
  int pendingRepeat = 0, pendingLiteral = 0;
  // Holds the repeated pixel between calls of decodeLine; four bytes fit the largest pixel, 32
  // bits.
  unsigned char pendingPixel[4] = {};

 public:
  qzFileFormatTGA()
      : qzFileFormatBinary("TGA", "Truevision Graphics Adapter File", "*.tga;*.icb;*.vst;*.tpic;",
                           kCompressions, 2, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    if (!qzBinReadU8(bin, idLength) || !qzBinReadU8(bin, mapType) || !qzBinReadU8(bin, imageType))
      return Fail(QZ_ERR_ACCESS);
    const int t = imageType;
    // The format has no signature at its start, so a file is recognised only by plausible values
    // here: types 1 to 3 are plain, 9 to 11 the same kinds in RLE, and a mapped type must come
    // with a map.
    bool known = t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11;
    if (!known || mapType > 1 || ((t == 1 || t == 9) && mapType == 0)) return Fail(QZ_ERR_FORMAT);
    std::strcpy(compression, t >= 9 ? "RLE" : "NONE");
    imageCount = 1;
    return QZ_ERR_NONE;
  }

  int New(const char* name) override { return NewBinary(name, QZ_LITTLEENDIAN); }

  int ReadImageInfo(int) override {
    // Starts again just after the three bytes Open has read, so the result does not depend on
    // where the file stood.
    qzBinFileSeekTo(bin, 3);
    fileDataType = QZ_BYTE;
    // The low three bits give the kind without the RLE flag: 9, 10 and 11 become 1, 2 and 3.
    const int t = imageType & 7;
    fileColorMode = t == 1 ? QZ_MAP : t == 2 ? (QZ_RGB | QZ_PACKED) : QZ_GRAY;
    uint16_t mapLength = 0;
    if (mapType == 0) {
      // Without a map its five descriptive bytes are still in the header and must be passed over
      // to reach the image fields.
      if (!qzBinSkip(bin, 5)) return QZ_ERR_ACCESS;
    } else {
      if (!qzBinSkip(bin, 2) || !qzBinReadU16(bin, mapLength) || !qzBinReadU8(bin, entrySize))
        return QZ_ERR_ACCESS;
      // Entries of 15 bits take two bytes like those of 16, so one case serves both.
      if (entrySize == 15) entrySize = 16;
      if (entrySize != 16 && entrySize != 24 && entrySize != 32) return QZ_ERR_DATA;
    }
    uint16_t x, y, w, h;
    uint8_t descriptor;
    if (!qzBinReadU16(bin, x) || !qzBinReadU16(bin, y) || !qzBinReadU16(bin, w) ||
        !qzBinReadU16(bin, h) || !qzBinReadU8(bin, depth) || !qzBinReadU8(bin, descriptor))
      return QZ_ERR_ACCESS;
    if (x && y) {
      SetAttr("XScreen", QZ_USHORT, 1, &x);
      SetAttr("YScreen", QZ_USHORT, 1, &y);
    }
    width = w, height = h;
    // Only true-colour images may have more than 8 bits; mapped and gray ones must have exactly 8
    // to pass the checks below.
    if (depth > 8 && t != 2) return QZ_ERR_DATA;
    if (depth == 15) depth = 16;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return QZ_ERR_DATA;
    if (t == 2 && depth == 8) return QZ_ERR_DATA;  // no true-colour layout of 8 bits
    if (depth == 32) fileColorMode |= QZ_ALPHA;
    // Bit 5 of the descriptor tells that the first stored line is the top one. WriteImageInfo
    // writes a zero descriptor, so its files run from the bottom up.
    if (descriptor & 0x20) fileColorMode |= QZ_TOPDOWN;
    if (idLength) {
      char title[256];
      // The length is a single byte, at most 255, so it fits the 256 bytes of title.
      if (!qzBinReadBytes(bin, title, idLength)) return QZ_ERR_ACCESS;
      SetText("Title", title, idLength);
    }
    if (mapType) {
      // The whole map is read, even where the palette takes only 256 entries or a true-colour
      // image does not use it, because the pixels start right after it.
      const int bytes = (mapLength * entrySize + 7) / 8;
      std::vector<unsigned char> map(static_cast<size_t>(bytes));
      if (!qzBinReadBytes(bin, map.data(), bytes)) return QZ_ERR_ACCESS;
      if (t == 1) {
        paletteCount = mapLength < 256 ? mapLength : 256;  // longer maps are cut
        const int size = entrySize / 8;
        for (int k = 0; k < paletteCount; ++k) {
          const unsigned char* e = map.data() + k * size;
          if (size == 2) {
            unsigned v = unsigned(e[0]) | (unsigned(e[1]) << 8);
            // Five bits per component, red highest, become the upper bits of a byte: 0x7C00 gives
            // red 31 << 3 = 248, with green and blue 0.
            palette[k] = qzColorEncode(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3);
          } else {
            // Entries are stored blue, green, red; the fourth byte of a 32-bit entry is not used.
            palette[k] = qzColorEncode(e[2], e[1], e[0]);
          }
        }
      }
    }
    // Must be taken before readExtension, which moves to the end of the file.
    dataStart = qzBinFileTell(bin);
    if (!readExtension()) return QZ_ERR_ACCESS;
    qzBinFileSeekTo(bin, dataStart);
    return qzBinFileError(bin) ? QZ_ERR_ACCESS : QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading TGA...");
    qzBinFileSeekTo(bin, dataStart);
    // A packet left open by an earlier or interrupted read must not leak into the first line.
    pendingRepeat = pendingLiteral = 0;
    const int size = depth / 8;
    const int stored = width * size;
    qzBinReader reader(bin);
    // Pixels of 16 bits are left out because the loop below already writes them as red, green,
    // blue.
    reversedSamples = depth > 16 ? 3 : 0;  // blue, green, red (then alpha)
    for (int i = 0; i < height; ++i) {
      if (imageType >= 9) {
        if (!decodeLine(reader, size)) return QZ_ERR_ACCESS;
      } else if (!reader.Read(lineBuffer, stored)) {
        return QZ_ERR_ACCESS;
      }
      unsigned char* b = lineBuffer;
      if (depth == 16) {
        // Two bytes grow to three in place, so it goes from the last pixel back: going forward,
        // pixel 0 would write bytes 0 to 2 and destroy byte 2, where pixel 1 begins.
        for (int x = width; x-- > 0;) {
          unsigned v = unsigned(b[2 * x]) | (unsigned(b[2 * x + 1]) << 8);
          const unsigned char rgb[3] = {static_cast<unsigned char>(((v >> 10) & 31) << 3),
                                        static_cast<unsigned char>(((v >> 5) & 31) << 3),
                                        static_cast<unsigned char>((v & 31) << 3)};
          std::memcpy(b + 3 * x, rgb, 3);
        }
      }
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    const int space = qzColorSpace(userColorMode);
    const bool rle = std::strcmp(compression, "RLE") == 0;
    fileDataType = QZ_BYTE;
    if (width > 65535 || height > 65535) return QZ_ERR_DATA;  // 16-bit fields
    depth = SaveColorSpace(false, false);
    mapType = 0;
    entrySize = 0;
    if (space == QZ_RGB) {
      imageType = rle ? 10 : 2;
    } else if (space == QZ_MAP) {
      mapType = 1;
      entrySize = 24;
      imageType = rle ? 9 : 1;
    } else {
      imageType = rle ? 11 : 3;
    }
    // Room for one encoded line behind the plain one. A packet adds one header byte to at least
    // one pixel, so the result is at most twice the plain size: three gray pixels A B B take 2 + 2
    // = 4 bytes, within 6.
    extraSize = rle ? width * 2 * qzColorModeDepth(fileColorMode) + 2 : 0;
    int titleCount = 0;
    const auto* title = static_cast<const char*>(Attr("Title", QZ_BYTE, 1, &titleCount));
    const int idLen = title ? (titleCount > 255 ? 255 : titleCount) : 0;
    // A mapped image gets at least one entry, even with an empty palette.
    const int colours = mapType ? (paletteCount > 0 ? paletteCount : 1) : 0;
    const auto* x = static_cast<const uint16_t*>(Attr("XScreen", QZ_USHORT, 1));
    const auto* y = static_cast<const uint16_t*>(Attr("YScreen", QZ_USHORT, 1));
    bool ok = qzBinWriteU8(bin, unsigned(idLen)) && qzBinWriteU8(bin, mapType) &&
              qzBinWriteU8(bin, imageType) && qzBinWriteU16(bin, 0) &&
              qzBinWriteU16(bin, unsigned(colours)) && qzBinWriteU8(bin, entrySize) &&
              qzBinWriteU16(bin, x ? *x : 0) && qzBinWriteU16(bin, y ? *y : 0) &&
              qzBinWriteU16(bin, unsigned(width)) && qzBinWriteU16(bin, unsigned(height)) &&
              qzBinWriteU8(bin, depth) && qzBinWriteU8(bin, 0);
    if (ok && idLen) {
      // The header already promises 255 bytes, so a longer title must fill exactly that: 254
      // characters and a zero byte.
      if (titleCount > 255) {
        ok = qzBinWriteBytes(bin, title, 254) && qzBinWriteU8(bin, 0);
      } else {
        ok = qzBinWriteBytes(bin, title, idLen);
      }
    }
    for (int k = 0; ok && k < colours; ++k) {
      unsigned char r, g, b;
      qzColorDecode(&r, &g, &b, palette[k]);
      const unsigned char e[3] = {b, g, r};
      ok = qzBinWriteBytes(bin, e, 3);
    }
    return ok ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing TGA...");
    const int size = depth / 8;
    const int stored = width * size;
    reversedSamples = depth > 8 ? 3 : 0;  // blue, green, red (then alpha)
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      bool ok;
      if (imageType >= 9) {
        // The encoded line goes behind the plain one, in the space WriteImageInfo asked for, since
        // the encoder still reads the plain pixels while it writes.
        unsigned char* out = lineBuffer + stored;
        int n = encodeLine(lineBuffer, size, out);
        ok = qzBinWriteBytes(bin, out, n);
      } else {
        ok = qzBinWriteBytes(bin, lineBuffer, stored);
      }
      if (!ok) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    // The extension area follows the last line directly, so it must not be written before all
    // lines are out.
    return writeExtension() ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int CanWrite(const char* name, int mode, int type) override {
    return qzCanWriteBasic(name, mode, type, {"NONE", "RLE"});
  }

 private:
  // Packets that pass the end of a line continue on the next one.
  bool decodeLine(qzBinReader& reader, int size) {
    int at = 0;
    unsigned char* line = lineBuffer;
    // Each pass either uses up an open packet, as far as the line has room, or reads the next
    // header. With a width of 3, header 0x83 opens a run of 4: three pixels fill this line, and
    // the next call starts with the one left in pendingRepeat.
    while (at < width) {
      if (pendingRepeat > 0) {
        const int n = pendingRepeat < width - at ? pendingRepeat : width - at;
        for (int k = 0; k < n; ++k, ++at) std::memcpy(line + at * size, pendingPixel, static_cast<size_t>(size));
        pendingRepeat -= n;
        continue;
      }
      if (pendingLiteral > 0) {
        const int n = pendingLiteral < width - at ? pendingLiteral : width - at;
        if (!reader.Read(line + at * size, n * size)) return false;
        at += n, pendingLiteral -= n;
        continue;
      }
      uint8_t header;
      if (!reader.Get(header)) return false;
      // The top bit marks a run, whose pixel is stored once; the low seven bits hold the count
      // less one, so a packet has 1 to 128 pixels.
      if (header & 0x80) {
        if (!reader.Read(pendingPixel, size)) return false;
        pendingRepeat = (header & 0x7F) + 1;
      } else {
        pendingLiteral = header + 1;
      }
    }
    return true;
  }

  int encodeLine(const unsigned char* line, int size, unsigned char* out) {
    switch (size) {
      case 1: return encodePixels<1>(line, out);
      case 2: return encodePixels<2>(line, out);
      case 3: return encodePixels<3>(line, out);
      default: return encodePixels<4>(line, out);
    }
  }

  // Pixels of Size bytes: comparing a fixed size compiles to a load and a compare.
  template <int Size>
  int encodePixels(const unsigned char* line, unsigned char* out) {
    constexpr int size = Size;
    auto same = [&](int a, int b) { return std::memcmp(line + a * size, line + b * size, size) == 0; };
    int n = 0, p = 0;
    while (p < width) {
      // The count stops at 128, the most that seven bits can hold as count less one.
      int count = 1;
      while (p + count < width && count < 128 && same(p, p + count)) ++count;
      if (count >= 2) {
        out[n++] = static_cast<unsigned char>((count - 1) | 0x80);
        std::memcpy(out + n, line + p * size, static_cast<size_t>(size));
        n += size;
      } else {
        while (p + count + 1 < width && count < 128 && !same(p + count, p + count + 1)) ++count;
        // The literal ends before two equal neighbours, so that they start a run. The last pixel
        // of a line has no neighbour to compare with and gets its own packet.
        out[n++] = static_cast<unsigned char>(count - 1);
        std::memcpy(out + n, line + p * size, static_cast<size_t>(count * size));
        n += count * size;
      }
      p += count;
    }
    return n;
  }

  // A field that starts with a zero byte counts as absent and sets no attribute. The field size
  // goes along as the limit for the length.
  void setField(const char* name, const unsigned char* field, int size) {
    if (!field[0]) return;
    SetText(name, reinterpret_cast<const char*>(field), qzStrNLen(reinterpret_cast<const char*>(field), size));
  }

  // True also when the file has no footer; false when a present extension area cannot be read.
  bool readExtension() {
    unsigned char footer[18];
    qzBinFileSeekFrom(bin, -18);
    if (qzBinFileError(bin) || !qzBinReadBytes(bin, footer, 18)) return true;
    // The signature with its zero byte must be the last 18 bytes; otherwise the file is taken as
    // one without an extension area, which is no error.
    if (footer[17] != 0 || std::memcmp(footer, kSignature, 17) != 0) return true;
    uint32_t offset;
    // The footer is 26 bytes: the offsets of the extension area and the developer area, four bytes
    // each, then the signature.
    qzBinFileSeekFrom(bin, -26);
    if (qzBinFileError(bin) || !qzBinReadU32(bin, offset)) return false;
    if (offset == 0) return true;
    qzBinFileSeekTo(bin, offset);
    unsigned char author[41], comments[324], job[41], software[41];
    uint16_t date[6], version, numerator, denominator = 0;
    uint8_t letter;
    // The order of reads follows the fixed layout that writeExtension fills by offset: author at
    // 2, comments at 43, date at 367, job at 379, software at 426, version at 467, gamma at 478. A
    // changed size here shifts everything after it.
    if (qzBinFileError(bin) || !qzBinSkip(bin, 2) || !qzBinReadBytes(bin, author, 41) ||
        !qzBinReadBytes(bin, comments, 324) || qzBinFileRead(bin, date, 6, 2) != 6 ||
        !qzBinReadBytes(bin, job, 41) || !qzBinSkip(bin, 6) || !qzBinReadBytes(bin, software, 41) ||
        !qzBinReadU16(bin, version) || !qzBinReadU8(bin, letter) || !qzBinSkip(bin, 8) ||
        !qzBinReadU16(bin, numerator))
      return false;
    // The denominator is read only when there is a gamma; otherwise it stays 0 and the attribute
    // is left out below.
    if (numerator && !qzBinReadU16(bin, denominator)) return false;
    setField("Author", author, 41);
    if (comments[0]) {
      std::string text;
      // The four comment lines are joined without separators, which undoes the split in
      // writeExtension.
      for (int k = 0; k < 4; ++k) {
        const char* line = reinterpret_cast<const char*>(comments + 81 * k);
        text.append(line, static_cast<size_t>(qzStrNLen(line, 81)));
      }
      SetText("Description", text.c_str(), static_cast<int>(text.size()));
    }
    const int month = date[0], day = date[1], year = date[2];
    if (month || day || year) {
      static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
      static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      // The limits keep the month and weekday indices inside their tables and the year within four
      // digits. A date outside them is dropped without failing the read.
      if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1 && year <= 9999 &&
          date[3] < 24 && date[4] < 60 && date[5] < 60) {
        char text[32];
        std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d",
                      days[weekday(year, month, day)], months[month - 1], day, date[3], date[4],
                      date[5], year);
        // The text has 24 characters, as in "Sat Jan 01 12:30:05 2000", and its zero byte makes
        // 25.
        SetAttr("DateTimeModified", QZ_BYTE, 25, text);
      }
    }
    setField("JobName", job, 41);
    setField("Software", software, 41);
    if (version) {
      char text[64];
      // The version is stored times 100: 410 with the letter b becomes "4.100000b".
      int n = std::snprintf(text, sizeof text, "%f", version / 100.0);
      if (letter && letter != ' ') text[n++] = static_cast<char>(letter), text[n] = '\0';
      SetText("SoftwareVersion", text, n);
    }
    if (numerator && denominator) {
      float gamma = float(numerator) / float(denominator);
      SetAttr("Gamma", QZ_FLOAT, 1, &gamma);
    }
    return true;
  }

  static void textField(unsigned char* field, const char* text, int count) {
    // A text longer than the field is cut to 40 bytes, so the last byte keeps the zero it was
    // cleared to.
    int n = count > 41 ? 40 : count;
    std::memcpy(field, text, static_cast<size_t>(qzStrNLen(text, n)));
  }

  // Whole numbers g as g / 1, reciprocals of whole numbers n as 1 / n, others with one decimal.
  static void gammaRatio(float g, uint16_t& num, uint16_t& den) {
    num = den = 0;
    // Written as a negation so that NaN is refused too. Both numbers then stay 0, which
    // readExtension takes as no gamma.
    if (!(g > 0) || g > 65535) return;
    if (std::floor(g) == g) {
      num = static_cast<uint16_t>(g), den = 1;
      return;
    }
    float r = 1.0f / g;
    if (std::floor(r) == r && r <= 65535) {
      num = 1, den = static_cast<uint16_t>(r);
      return;
    }
    // For example, 2.2 is neither whole nor the reciprocal of a whole number and becomes 22 / 10.
    long tenths = std::lround(g * 10.0);
    if (tenths > 65535 || tenths < 1) {
      // Too large for tenths in 16 bits: 6600.5 would need 66005, so it is rounded to 6601 / 1.
      num = static_cast<uint16_t>(std::lround(g)), den = 1;
      return;
    }
    num = static_cast<uint16_t>(tenths), den = 10;
  }

  bool writeExtension() {
    // Taken before anything is written, because the footer must point to the start of the area.
    int64_t offset = qzBinFileTell(bin);
    // Starts zeroed, so fields without an attribute read back as absent.
    unsigned char area[495] = {};
    area[0] = 495 & 0xFF, area[1] = 495 >> 8;
    int count = 0;
    if (const auto* t = static_cast<const char*>(Attr("Author", QZ_BYTE, 1, &count)))
      textField(area + 2, t, count);
    if (const auto* t = static_cast<const char*>(Attr("Description", QZ_BYTE, 1, &count))) {
      int at = 0;
      for (int line = 0; line < 4 && at < count; ++line) {
        int rest = count - at;
        // A comment line holds 80 characters and a zero byte. A text of 200 bytes is split into
        // 80, 80 and 40; what does not fit in four lines is dropped.
        int n = rest > 81 ? 80 : rest;
        std::memcpy(area + 43 + 81 * line, t + at, static_cast<size_t>(n));
        at += n;
      }
    }
    // The attribute only decides whether a date is written; its text is not used, and the current
    // local time is stored instead.
    if (Attr("DateTimeModified", QZ_BYTE, 0)) {
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      // The C library counts months from 0 and years from 1900, while the file holds the real
      // numbers.
      const int fields[6] = {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                             local.tm_hour, local.tm_min, local.tm_sec};
      for (int k = 0; k < 6; ++k)
        area[367 + 2 * k] = static_cast<unsigned char>(fields[k]),
                       area[368 + 2 * k] = static_cast<unsigned char>(fields[k] >> 8);
    }
    if (const auto* t = static_cast<const char*>(Attr("JobName", QZ_BYTE, 1, &count)))
      textField(area + 379, t, count);
    if (const auto* t = static_cast<const char*>(Attr("Software", QZ_BYTE, 1, &count)))
      textField(area + 426, t, count);
    if (const auto* g = static_cast<const float*>(Attr("Gamma", QZ_FLOAT, 1))) {
      uint16_t num, den;
      gammaRatio(*g, num, den);
      area[478] = num & 0xFF, area[479] = num >> 8, area[480] = den & 0xFF, area[481] = den >> 8;
    }
    // These 26 footer bytes must be the last in the file, because readExtension finds them from
    // the end. The zero offset stands for no developer area.
    return qzBinWriteBytes(bin, area, 495) && qzBinWriteU32(bin, static_cast<uint32_t>(offset)) &&
           qzBinWriteU32(bin, 0) && qzBinWriteBytes(bin, kSignature, 18);
  }
};
}  // namespace

void qzFormatRegisterTGA() {
  // The factory uses the non-throwing new, so it returns null when memory runs out.
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatTGA; });
}
