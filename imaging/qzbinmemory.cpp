// The memory module: a block described by the caller's qzBinMemoryDescriptor, growing by its
// reallocate factor when writes pass its end. Bytes between the data and a position sought past
// it read as zeros; closing a created file leaves its length in the descriptor.
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzbinfile.h"

namespace {
class qzBinMemoryFile : public qzBinFileBase {
  int64_t length = 0, capacity = 0;
  unsigned char* start = nullptr;
  int64_t offset = 0;
  int error = 0;
  float factor = 0;
  int64_t step = 0;
  qzBinMemoryDescriptor* descriptor = nullptr;

  // Data length rises to `to`; the gap is zero-filled (it lies inside the capacity).
  void extend(int64_t to) {
    if (to > length) {
      std::memset(start + length, 0, static_cast<size_t>(to - length));
      length = to;
    }
  }

 public:
  void Open(const void* source) override {
    descriptor = static_cast<qzBinMemoryDescriptor*>(const_cast<void*>(source));
    SetByteOrder(qzBinCPUByteOrder());
    mode = 0;
    start = static_cast<unsigned char*>(descriptor->buffer);
    capacity = length = descriptor->size > 0 ? descriptor->size : 0;
    factor = descriptor->reallocFactor;
    offset = 0;
    error = 0;
  }
  void New(const void* source) override {
    descriptor = static_cast<qzBinMemoryDescriptor*>(const_cast<void*>(source));
    SetByteOrder(qzBinCPUByteOrder());
    mode = 1;
    capacity = descriptor->size > 0 ? descriptor->size : 0;
    factor = descriptor->reallocFactor;
    length = 0;
    start = static_cast<unsigned char*>(descriptor->buffer);
    if (!start) {
      start = static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1));
      descriptor->buffer = start;
    }
    offset = 0;
    error = 0;
  }
  // A created file leaves its data length in the descriptor, so that its owner knows the
  // file's size (the capacity may be larger).
  void Close() override {
    if (mode == 1 && descriptor && start) descriptor->size = static_cast<int>(length);
  }
  int ReadBuf(void* buffer, int count) override {
    error = 0;
    if (count <= 0) return 0;
    int64_t n = count;
    if (offset + n > length) {
      error = 1;
      n = length > offset ? length - offset : 0;
    }
    if (n) std::memcpy(buffer, start + offset, static_cast<size_t>(n));
    offset += n;
    return static_cast<int>(n);
  }
  // Growth: the step is worked out once from the first capacity (its size x factor + 0.5, at
  // least 1), so that a 100-byte block of factor 0.5 grows to 150, 200 ...
  bool reserve(int64_t end) {
    if (end <= capacity) return true;
    if (factor == 0) return false;
    if (step == 0) {
      step = static_cast<int64_t>(capacity * double(factor) + 0.5);
      if (step < 1) step = 1;
    }
    int64_t grown = capacity;
    while (grown < end) grown += step;
    void* block = grown <= INT32_MAX ? std::realloc(start, static_cast<size_t>(grown)) : nullptr;
    if (!block) return false;
    start = static_cast<unsigned char*>(block);
    capacity = grown;
    descriptor->buffer = block;
    descriptor->size = static_cast<int>(grown);
    return true;
  }

  int WriteBuf(const void* buffer, int count) override {
    error = 0;
    if (count <= 0) return 0;
    int64_t n = count;
    if (!reserve(offset + n)) {
      error = 1;
      n = capacity > offset ? capacity - offset : 0;
    }
    if (offset > length) extend(offset);
    if (n) std::memcpy(start + offset, buffer, static_cast<size_t>(n));
    offset += n;
    if (offset > length) length = offset;
    return static_cast<int>(n);
  }
  int64_t FileSize() override { return length; }
  int HasError() override { return start ? error : 1; }
  // A created file grows when a seek passes its capacity, as a file on disk would.
  int64_t SeekTo(int64_t position) override {
    error = 0;
    if (mode == 1 && position >= 0 && !reserve(position)) {
      error = 1;
      return -1;
    }
    if (position < 0 || position > capacity) {
      error = 1;
      return -1;
    }
    offset = position;
    if (mode == 1) extend(position);
    return offset;
  }
  int64_t SeekOffset(int64_t d) override {
    error = 0;
    if (mode == 1 && offset + d >= 0 && !reserve(offset + d)) {
      error = 1;
      return -1;
    }
    if (offset + d < 0 || offset + d > capacity) {
      error = 1;
      return -1;
    }
    offset += d;
    if (mode == 1) extend(offset);
    return offset;
  }
  int64_t SeekFrom(int64_t d) override {
    error = 0;
    if (length + d < 0 || length + d > capacity) {
      error = 1;
      return -1;
    }
    offset = length + d;
    if (mode == 1) extend(offset);
    return offset;
  }
  int64_t Tell() override { return offset; }
  int EndOfFile() override { return offset == length; }
};
}  // namespace

qzBinFileBase* qzBinMemoryFileCreate() { return new (std::nothrow) qzBinMemoryFile; }
