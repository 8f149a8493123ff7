// Helpers of the imaging tests: image files held in memory through the memory module.
#ifndef QZ_TEST_SUPPORT_H
#define QZ_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qzbinfile.h"
#include "qzcounter.h"
#include "qzfile.h"

using Bytes = std::vector<unsigned char>;

// Runs every test of a fixture with the memory module current, and restores the system module.
class MemoryFiles : public ::testing::Test {
 protected:
  // The current module is global state that decides how an open call reads its name argument.
  // MemoryOpen and the write helpers do not select it themselves, so they belong in tests of this
  // fixture. TearDown also runs after a fatal assertion in the test body.
  void SetUp() override { qzBinFileSetCurrentModule(QZ_BIN_MEMORY); }
  void TearDown() override { qzBinFileSetCurrentModule(QZ_BIN_SYSTEM); }
};

// Keeps the bytes, their descriptor and the open file together, since the descriptor points into
// the bytes and must outlive the file. After a failed open, file is null and error tells why.
struct MemoryOpen {
  Bytes bytes;
  qzBinMemoryDescriptor descriptor{};
  qzFile* file = nullptr;
  int error = 0;
  MemoryOpen(Bytes b, const char* format = nullptr) : bytes(std::move(b)) {
    // Holds a raw pointer into the vector, so bytes must not be resized while the file is open.
    descriptor = {bytes.data(), static_cast<int>(bytes.size()), 0.0f};
    const char* source = reinterpret_cast<const char*>(&descriptor);
    file = format ? qzFileOpenFormat(source, format, &error) : qzFileOpen(source, &error);
  }
  ~MemoryOpen() {
    if (file) qzFileClose(file);
  }
  // A copy would close the same file twice and keep a descriptor pointing at the other object's
  // bytes.
  MemoryOpen(const MemoryOpen&) = delete;
};

// Writes images into memory; `prepare` sets compression, palette and attributes on the handle.
inline Bytes writeMemory(const char* format, const std::function<int(qzFile*)>& body, int* error = nullptr) {
  // Starts without a buffer; the memory module allocates one and reports it here, and this
  // function has to free it.
  qzBinMemoryDescriptor out{nullptr, 16, 1.0f};
  int code = 0;
  qzFile* file = qzFileNew(reinterpret_cast<const char*>(&out), format, &code);
  if (file) {
    code = body(file);
    // Closed before out is examined, so that the buffer and size are final.
    qzFileClose(file);
  }
  // Carries the error of qzFileNew if there is no file, otherwise the result of body.
  if (error) *error = code;
  Bytes bytes;
  if (out.buffer) {
    auto* p = static_cast<unsigned char*>(out.buffer);
    bytes.assign(p, p + out.size);
    std::free(out.buffer);
  }
  return bytes;
}

inline Bytes writeOne(const char* format, const char* compression, int w, int h, int mode,
                      int type, const void* pixels, const qzColor* palette = nullptr,
                      int count = 0, int* error = nullptr,
                      const std::function<void(qzFile*)>& extra = nullptr) {
  return writeMemory(
      format,
      [&](qzFile* f) {
        // Compression, palette and extra settings go in before the image info, which fixes how the
        // image is written.
        if (compression) qzFileSetCompression(f, compression);
        if (palette) qzFileSetPalette(f, palette, count);
        if (extra) extra(f);
        int code = qzFileWriteImageInfo(f, w, h, mode, type);
        return code ? code : qzFileWriteImageData(f, const_cast<void*>(pixels));
      },
      error);
}

// Reads image `index` with the given conversion and flags into a new buffer.
inline Bytes readImage(qzFile* file, int index, int convert, int flags, int* error = nullptr,
                       int* width = nullptr, int* height = nullptr, int* mode = nullptr) {
  int w = 0, h = 0, m = 0, t = 0;
  int code = qzFileReadImageInfo(file, index, &w, &h, &m, &t);
  Bytes data;
  if (code == 0) {
    int um = convert ? qzColorModeToBitmap(m) : m;
    int ut = convert ? QZ_BYTE : t;
    // Flags of -1 keep the layout chosen so far; other values replace it but leave the colour
    // space. The buffer is sized from this result, so it must agree with what the read delivers: a
    // 10x10 RGB image of 16-bit samples takes 600 bytes as stored and 300 converted.
    if (flags != -1) um = qzColorSpace(um) | flags;
    data.resize(static_cast<size_t>(qzImageDataSize(w, h, um, ut)));
    code = qzFileReadImageData(file, data.data(), convert, flags);
  }
  if (error) *error = code;
  if (width) *width = w;
  if (height) *height = h;
  if (mode) *mode = m;
  return data;
}

inline std::string hexOf(const Bytes& b, size_t from, size_t n) {
  std::string s;
  char t[4];
  // Stops at the end of the data, so a range that runs over gives a shorter string. Bytes 0A and
  // FF yield "0A FF " with a trailing space.
  for (size_t i = from; i < from + n && i < b.size(); ++i) {
    std::snprintf(t, sizeof t, "%02X ", b[i]);
    s += t;
  }
  return s;
}

#endif
