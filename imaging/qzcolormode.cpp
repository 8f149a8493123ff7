// The tables of data types and colour spaces, image sizes and offsets, and the library's text
// helpers.
#include <cstdlib>
#include <cstring>

#include "qz.h"

namespace {
// Answers questions about data types, colour modes and image layout from two constant tables and
// plain arithmetic. The size functions build on qzColorModeDepth and qzDataTypeSize, so an unknown
// type yields size 0 all the way up. Lengths and offsets of lines are in samples or bytes
// depending on the function. The text helpers at the end are independent of the tables.
struct DataTypeRow {
  const char* name;
  int size, largest, smallest;
};
constexpr DataTypeRow kDataTypes[] = {
    {"byte", 1, 255, 0},
    {"ushort", 2, 65535, 0},
    {"int", 4, 2147483647, -2147483647 - 1},
    {"float", 4, 0, 0},
    {"cfloat", 8, 0, 0},
};
// Indexed by colour space, so the order must follow the constants up to QZ_XYZ.
constexpr const char* kSpaceNames[] = {"RGB",    "Map",        "Gray",       "Binary", "CMYK",
                                       "Y'CbCr", "CIE L*a*b*", "CIE L*u*v*", "CIE XYZ"};

bool validType(int type) { return type >= QZ_BYTE && type <= QZ_CFLOAT; }
}  // namespace

const char* qzDataTypeName(int type) { return validType(type) ? kDataTypes[type].name : nullptr; }
int qzDataTypeSize(int type) { return validType(type) ? kDataTypes[type].size : 0; }
// The floating types have no fixed limits and give 0, as does an unknown type.
int qzDataTypeMax(int type) { return validType(type) ? kDataTypes[type].largest : 0; }
int qzDataTypeMin(int type) { return validType(type) ? kDataTypes[type].smallest : 0; }

const char* qzColorModeSpaceName(int mode) {
  int space = qzColorSpace(mode);
  return space <= QZ_XYZ ? kSpaceNames[space] : nullptr;
}

int qzColorModeDepth(int mode) {
  int space = qzColorSpace(mode), depth;
  if (space == QZ_MAP || space == QZ_GRAY || space == QZ_BINARY)
    depth = 1;
  else if (space == QZ_CMYK)
    depth = 4;
  else
    depth = 3;
  // Alpha is one more plane: CMYK with alpha has 5.
  return depth + ((mode & QZ_ALPHA) ? 1 : 0);
}

int qzColorModeCheckDataType(int mode, int type) {
  int space = qzColorSpace(mode);
  if (space > QZ_XYZ || !validType(type)) return 0;
  // Map and binary samples are indices or flags, so they exist only as bytes.
  return !((space == QZ_MAP || space == QZ_BINARY) && type != QZ_BYTE);
}

int qzColorModeIsBitmap(int mode, int type) {
  int space = qzColorSpace(mode);
  if (space == QZ_MAP || space == QZ_BINARY) return 1;
  return (space == QZ_RGB || space == QZ_GRAY) && type == QZ_BYTE;
}

int qzColorModeToBitmap(int mode) {
  int space = qzColorSpace(mode);
  // Spaces with three or more colour planes all become RGB, so the result is one of four values.
  return (space == QZ_MAP || space == QZ_GRAY || space == QZ_BINARY) ? space : QZ_RGB;
}

// An empty image or an unknown type is bad data; one beyond the limits is refused as the memory
// it would take.
int qzImageCheckSize(int64_t width, int64_t height, int mode, int type) {
  const int size = qzDataTypeSize(type);
  if (width <= 0 || height <= 0 || size == 0) return QZ_ERR_DATA;
  // The sides are limited before the data size is computed, which keeps the larger product
  // bounded.
  if (width > QZ_MAX_SIDE || height > QZ_MAX_SIDE || width * height > QZ_MAX_PIXELS) return QZ_ERR_MEM;
  if (width * height * qzColorModeDepth(mode) * size > QZ_MAX_DATA) return QZ_ERR_MEM;
  return QZ_ERR_NONE;
}

int qzImageLineCount(int width, int mode) {
  // A packed line interleaves all planes: 100 RGB pixels make 300 samples, against 100 for a line
  // of one plane.
  return (mode & QZ_PACKED) ? width * qzColorModeDepth(mode) : width;
}

int qzImageLineSize(int width, int mode, int type) {
  return qzImageLineCount(width, mode) * qzDataTypeSize(type);
}

int64_t qzImageDataSize(int width, int height, int mode, int type) {
  // Widening the first factor makes the whole product 64-bit.
  return int64_t(width) * height * qzColorModeDepth(mode) * qzDataTypeSize(type);
}

int64_t qzImagePixelOffset(int packed, int width, int height, int depth, int column, int row,
                           int plane) {
  // The offset counts samples, not bytes. For width 10, height 5, depth 3, column 2, row 1 and
  // plane 1 it is (10 + 2) * 3 + 1 = 37 packed, and 50 + 10 + 2 = 62 in planes.
  if (packed) return (int64_t(row) * width + column) * depth + plane;
  return int64_t(plane) * width * height + int64_t(row) * width + column;
}

int qzStrEqual(const char* a, const char* b) {
  // Two null pointers are equal; one null never equals a text.
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

int qzStrNLen(const char* text, int n) {
  int i = 0;
  while (i < n && text[i]) ++i;
  return i;
}

// Tells whether a terminator lies within the first n bytes, trying the last byte first as the
// usual place.
int qzStrCheck(const char* text, int n) {
  if (n <= 0) return 0;
  if (text[n - 1] == '\0') return 1;
  return qzStrNLen(text, n) < n;
}

// The copy comes from malloc, so the caller releases it with free. Null means no text or no
// memory.
char* qzStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
