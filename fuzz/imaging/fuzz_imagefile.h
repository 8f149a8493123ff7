// Shared pieces of the imaging fuzz targets: files held in memory through the memory module, and
// reading every image of a file with layouts chosen by the input.
#ifndef FUZZ_IMAGEFILE_H
#define FUZZ_IMAGEFILE_H

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qzbinfile.h"
#include "qzfile.h"

namespace qzfuzz {

// The fuzzers read at most this many pixels of an image, so that each input stays quick.
constexpr int64_t kMaxPixels = 1 << 20;

inline void useMemory() { qzBinFileSetCurrentModule(QZ_BIN_MEMORY); }

// Reads every image (at most 4) of an open file, twice for the first, with the convert flag and
// the layout flags taken from `choice`.
inline void readAll(qzFile* file, uint8_t choice) {
  int count = 0;
  qzFileGetInfo(file, nullptr, nullptr, &count);
  for (int i = 0; i < count && i < 4; ++i) {
    int w, h, mode, type;
    if (qzFileReadImageInfo(file, i, &w, &h, &mode, &type) != QZ_ERR_NONE) continue;
    if (int64_t(w) * h > kMaxPixels) continue;
    const int convert = choice & 1;
    const int flags = (choice & 2) ? -1 : ((choice >> 2) & 7) << 8;
    int userMode = convert ? qzColorModeToBitmap(mode) : mode;
    const int userType = convert ? QZ_BYTE : type;
    if (flags != -1) userMode = qzColorSpace(userMode) | flags;
    std::vector<unsigned char> buffer(
        static_cast<size_t>(qzImageDataSize(w, h, userMode, userType)) + 1);
    qzFileReadImageData(file, buffer.data(), convert, flags);
    if (i == 0 && (choice & 0x20)) qzFileReadImageData(file, buffer.data(), convert, flags);
    qzColor palette[256];
    int n = 0;
    qzFileGetPalette(file, palette, &n);
    if (n < 0 || n > 256) std::abort();
    const char* names[512];
    int attributes = 0;
    qzFileGetAttributeList(file, nullptr, &attributes);
    if (attributes <= 512) qzFileGetAttributeList(file, names, &attributes);
  }
}

// Opens the bytes with one format (or by probing when format is null) and reads everything.
inline void readBytes(const uint8_t* data, size_t size, const char* format, uint8_t choice) {
  useMemory();
  std::vector<uint8_t> copy(data, data + size);
  qzBinMemoryDescriptor descriptor{copy.data(), static_cast<int>(copy.size()), 0.0f};
  const char* source = reinterpret_cast<const char*>(&descriptor);
  int error = 0;
  qzFile* file = format ? qzFileOpenFormat(source, format, &error) : qzFileOpen(source, &error);
  if (!file) return;
  readAll(file, choice);
  qzFileClose(file);
}

}  // namespace qzfuzz

#endif
