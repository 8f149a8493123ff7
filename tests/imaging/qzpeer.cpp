// A command-line bridge between the imaging library and the peer tools of peers.py:
//   qzpeer read FILE [INDEX]    image INDEX as a binary PPM on standard output, with
//                               "WIDTH HEIGHT SPACE COLOURS IMAGES" on standard error
//   qzpeer write IN.ppm OUT FORMAT COMPRESSION MODE
//                               writes the picture of IN (read by the library) as MODE (rgb,
//                               rgba, map, gray, gray16, binary); "-" is the default compression
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzfile.h"
#include "qzquantize.h"

namespace {
// Turns pictures into PPM and back so that outside tools can be compared with the library. Reading
// converts an image to top-down byte planes, resolves gray, binary or palette samples to RGB and
// sends pixels to standard output, with the description on standard error. Writing loads its input
// as three RGB planes, derives the pixels of the requested mode from them and hands these to a new
// file. Failures are reported through one helper, whose result serves as exit status 1.
int fail(const char* what, int code) {
  std::fprintf(stderr, "%s: error %d\n", what, code);
  return 1;
}

int readCommand(const char* name, int index) {
  int error = 0;
  qzFile* file = qzFileOpen(name, &error);
  if (!file) return fail("open", error);
  int w, h, mode, type, images = 0;
  qzFileGetInfo(file, nullptr, nullptr, &images);
  error = qzFileReadImageInfo(file, index, &w, &h, &mode, &type);
  if (error) return fail("describe", error);
  // Reduces the stored mode to what a converted read delivers, so the planes can be sized before
  // reading; YCbCr, for instance, arrives as RGB.
  const int space = qzColorModeToBitmap(mode);
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<unsigned char> planes(n * qzColorModeDepth(space));
  // Top-down, because a PPM starts with the top line.
  error = qzFileReadImageData(file, planes.data(), 1, QZ_TOPDOWN);
  if (error) return fail("read", error);
  qzColor palette[256];
  int count = 0;
  qzFileGetPalette(file, palette, &count);
  std::vector<unsigned char> rgb(n * 3);
  for (size_t k = 0; k < n; ++k) {
    if (space == QZ_RGB) {
      // Interleaves the planes: with n = 4, blue of pixel 1 moves from 2 * 4 + 1 = 9 to 3 * 1 + 2
      // = 5.
      for (int c = 0; c < 3; ++c) rgb[3 * k + c] = planes[c * n + k];
      continue;
    }
    const unsigned char v = planes[k];
    // Binary samples are 0 or 1 and must be widened to black or white. An index at or beyond the
    // palette count becomes black instead of reading an unset entry.
    qzColor c = space == QZ_BINARY ? (v ? 0xFFFFFF : 0)
                : space == QZ_GRAY ? qzColorEncode(v, v, v)
                : v < count        ? palette[v]
                                   : 0;
    qzColorDecode(&rgb[3 * k], &rgb[3 * k + 1], &rgb[3 * k + 2], c);
  }
  // Goes to standard error because standard output carries the binary picture.
  std::fprintf(stderr, "%d %d %s %d %d\n", w, h, qzColorModeSpaceName(space),
               space == QZ_RGB ? 0 : count, images);
  std::printf("P6\n%d %d\n255\n", w, h);
  std::fwrite(rgb.data(), 1, rgb.size(), stdout);
  qzFileClose(file);
  return 0;
}

int writeCommand(const char* in, const char* out, const char* format, const char* compression,
                 const std::string& kind) {
  int error = 0;
  qzFile* source = qzFileOpen(in, &error);
  if (!source) return fail("open", error);
  int w, h, mode, type;
  error = qzFileReadImageInfo(source, 0, &w, &h, &mode, &type);
  if (error) return fail("describe", error);
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<unsigned char> rgb(n * 3);
  // Naming QZ_RGB forces three planes even when the input is stored as gray or with a palette,
  // which the plane offsets below rely on.
  error = qzFileReadImageData(source, rgb.data(), 1, QZ_RGB | QZ_TOPDOWN);
  qzFileClose(source);
  if (error) return fail("read", error);
  qzFile* file = qzFileNew(out, format, &error);
  if (!file) return fail("new", error);
  if (std::strcmp(compression, "-") != 0) qzFileSetCompression(file, compression);
  std::vector<unsigned char> pixels;
  int outMode = QZ_TOPDOWN, outType = QZ_BYTE;
  if (kind == "rgb" || kind == "rgba") {
    pixels = rgb;
    outMode |= QZ_RGB;
    if (kind == "rgba") {
      outMode |= QZ_ALPHA;
      // The data is planar, so appending n bytes of 255 adds a complete, opaque alpha plane after
      // blue.
      pixels.resize(n * 4, 255);
    }
  } else if (kind == "map") {
    pixels.resize(n);
    qzColor palette[256];
    int count = 256;
    // Count goes in as the limit and comes back as the number of colours used, which sizes the
    // palette.
    qzConvertRGB2Map(w, h, rgb.data(), rgb.data() + n, rgb.data() + 2 * n, pixels.data(), &count, palette);
    qzFileSetPalette(file, palette, count);
    outMode |= QZ_MAP;
  } else if (kind == "gray" || kind == "binary") {
    // Takes the red plane unweighted, which equals the gray level when the input's three samples
    // are equal.
    pixels.assign(rgb.begin(), rgb.begin() + n);
    if (kind == "binary")
      for (auto& p : pixels) p = p > 127;
    outMode |= kind == "gray" ? QZ_GRAY : QZ_BINARY;
  } else if (kind == "gray16") {
    pixels.resize(2 * n);
    for (size_t k = 0; k < n; ++k) {
      // 257 maps the byte range exactly onto 16 bits: 255 becomes 65535 and 128 becomes 32896.
      uint16_t v = static_cast<uint16_t>(rgb[k] * 257);
      // Copied bytewise in the machine's own order, as the byte vector is not a uint16_t array.
      std::memcpy(&pixels[2 * k], &v, 2);
    }
    outMode |= QZ_GRAY;
    outType = QZ_USHORT;
  } else {
    return fail("mode", 0);
  }
  // The info must precede the data, and the data is skipped when the format refuses the mode or
  // type.
  error = qzFileWriteImageInfo(file, w, h, outMode, outType);
  if (!error) error = qzFileWriteImageData(file, pixels.data());
  qzFileClose(file);
  return error ? fail("write", error) : 0;
}
}  // namespace

// Write needs all five arguments, while read takes index 0 if none is given. Bad usage exits with
// 2, distinct from the 1 of a failed operation.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "read") == 0)
    return readCommand(argv[2], argc > 3 ? std::atoi(argv[3]) : 0);
  if (argc == 7 && std::strcmp(argv[1], "write") == 0)
    return writeCommand(argv[2], argv[3], argv[4], argv[5], argv[6]);
  std::fprintf(stderr, "usage: qzpeer read FILE [INDEX] | write IN OUT FORMAT COMPRESSION MODE\n");
  return 2;
}
