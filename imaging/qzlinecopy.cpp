// Packed-to-planar and planar-to-packed byte lines: plain loops over restrict pointers that the
// compiler vectorises; on x86-64 a second copy built for AVX2 is chosen at start-up when the
// processor has it (the stride-3 shuffles need its byte permutes to vectorise at all).
#include "qzlinecopy.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Splits packed lines of 3-byte or 4-byte pixels into planes and joins them again. The public
// functions spread a plane array into separate restrict parameters for the loops, so the planes
// and the packed line must not overlap. The order of the pointers decides where each byte goes,
// which lets a caller reverse samples without another pass. Where the macro is empty, the same
// loops run as a single copy.
#define QZ_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QZ_VECTOR_CLONES
#endif

namespace {
// Bytes 1 to 6 with w = 2 give a = 1, 4, b = 2, 5 and c = 3, 6.
QZ_VECTOR_CLONES
void unpack3(const unsigned char* __restrict from, unsigned char* __restrict a,
             unsigned char* __restrict b, unsigned char* __restrict c, int64_t w) {
  for (int64_t i = 0; i < w; ++i) {
    a[i] = from[3 * i];
    b[i] = from[3 * i + 1];
    c[i] = from[3 * i + 2];
  }
}

QZ_VECTOR_CLONES
void unpack4(const unsigned char* __restrict from, unsigned char* __restrict a,
             unsigned char* __restrict b, unsigned char* __restrict c, unsigned char* __restrict d,
             int64_t w) {
  for (int64_t i = 0; i < w; ++i) {
    a[i] = from[4 * i];
    b[i] = from[4 * i + 1];
    c[i] = from[4 * i + 2];
    d[i] = from[4 * i + 3];
  }
}

// The inverse of unpack3 when given the planes in the same order.
QZ_VECTOR_CLONES
void pack3(const unsigned char* __restrict a, const unsigned char* __restrict b,
           const unsigned char* __restrict c, unsigned char* __restrict to, int64_t w) {
  for (int64_t i = 0; i < w; ++i) {
    to[3 * i] = a[i];
    to[3 * i + 1] = b[i];
    to[3 * i + 2] = c[i];
  }
}

QZ_VECTOR_CLONES
void pack4(const unsigned char* __restrict a, const unsigned char* __restrict b,
           const unsigned char* __restrict c, const unsigned char* __restrict d,
           unsigned char* __restrict to, int64_t w) {
  for (int64_t i = 0; i < w; ++i) {
    to[4 * i] = a[i];
    to[4 * i + 1] = b[i];
    to[4 * i + 2] = c[i];
    to[4 * i + 3] = d[i];
  }
}
}  // namespace

// The width counts pixels, so 3 * width bytes are read and width bytes go to each plane; a width
// of 0 does nothing.
void qzLineUnpack3(const unsigned char* from, unsigned char* const planes[3], int64_t width) {
  unpack3(from, planes[0], planes[1], planes[2], width);
}
void qzLineUnpack4(const unsigned char* from, unsigned char* const planes[4], int64_t width) {
  unpack4(from, planes[0], planes[1], planes[2], planes[3], width);
}
void qzLinePack3(const unsigned char* const planes[3], unsigned char* to, int64_t width) {
  pack3(planes[0], planes[1], planes[2], to, width);
}
void qzLinePack4(const unsigned char* const planes[4], unsigned char* to, int64_t width) {
  pack4(planes[0], planes[1], planes[2], planes[3], to, width);
}
