// The common part of the native formats.
#include "qzformatbinary.h"

#include <cstring>
#include <string>

// Gives the native formats shared steps for opening files, exchanging attributes and choosing the
// stored colour layout. OpenBinary and NewBinary set the handle in bin that Fail later closes, and
// the attribute helpers do nothing or return null without an attribute table. The free functions
// at the end are checks on compression, colour space and data type.
int qzFileFormatBinary::OpenBinary(const char* name, int order) {
  bin = qzBinFileOpen(name);
  if (!bin) return QZ_ERR_OPEN;
  qzBinFileByteOrder(bin, order);
  return QZ_ERR_NONE;
}

int qzFileFormatBinary::NewBinary(const char* name, int order) {
  bin = qzBinFileNew(name);
  if (!bin) return QZ_ERR_OPEN;
  qzBinFileByteOrder(bin, order);
  return QZ_ERR_NONE;
}

// Returns the code it was given, so an error path can close the file and report in one statement.
// Clearing bin keeps the closed handle from being used again.
int qzFileFormatBinary::Fail(int code) {
  qzBinFileClose(bin);
  bin = nullptr;
  return code;
}

const void* qzFileFormatBinary::Attr(const char* name, int type, int minCount, int* count) {
  return attributes ? attributes->GetTyped(name, type, minCount, count) : nullptr;
}

void qzFileFormatBinary::SetAttr(const char* name, int type, int count, const void* data) {
  if (attributes) attributes->Set(name, type, count, data);
}

void qzFileFormatBinary::SetText(const char* name, const char* text, int length) {
  if (!attributes) return;
  std::string copy(text, static_cast<size_t>(length));
  // Stores the terminator as well, so a text of length 3 becomes 4 bytes.
  attributes->Set(name, QZ_BYTE, length + 1, copy.c_str());
}

// Returns the bits per pixel to store: 1 or 8 for binary, 24 or 32 for packed RGB, 8 for any other
// space. 32 needs both the alpha argument and QZ_ALPHA in the user's mode.
int qzFileFormatBinary::SaveColorSpace(bool binaryAsBits, bool alpha) {
  fileDataType = QZ_BYTE;
  const int space = qzColorSpace(userColorMode);
  fileColorMode = space;
  if (space == QZ_BINARY) {
    convertBits = binaryAsBits ? 1 : -1;
    return binaryAsBits ? 1 : 8;
  }
  if (space != QZ_RGB) return 8;
  fileColorMode |= QZ_PACKED;
  if (!alpha || !(userColorMode & QZ_ALPHA)) return 24;
  fileColorMode |= QZ_ALPHA;
  return 32;
}

bool qzFileFormatBinary::Resolution(float& x, float& y, bool& perInch) {
  int unitCount = 0;
  const auto* unit = static_cast<const char*>(Attr("ResolutionUnit", QZ_BYTE, 1, &unitCount));
  const auto* rx = static_cast<const float*>(Attr("XResolution", QZ_FLOAT, 1));
  const auto* ry = static_cast<const float*>(Attr("YResolution", QZ_FLOAT, 1));
  // All three attributes are required; otherwise x, y and perInch keep their old values.
  if (!unit || !rx || !ry) return false;
  perInch = qzStrNLen(unit, unitCount) == 3 && std::strncmp(unit, "DPI", 3) == 0;
  x = *rx, y = *ry;
  return true;
}

bool qzCompressionIs(const char* compression, std::initializer_list<const char*> names) {
  // No compression named means the caller accepts the default, so it passes.
  if (!compression || !compression[0]) return true;
  for (const char* n : names)
    if (std::strcmp(compression, n) == 0) return true;
  return false;
}

bool qzIsDeviceIndependentSpace(int mode) {
  int space = qzColorSpace(mode);
  // Relies on the colour space constants from QZ_CMYK to QZ_XYZ being consecutive.
  return space >= QZ_CMYK && space <= QZ_XYZ;
}

int qzCanWriteBasic(const char* compression, int mode, int type,
                    std::initializer_list<const char*> names) {
  // Data is checked first, so an unsupported type reports QZ_ERR_DATA even if the compression is
  // also unknown.
  if (qzIsDeviceIndependentSpace(mode) || type != QZ_BYTE) return QZ_ERR_DATA;
  return qzCompressionIs(compression, names) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
}
