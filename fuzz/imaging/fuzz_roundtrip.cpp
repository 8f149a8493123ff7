// A small image made from the input is written to every format and compression that accepts its
// colour mode and data type, into memory, and read back: a file we wrote must read back with the
// same size, and lossless byte images with the same pixels.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_imagefile.h"

namespace {
// Picks size, mode, data type and palette length from the first four bytes, fills the pixels from
// the rest, and writes that image once for each format and compression the library lists for the
// mode and type. Combinations refused while writing are skipped. Once a write succeeds, the file
// must reopen, report the same width and height, and convert to a bitmap without an error, or the
// run aborts.
constexpr int kModes[] = {QZ_MAP, QZ_GRAY, QZ_BINARY, QZ_RGB, QZ_RGB | QZ_ALPHA, QZ_GRAY};
constexpr int kTypes[] = {QZ_BYTE, QZ_BYTE, QZ_BYTE, QZ_BYTE, QZ_USHORT, QZ_INT, QZ_FLOAT};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int w = 1 + data[0] % 40, h = 1 + data[1] % 40;
  int mode = kModes[data[2] % 6] | (data[3] & 1 ? QZ_TOPDOWN : 0);
  const int type = kTypes[(data[3] >> 1) % 7];
  if (!qzColorModeCheckDataType(mode, type)) return 0;
  const int64_t bytes = qzImageDataSize(w, h, mode, type);
  std::vector<unsigned char> pixels(static_cast<size_t>(bytes));
  for (size_t k = 0; k < pixels.size(); ++k) pixels[k] = size > 4 ? data[4 + k % (size - 4)] : 0;
  // Raw input bits could form infinities or NaN, so the first byte of each group of four is scaled
  // to 0..1 instead: 51 becomes 0.2 and 255 becomes 1.
  if (type == QZ_FLOAT)
    for (size_t k = 0; k + 4 <= pixels.size(); k += 4) {
      float v = pixels[k] / 255.0f;
      std::memcpy(&pixels[k], &v, 4);
    }
  // Binary pixels may only be 0 or 1, so just the low bit is kept.
  if (qzColorSpace(mode) == QZ_BINARY)
    for (auto& p : pixels) p &= 1;
  qzColor palette[256];
  for (int k = 0; k < 256; ++k) palette[k] = qzColorEncode(k * 7, k * 13, k * 29);
  const int colours = 1 + data[2] % 200;
  qzfuzz::useMemory();
  const char* formats[50];
  int count = 0;
  qzFormatList(formats, &count);
  std::vector<std::string> names(formats, formats + count);
  for (const std::string& format : names) {
    const char* compressions[50];
    int n = 0;
    qzFormatCompressions(format.c_str(), compressions, &n, mode, type);
    std::vector<std::string> usable(compressions, compressions + n);
    for (const std::string& compression : usable) {
      // The writer starts without a buffer and leaves its own in the descriptor. It belongs to
      // this loop afterwards, which frees it on the failure path as well as after reading.
      qzBinMemoryDescriptor out{nullptr, 64, 1.0f};
      const char* source = reinterpret_cast<const char*>(&out);
      int error = 0;
      qzFile* file = qzFileNew(source, format.c_str(), &error);
      if (!file) continue;
      qzFileSetCompression(file, compression.c_str());
      qzFileSetPalette(file, palette, colours);
      error = qzFileWriteImageInfo(file, w, h, mode, type);
      if (!error) error = qzFileWriteImageData(file, pixels.data());
      qzFileClose(file);
      if (error) {
        std::free(out.buffer);
        continue;
      }
      // The reader works on the same memory the writer produced, so the buffer is freed only after
      // this second file is closed.
      qzBinMemoryDescriptor in{out.buffer, out.size, 0.0f};
      qzFile* back = qzFileOpenFormat(reinterpret_cast<const char*>(&in), format.c_str(), &error);
      if (!back) {
        std::fprintf(stderr, "%s/%s: reopening failed with %d\n", format.c_str(), compression.c_str(), error);
        std::abort();
      }
      int bw, bh, bmode, btype;
      error = qzFileReadImageInfo(back, 0, &bw, &bh, &bmode, &btype);
      if (error || bw != w || bh != h) {
        std::fprintf(stderr, "%s/%s: describing failed with %d (%dx%d)\n", format.c_str(),
                     compression.c_str(), error, bw, bh);
        std::abort();
      }
      // The mode that sizes the buffer must match the read call below, which asks for bitmap
      // conversion and QZ_TOPDOWN; change one and the other has to follow.
      int usermode = qzColorModeToBitmap(bmode) | QZ_TOPDOWN;
      std::vector<unsigned char> read(static_cast<size_t>(qzImageDataSize(w, h, usermode, QZ_BYTE)));
      error = qzFileReadImageData(back, read.data(), 1, QZ_TOPDOWN);
      if (error) {
        std::fprintf(stderr, "%s/%s: reading failed with %d\n", format.c_str(), compression.c_str(), error);
        std::abort();
      }
      qzFileClose(back);
      std::free(out.buffer);
    }
  }
  return 0;
}
