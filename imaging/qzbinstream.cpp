// The stream module: the runtime library's buffered streams.
#include <cstdio>
#include <new>

#include "qzbinfile.h"

namespace {
// Wraps one std::FILE behind the binary file interface. Open and New both go through open, which
// also resets the byte order to that of the CPU and records the mode, 0 for reading and 1 for
// writing. A failed fopen shows only through HasError, so callers test that before they read,
// write or seek.
class qzBinStreamFile : public qzBinFileBase {
  std::FILE* stream = nullptr;

  void open(const void* source, const char* how, int m) {
    stream = std::fopen(static_cast<const char*>(source), how);
    SetByteOrder(qzBinCPUByteOrder());
    mode = m;
  }

 public:
  void Open(const void* source) override { open(source, "rb", 0); }
  void New(const void* source) override { open(source, "wb", 1); }
  void Close() override {
    // Clearing the pointer makes a second Close harmless and lets HasError report a closed file.
    if (stream) std::fclose(stream);
    stream = nullptr;
  }
  int ReadBuf(void* buffer, int count) override {
    return count > 0 ? static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), stream))
                     : 0;
  }
  int WriteBuf(const void* buffer, int count) override {
    return count > 0 ? static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), stream))
                     : 0;
  }
  int64_t FileSize() override {
    // The size is found by seeking to the end, so the old position is saved and restored around
    // it.
    long at = std::ftell(stream);
    std::fseek(stream, 0, SEEK_END);
    long size = std::ftell(stream);
    std::fseek(stream, at, SEEK_SET);
    return size;
  }
  int HasError() override { return !stream || std::ferror(stream); }
  int64_t SeekTo(int64_t position) override { return std::fseek(stream, position, SEEK_SET); }
  int64_t SeekOffset(int64_t offset) override { return std::fseek(stream, offset, SEEK_CUR); }
  int64_t SeekFrom(int64_t offset) override { return std::fseek(stream, offset, SEEK_END); }
  int64_t Tell() override { return std::ftell(stream); }
  // feof turns true only after a read has tried to pass the end, not on reaching it.
  int EndOfFile() override { return std::feof(stream); }
};
}  // namespace

qzBinFileBase* qzBinStreamFileCreate() { return new (std::nothrow) qzBinStreamFile; }
