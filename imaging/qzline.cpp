// The line layer: moves one file line between the handle's line buffer and the caller's image,
// with orientation, packed and planar layouts, bit packing and scaling, the sign and precision
// adjustments, and the conversion of samples to bytes when a bitmap is asked for.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "qzfile.h"
#include "qzlinecopy.h"

namespace {
// Carries lines between the handle's line buffer, in the file's layout, and the caller's whole
// image. qzFileCheckConversion tells which combinations can be handled, and qzFileLineBufferInit
// must size the buffer before a line moves. qzFileLineBufferCount gives the number of lines to
// move, and qzFileLineBufferInc steps the line and plane. Reading unpacks bits and adjusts number
// types inside the buffer, then places the samples in the image; writing gathers the samples
// first, then reorders, packs and adjusts them.
bool sameLayout(int fm, int um) {
  return qzColorSpace(fm) == qzColorSpace(um) && (fm & QZ_ALPHA) == (um & QZ_ALPHA) &&
         (fm & QZ_PACKED) == (um & QZ_PACKED);
}

// Number of values in one line for the sign and precision adjustments.
int64_t adjustCount(const qzFile* f) {
  int64_t n = (f->fileColorMode & QZ_PACKED) ? int64_t(f->width) * qzColorModeDepth(f->fileColorMode)
                                             : f->width;
  return f->fileDataType == QZ_CFLOAT ? 2 * n : n;
}

// Reading turns the file's representation into the data type (signed to unsigned, doubles to
// floats first to last); writing the opposite (floats to doubles last to first).
void switchType(qzFile* f, bool reading) {
  unsigned char* buf = f->lineBuffer;
  const int64_t n = adjustCount(f);
  switch (f->fileDataType) {
    case QZ_BYTE:
      // Adding 128 modulo 256 undoes itself, so both directions share it: signed -128 becomes 0, 0
      // becomes 128 and 127 becomes 255. The 16-bit case does the same with 32768.
      for (int64_t i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(buf[i] + 128);
      break;
    case QZ_USHORT: {
      auto* p = reinterpret_cast<uint16_t*>(buf);
      for (int64_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(p[i] + 32768);
      break;
    }
    case QZ_INT: {
      auto* p = reinterpret_cast<uint32_t*>(buf);
      // This shift does not undo itself, hence the direction: reading subtracts modulo 2^32, so a
      // stored 8388608 becomes 0, and writing adds it back.
      const uint32_t shift = reading ? 0u - 8388608u : 8388608u;
      for (int64_t i = 0; i < n; ++i) p[i] += shift;
      break;
    }
    default:
      if (reading) {
        // Each 4-byte result lands at or before the 8 bytes it came from, so going forward never
        // overwrites a double still to be read.
        for (int64_t i = 0; i < n; ++i) {
          double d;
          std::memcpy(&d, buf + 8 * i, 8);
          float v = static_cast<float>(d);
          std::memcpy(buf + 4 * i, &v, 4);
        }
      } else {
        // Values grow from 4 to 8 bytes in place; going forward, the first double would overwrite
        // the second float. The room comes from the extra line size added in qzFileLineBufferInit.
        for (int64_t i = n; i-- > 0;) {
          float v;
          std::memcpy(&v, buf + 4 * i, 4);
          double d = v;
          std::memcpy(buf + 8 * i, &d, 8);
        }
      }
  }
}

void unpackBits(qzFile* f) {
  unsigned char* buf = f->lineBuffer;
  int n = qzImageLineCount(f->width, f->fileColorMode);
  // Expands in place from the last sample down, because a source byte lies at or before the
  // samples it yields. The leftmost sample sits in the highest bits: with 2 bits 0x1B gives 0, 1,
  // 2, 3, and with 4 bits 0x3C gives 3, 12. Negative values skip this step and reach only the
  // scaling below.
  switch (f->convertBits) {
    case 1:
      for (int i = n; i-- > 0;) buf[i] = (buf[i >> 3] >> (7 - (i & 7))) & 1;
      break;
    case 2:
      for (int i = n; i-- > 0;) buf[i] = (buf[i >> 2] >> ((3 - (i & 3)) * 2)) & 3;
      break;
    case 4:
      for (int i = n; i-- > 0;)
        buf[i] = (i & 1) ? (buf[i >> 1] & 15) : static_cast<unsigned char>(buf[i >> 1] >> 4);
      break;
    default:
      break;
  }
  if (qzColorSpace(f->formatColorMode) == QZ_GRAY) {
    // Stretches gray levels to the full byte range: 3 * 85 and 15 * 17 are both 255. One-bit
    // samples stay 0 and 1.
    int factor = (f->convertBits == 2 || f->convertBits == -2)   ? 85
                 : (f->convertBits == 4 || f->convertBits == -4) ? 17
                                                                 : 1;
    if (factor > 1)
      for (int i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(buf[i] * factor);
  }
}

struct Target {
  unsigned char* data;
  int64_t width, height;
  int depth;
  bool packed;
  int64_t line;
  int64_t at(int64_t i, int k) const {
    return packed ? depth * (line * width + i) + k : k * width * height + line * width + i;
  }
};

// A line of packed RGB or RGBA bytes and a caller's planes of bytes with at least as many
// samples: the line moves in one pass.
bool bytePixelsToPlanes(const qzFile* f) {
  const int fm = f->fileColorMode, um = f->userColorMode, nf = qzColorModeDepth(fm);
  return f->fileDataType == f->userDataType && qzDataTypeSize(f->fileDataType) == 1 &&
         (fm & QZ_PACKED) && !(um & QZ_PACKED) && qzColorSpace(fm) == qzColorSpace(um) &&
         (nf == 3 || nf == 4) && nf <= qzColorModeDepth(um);
}

// The caller's plane that takes file sample k of a reversed pixel.
constexpr int kReversed[3][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {3, 2, 1, 0}};
// With reversedSamples 3 the file's first byte belongs to plane 2 and a fourth sample keeps its
// place; with 4 the whole pixel is reversed. Each row is its own inverse, so reading and writing
// share it.
const int* sampleOrder(const qzFile* f) {
  return kReversed[f->reversedSamples == 3 ? 1 : f->reversedSamples == 4 ? 2 : 0];
}

// Puts the reversed samples of the line buffer's packed pixels in the colour mode's order (the
// same swap turns them back).
void reverseSamples(qzFile* f) {
  unsigned char* b = f->lineBuffer;
  const int64_t w = f->width;
  if (f->reversedSamples == 3) {
    const int step = qzColorModeDepth(f->fileColorMode);
    for (int64_t x = 0; x < w; ++x) std::swap(b[step * x], b[step * x + 2]);
  } else if (f->reversedSamples == 4) {
    for (int64_t x = 0; x < w; ++x) {
      std::swap(b[4 * x], b[4 * x + 3]);
      std::swap(b[4 * x + 1], b[4 * x + 2]);
    }
  }
}

}  // namespace

// Rounds a line up to whole units of 4, 2 or 1 bytes. Five pixels of 24 bits are 120 bits: 16
// bytes for alignment 4 or 2, and 15 otherwise.
int qzFileLineSizeAligned(int width, int bitsPerPixel, int alignment) {
  int64_t n = int64_t(width) * bitsPerPixel;
  if (alignment == 4) return static_cast<int>(((n + 31) / 32) * 4);
  if (alignment == 2) return static_cast<int>(((n + 15) / 16) * 2);
  return static_cast<int>((n + 7) / 8);
}

int qzFileLineBufferInit(qzFile* f) {
  int64_t line = qzImageLineSize(f->width, f->fileColorMode, f->fileDataType);
  int64_t need = line + (f->extraSize > 0 ? f->extraSize : 0);
  // In the file these values are doubles, twice the size of the floats in memory, and the
  // conversion happens inside this buffer.
  if (f->switchType && (f->fileDataType == QZ_FLOAT || f->fileDataType == QZ_CFLOAT)) need += line;
  if (need < 1) need = 1;
  if (need > INT32_MAX) return QZ_ERR_MEM;
  f->lineSize = static_cast<int>(line);
  // The buffer only grows, and the new block is obtained before the old one is freed, so a failed
  // allocation leaves the old one in place. Old contents are not carried over.
  if (need > f->allocatedSize) {
    void* block = std::calloc(static_cast<size_t>(need), 1);
    if (!block) return QZ_ERR_MEM;
    std::free(f->lineBuffer);
    f->lineBuffer = static_cast<unsigned char*>(block);
    f->allocatedSize = static_cast<int>(need);
  }
  return QZ_ERR_NONE;
}

// A planar file has one buffer line per component, and its alpha plane counts only if the caller
// wants alpha too. With 100 lines of planar RGBA that means 400, or 300 without the caller's
// alpha.
int qzFileLineBufferCount(qzFile* f) {
  if (f->fileColorMode & QZ_PACKED) return f->height;
  int depth = qzColorModeDepth(f->fileColorMode & ~QZ_ALPHA);
  if ((f->fileColorMode & QZ_ALPHA) && (f->userColorMode & QZ_ALPHA)) ++depth;
  return f->height * depth;
}

// Packed lines hold complete pixels, so only planar files wrap to the next plane.
void qzFileLineBufferInc(qzFile* f, int* line, int* plane) {
  ++*line;
  if (!(f->fileColorMode & QZ_PACKED) && *line >= f->height) {
    *line = 0;
    ++*plane;
  }
}

int qzFileCheckConversion(qzFile* f) {
  int fm = f->fileColorMode, um = f->userColorMode;
  if (sameLayout(fm, um) && (fm & QZ_TOPDOWN) == (um & QZ_TOPDOWN) &&
      f->fileDataType == f->userDataType)
    return 1;
  bool spacesDiffer = qzColorSpace(fm) != qzColorSpace(um);
  // Converting a colour needs its components together, and a planar line holds just one of them.
  if (spacesDiffer && qzColorModeDepth(fm & ~QZ_ALPHA) > 1 && !(fm & QZ_PACKED)) return 0;
  // Writing can change packing, alpha and orientation, but neither the data type nor the colour
  // space.
  if (f->isNew) return f->fileDataType == f->userDataType && !spacesDiffer;
  if (f->fileDataType != f->userDataType && f->userDataType != QZ_BYTE) return 0;
  return 1;
}

void qzFileLineBufferRead(qzFile* f, void* data, int line, int plane) {
  const int fm = f->fileColorMode, um = f->userColorMode, ft = f->fileDataType;
  if ((fm ^ um) & QZ_TOPDOWN) line = f->height - 1 - line;
  if (line < 0 || line >= f->height || plane < 0) return;
  if (f->convertBits) unpackBits(f);
  if (f->switchType) switchType(f, true);
  unsigned char* buf = f->lineBuffer;
  auto* out = static_cast<unsigned char*>(data);
  const int64_t W = f->width, H = f->height;
  // This comes before reverseSamples because the plane pointers already apply the order; swapping
  // the buffer as well would undo it.
  if (bytePixelsToPlanes(f)) {  // RGB, RGBA bytes in one pass
    const int* order = sampleOrder(f);
    unsigned char* planes[4];
    const int64_t at = line * W;
    const int nf = qzColorModeDepth(fm);
    for (int k = 0; k < nf; ++k) planes[k] = out + order[k] * W * H + at;
    if (nf == 3) qzLineUnpack3(buf, planes, W);
    else qzLineUnpack4(buf, planes, W);
    return;
  }
  if (f->reversedSamples) reverseSamples(f);
  if (sameLayout(fm, um) && ft == f->userDataType) {
    std::memcpy(out + (line + plane * H) * f->lineSize, buf, static_cast<size_t>(f->lineSize));
    return;
  }
  const int nf = qzColorModeDepth(fm), nc = qzColorModeDepth(um);
  const int s = qzDataTypeSize(ft);
  const Target t{out, W, H, nc, (um & QZ_PACKED) != 0, line};
  const bool filePacked = (fm & QZ_PACKED) != 0;
  // Only packing or alpha differs here. Components that one side lacks are skipped, so a caller's
  // alpha without a counterpart in the file keeps its values.
  if (qzColorSpace(fm) == qzColorSpace(um) && ft == f->userDataType) {
    if (filePacked) {
      const int common = nf < nc ? nf : nc;
      if (s == 1 && !t.packed) {  // packed bytes into planes
        for (int k = 0; k < common; ++k) {
          unsigned char* plane = out + t.at(0, k);
          const unsigned char* from = buf + k;
          for (int64_t i = 0; i < W; ++i) plane[i] = from[nf * i];
        }
      } else {
        for (int64_t i = 0; i < W; ++i)
          for (int k = 0; k < common; ++k)
            std::memcpy(out + t.at(i, k) * s, buf + (nf * i + k) * s, static_cast<size_t>(s));
      }
    } else if (plane < nc) {
      if (!t.packed) {
        std::memcpy(out + t.at(0, plane) * s, buf, static_cast<size_t>(W * s));
      } else {
        for (int64_t i = 0; i < W; ++i)
          std::memcpy(out + t.at(i, plane) * s, buf + i * s, static_cast<size_t>(s));
      }
    }
    return;
  }
  // Conversion to a bitmap: the caller's samples are bytes.
  if (!filePacked) {
    if (plane < nc)
      for (int64_t i = 0; i < W; ++i) out[t.at(i, plane)] = qzSampleToByte(ft, buf + i * s);
    return;
  }
  const int space = qzColorSpace(fm);
  if (space == qzColorSpace(um)) {
    int common = nf < nc ? nf : nc;
    for (int64_t i = 0; i < W; ++i)
      for (int k = 0; k < common; ++k) out[t.at(i, k)] = qzSampleToByte(ft, buf + (nf * i + k) * s);
    return;
  }
  // Alpha follows the colour samples, which are four in CMYK and three in the other
  // three-component spaces.
  const int alphaAt = space == QZ_CMYK ? 4 : 3;
  const bool alpha = (fm & QZ_ALPHA) && (um & QZ_ALPHA);
  // Room for three samples of up to 8 bytes: the RGB result is still in the file's data type and
  // becomes bytes afterwards.
  unsigned char rgb[3 * 8];
  for (int64_t i = 0; i < W; ++i) {
    const unsigned char* pixel = buf + nf * i * s;
    qzColorConvertToRGB(space, ft, pixel, rgb);
    for (int k = 0; k < 3; ++k) out[t.at(i, k)] = qzSampleToByte(ft, rgb + k * s);
    if (alpha) out[t.at(i, 3)] = qzSampleToByte(ft, pixel + alphaAt * s);
  }
}

void qzFileLineBufferWrite(qzFile* f, const void* data, int line, int plane) {
  const int fm = f->fileColorMode, um = f->userColorMode, ft = f->fileDataType;
  if ((fm ^ um) & QZ_TOPDOWN) line = f->height - 1 - line;
  if (line < 0 || line >= f->height || plane < 0) return;
  unsigned char* buf = f->lineBuffer;
  const auto* in = static_cast<const unsigned char*>(data);
  const int64_t W = f->width, H = f->height;
  bool reordered = false;
  if (sameLayout(fm, um)) {
    std::memcpy(buf, in + (line + plane * H) * f->lineSize, static_cast<size_t>(f->lineSize));
  } else {
    const int nf = qzColorModeDepth(fm), nc = qzColorModeDepth(um);
    const int s = qzDataTypeSize(ft);
    // The cast only satisfies the struct's field; nothing is written through it, and at() just
    // computes positions.
    const Target t{const_cast<unsigned char*>(in), W, H, nc, (um & QZ_PACKED) != 0, line};
    if (fm & QZ_PACKED) {
      const int common = nf < nc ? nf : nc;
      // Requiring common == nf ensures that each sample of the file pixel has a plane to come
      // from.
      if (s == 1 && !t.packed && common == nf && (nf == 3 || nf == 4)) {  // RGB, RGBA bytes
        const int* order = sampleOrder(f);
        const unsigned char* planes[4];
        for (int k = 0; k < nf; ++k) planes[k] = in + t.at(0, order[k]);
        if (nf == 3) qzLinePack3(planes, buf, W);
        else qzLinePack4(planes, buf, W);
        // The samples were gathered in file order, and reverseSamples would swap them back.
        reordered = true;
      } else if (s == 1 && !t.packed) {  // planes into packed bytes
        for (int k = 0; k < common; ++k) {
          const unsigned char* plane = in + t.at(0, k);
          unsigned char* to = buf + k;
          for (int64_t i = 0; i < W; ++i) to[nf * i] = plane[i];
        }
      } else {
        for (int64_t i = 0; i < W; ++i)
          for (int k = 0; k < common; ++k)
            std::memcpy(buf + (nf * i + k) * s, in + t.at(i, k) * s, static_cast<size_t>(s));
      }
    } else if (plane < nc) {
      for (int64_t i = 0; i < W; ++i)
        std::memcpy(buf + i * s, in + t.at(i, plane) * s, static_cast<size_t>(s));
    }
  }
  if (f->reversedSamples && !reordered) reverseSamples(f);
  // Packs in place going forward, which is sound because byte j is written after samples 8 * j
  // onwards were read. With 10 pixels, samples 8 and 9 become bits 0x80 and 0x40 of byte 1, and
  // the memset clears the 8 bytes left over.
  if (f->convertBits == 1) {
    for (int64_t j = 0; j * 8 < W; ++j) {
      unsigned char byte = 0;
      for (int b = 0; b < 8 && j * 8 + b < W; ++b)
        if (buf[j * 8 + b]) byte |= static_cast<unsigned char>(0x80 >> b);
      buf[j] = byte;
    }
    std::memset(buf + (W + 7) / 8, 0, static_cast<size_t>(W - (W + 7) / 8));
  } else if (f->convertBits) {
    for (int64_t i = 0; i < W; ++i)
      if (buf[i]) buf[i] = 255;
  }
  // Has to come last: floats grow to doubles here, and the steps above address samples by their
  // size in memory.
  if (f->switchType) switchType(f, false);
}
