// The imaging library's shared vocabulary: error codes, data types, colour modes and their flags,
// colour values, the size limits of an image, and the helpers that read these tables.
#ifndef QZ_H
#define QZ_H

#include <cstdint>

constexpr int QZ_ERR_NONE = 0;
constexpr int QZ_ERR_OPEN = 1;
constexpr int QZ_ERR_ACCESS = 2;
constexpr int QZ_ERR_FORMAT = 3;
constexpr int QZ_ERR_DATA = 4;
constexpr int QZ_ERR_COMPRESS = 5;
constexpr int QZ_ERR_MEM = 6;
constexpr int QZ_ERR_COUNTER = 7;

constexpr int QZ_BYTE = 0;
constexpr int QZ_USHORT = 1;
constexpr int QZ_INT = 2;
constexpr int QZ_FLOAT = 3;
constexpr int QZ_CFLOAT = 4;

constexpr int QZ_RGB = 0;
constexpr int QZ_MAP = 1;
constexpr int QZ_GRAY = 2;
constexpr int QZ_BINARY = 3;
constexpr int QZ_CMYK = 4;
constexpr int QZ_YCBCR = 5;
constexpr int QZ_LAB = 6;
constexpr int QZ_LUV = 7;
constexpr int QZ_XYZ = 8;

constexpr int QZ_ALPHA = 0x100;
constexpr int QZ_PACKED = 0x200;
constexpr int QZ_TOPDOWN = 0x400;

constexpr int QZ_LITTLEENDIAN = 0;
constexpr int QZ_BIGENDIAN = 1;

typedef uint32_t qzColor;  // 0x00RRGGBB

// Limits on every image described or written: each side at most QZ_MAX_SIDE pixels, at most
// QZ_MAX_PIXELS pixels (64 Mi, for example 8192 x 8192) and at most QZ_MAX_DATA bytes of samples,
// so that every size below fits an int and no header can ask for an unbounded allocation.
constexpr int64_t QZ_MAX_SIDE = 1 << 20;
constexpr int64_t QZ_MAX_PIXELS = int64_t(1) << 26;
constexpr int64_t QZ_MAX_DATA = int64_t(1) << 30;

inline int qzColorSpace(int mode) { return mode & 0xFF; }

const char* qzDataTypeName(int type);
int qzDataTypeSize(int type);
int qzDataTypeMax(int type);
int qzDataTypeMin(int type);

const char* qzColorModeSpaceName(int mode);
int qzColorModeDepth(int mode);
int qzColorModeCheckDataType(int mode, int type);
int qzColorModeIsBitmap(int mode, int type);
int qzColorModeToBitmap(int mode);

// 0 when width x height x depth x size is inside the limits above, else QZ_ERR_DATA.
int qzImageCheckSize(int64_t width, int64_t height, int mode, int type);
int qzImageLineCount(int width, int mode);
int qzImageLineSize(int width, int mode, int type);
int64_t qzImageDataSize(int width, int height, int mode, int type);
int64_t qzImagePixelOffset(int packed, int width, int height, int depth, int column, int row,
                           int plane);

inline qzColor qzColorEncode(int red, int green, int blue) {
  return (qzColor(red & 0xFF) << 16) | (qzColor(green & 0xFF) << 8) | qzColor(blue & 0xFF);
}
inline void qzColorDecode(unsigned char* red, unsigned char* green, unsigned char* blue,
                          qzColor value) {
  if (red) *red = static_cast<unsigned char>(value >> 16);
  if (green) *green = static_cast<unsigned char>(value >> 8);
  if (blue) *blue = static_cast<unsigned char>(value);
}

int qzStrEqual(const char* a, const char* b);
int qzStrNLen(const char* text, int n);
int qzStrCheck(const char* text, int n);
char* qzStrDup(const char* text);

#endif
