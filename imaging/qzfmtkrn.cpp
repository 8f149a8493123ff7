// The KRN format: the library's own text form of one gray image of 32-bit integers or floats
// (convolution kernels): signature, description, width, height, type flag, then the values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "qzformatbinary.h"
#include "qzformats.h"
#include "qztextreader.h"

namespace {
constexpr const char* kCompressions[] = {"NONE"};
// This counts the characters kept, without a terminator. Longer lines are still read to their end,
// so the width that follows is found.
constexpr size_t kDescriptionMax = 511;

// Reading goes through Open, ReadImageInfo and ReadImageData in that order: Open checks the
// signature and attaches the text reader, ReadImageInfo parses the header and notes where the
// values start, and ReadImageData turns the values into binary lines. Writing mirrors this, as
// New, WriteImageInfo and WriteImageData each append their part of the text.
class qzFileFormatKRN : public qzFileFormatBinary {
  qzTextReader text;
  // Position just after the type flag, set by ReadImageInfo and used by ReadImageData to find the
  // first value.
  int64_t dataStart = 0;

 public:
  qzFileFormatKRN()
      : qzFileFormatBinary("KRN", "QZ Kernel File Format", "*.krn;", kCompressions, 1, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    char sig[8];
    if (!qzBinReadBytes(bin, sig, 8)) return Fail(QZ_ERR_ACCESS);
    // The signature has no terminator in the buffer, hence memcmp over exactly 8 bytes. A file
    // shorter than that has already failed with an access error, not a format error.
    if (std::memcmp(sig, "QZKERNEL", 8) != 0) return Fail(QZ_ERR_FORMAT);
    imageCount = 1;
    std::strcpy(compression, "NONE");
    text.Attach(bin);
    return QZ_ERR_NONE;
  }

  int New(const char* name) override {
    if (int code = NewBinary(name, QZ_LITTLEENDIAN)) return code;
    // The ninth byte ends the signature line, which ReadImageInfo needs before it can find the
    // description.
    return qzBinWriteBytes(bin, "QZKERNEL\n", 9) ? QZ_ERR_NONE : Fail(QZ_ERR_ACCESS);
  }

  // A description line longer than 511 characters is cut (the rest skipped to the line end).
  int ReadImageInfo(int) override {
    fileColorMode = QZ_GRAY | QZ_TOPDOWN;
    // Reading restarts right behind the signature, and the loop drops whatever is left of that
    // line, such as the CR of a CR LF pair.
    text.SeekTo(8);
    int c;
    do {
      c = text.Get();
      if (c < 0) return QZ_ERR_ACCESS;
    } while (c != '\n');
    std::string description;
    for (;;) {
      c = text.Get();
      if (c < 0) return QZ_ERR_ACCESS;
      if (c == '\n') break;
      if (c != '\r' && description.size() < kDescriptionMax) description += char(c);
    }
    // An empty description line is valid and sets no attribute.
    if (!description.empty())
      SetText("Description", description.c_str(), int(description.size()));
    int64_t w, h, flag;
    if (!text.ReadInt(w, true, INT32_MIN, INT32_MAX) || !text.ReadInt(h, true, INT32_MIN, INT32_MAX) ||
        !text.ReadInt(flag, true, INT32_MIN, INT32_MAX))
      return QZ_ERR_ACCESS;
    if (w <= 0 || h <= 0) return QZ_ERR_DATA;
    width = int(w), height = int(h);
    // A nonzero flag of whatever value means float; WriteImageInfo writes 1 for float and 0 for
    // integer.
    fileDataType = flag ? QZ_FLOAT : QZ_INT;
    dataStart = text.Tell();
    return QZ_ERR_NONE;
  }

  // Values are counted, not text lines: width * height numbers are taken in sequence, so the line
  // breaks in the file need not match the image rows.
  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading KRN...");
    text.SeekTo(dataStart);
    for (int i = 0; i < height; ++i) {
      for (int k = 0; k < width; ++k) {
        if (fileDataType == QZ_INT) {
          int64_t v;
          if (!text.ReadInt(v, true, INT32_MIN, INT32_MAX)) return QZ_ERR_ACCESS;
          int32_t x = int32_t(v);
          std::memcpy(lineBuffer + 4 * k, &x, 4);
        } else {
          double v;
          // The limit is the largest finite float, tested while the value is still a double
          // because the narrowing below could not represent anything larger.
          if (!text.ReadFloat(v) || std::fabs(v) > 3.4028234663852886e38) return QZ_ERR_ACCESS;
          float x = float(v);
          std::memcpy(lineBuffer + 4 * k, &x, 4);
        }
      }
      qzFileLineBufferRead(this, data, i, 0);
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    fileDataType = userDataType;
    fileColorMode = QZ_GRAY | QZ_TOPDOWN;
    std::string out;
    int count = 0;
    if (const auto* d = static_cast<const char*>(Attr("Description", QZ_BYTE, 1, &count))) {
      // The description must stay on one line, since text after a line break would be parsed as
      // the width. "edge", a line break and "filter" are therefore written as "edge".
      int n = 0;
      while (n < count - 1 && d[n] && d[n] != '\r' && d[n] != '\n') ++n;
      out.assign(d, size_t(n));
    }
    char numbers[48];
    // The leading newline ends the description line, even an empty one. A 3 x 3 integer kernel
    // described as "edge" gives the lines edge, 3, 3 and 0.
    std::snprintf(numbers, sizeof numbers, "\n%d\n%d\n%d\n", width, height,
                  fileDataType == QZ_FLOAT ? 1 : 0);
    out += numbers;
    return qzBinWriteBytes(bin, out.data(), int(out.size())) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  // Values that are not finite cannot be read back and are refused.
  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing KRN...");
    std::string out;
    // The longest float text has a sign, 39 digits, a point, 6 decimals and the space, 48
    // characters in all, so it fits with its terminator.
    char number[80];
    for (int i = 0; i < height; ++i) {
      qzFileLineBufferWrite(this, data, i, 0);
      out.clear();
      for (int k = 0; k < width; ++k) {
        int n;
        if (fileDataType == QZ_INT) {
          int32_t v;
          std::memcpy(&v, lineBuffer + 4 * k, 4);
          n = std::snprintf(number, sizeof number, "%d ", v);
        } else {
          float v;
          std::memcpy(&v, lineBuffer + 4 * k, 4);
          // The test runs before the row is written, but earlier rows are already in the file when
          // this error is returned.
          if (!std::isfinite(v)) return QZ_ERR_DATA;
          n = std::snprintf(number, sizeof number, "%f ", double(v));
        }
        out.append(number, size_t(n));
      }
      out += '\n';
      if (!qzBinWriteBytes(bin, out.data(), int(out.size()))) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
    }
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    // Both accepted types take 4 bytes a sample, which the 4 * k offsets in the line loops depend
    // on.
    if (qzColorSpace(mode) != QZ_GRAY || (type != QZ_INT && type != QZ_FLOAT)) return QZ_ERR_DATA;
    return qzCompressionIs(name, {"NONE"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }
};
}  // namespace

void qzFormatRegisterKRN() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatKRN; });
}
