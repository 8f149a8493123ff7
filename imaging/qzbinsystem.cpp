// The system-file module: the Win32 file API, unbuffered, one call per request. The module keeps
// the file pointer it last set or moved, so that asking where it is, or seeking to where it
// already is, makes no call.
#include <win32/kernel.h>

#include <new>

#include "qzbinfile.h"

namespace {
// Reads and writes through a Win32 handle while tracking the file pointer in at and, for a file
// made by New, the size in end. Each transfer advances at by the bytes really moved; a failed call
// sets it to -1, after which Tell asks the system. Most operations reset error first, so HasError
// speaks of the latest one and not of the whole session.
class qzBinSystemFile : public qzBinFileBase {
  HANDLE handle = INVALID_HANDLE_VALUE;
  int error = 1;
  int64_t at = -1;   // the file pointer when known, else -1
  int64_t end = -1;  // the size of a file this module created and alone writes, else -1

  void create(const void* source, DWORD access, DWORD share, DWORD disposition, int m) {
    handle = CreateFileA(static_cast<const char*>(source), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    error = handle == INVALID_HANDLE_VALUE;
    at = error ? -1 : 0;
    // CREATE_ALWAYS empties an existing file and New shares it with nobody, so the size starts at
    // a known 0.
    end = !error && disposition == CREATE_ALWAYS ? 0 : -1;
    SetLastError(0);
    SetByteOrder(qzBinCPUByteOrder());
    mode = m;
  }
  int64_t seek(int64_t distance, DWORD method) {
    error = 0;
    // SetFilePointer gets no high half here, so a distance must fit in 32 signed bits. A refused
    // one makes no call, which leaves at valid.
    if (distance < INT32_MIN || distance > INT32_MAX) {
      error = 1;
      return -1;
    }
    DWORD to = SetFilePointer(handle, static_cast<LONG>(distance), nullptr, method);
    if (to == INVALID_SET_FILE_POINTER) {
      error = 1;
      at = -1;
      return -1;
    }
    return at = to;
  }

 public:
  void Open(const void* source) override {
    create(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  }
  void New(const void* source) override {
    create(source, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 1);
  }
  void Close() override {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    error = 1;
    at = -1;
  }
  int ReadBuf(void* buffer, int count) override {
    error = 0;
    DWORD done = 0;
    if (count > 0 && !ReadFile(handle, buffer, static_cast<DWORD>(count), &done, nullptr)) {
      done = 0;
      at = -1;
    }
    if (at >= 0) at += done;
    // A short read counts as an error, even when it merely met the end of the file.
    if (static_cast<int>(done) < count) error = 1;
    return static_cast<int>(done);
  }
  int WriteBuf(const void* buffer, int count) override {
    error = 0;
    DWORD done = 0;
    if (count > 0 && !WriteFile(handle, buffer, static_cast<DWORD>(count), &done, nullptr)) {
      done = 0;
      at = -1;
    }
    if (at >= 0) at += done;
    // Once the pointer is unknown the size cannot be followed either, and SeekFrom goes back to
    // asking the system.
    if (at < 0) end = -1;
    else if (end >= 0 && at > end) end = at;
    if (static_cast<int>(done) < count) error = 1;
    return static_cast<int>(done);
  }
  int64_t FileSize() override {
    error = 0;
    DWORD size = GetFileSize(handle, nullptr);
    if (size == INVALID_FILE_SIZE) error = 1;
    return size;
  }
  int HasError() override { return error; }
  int64_t SeekTo(int64_t position) override {
    if (position == at && at >= 0) {
      error = 0;
      return at;
    }
    return seek(position, FILE_BEGIN);
  }
  int64_t SeekOffset(int64_t offset) override { return seek(offset, FILE_CURRENT); }
  int64_t SeekFrom(int64_t offset) override {
    // With end and at both 500, SeekFrom(0) becomes SeekTo(500) and makes no call.
    if (end >= 0 && end + offset >= 0) return SeekTo(end + offset);
    return seek(offset, FILE_END);
  }
  int64_t Tell() override {
    if (at >= 0) return at;
    return SetFilePointer(handle, 0, nullptr, FILE_CURRENT);
  }
  int EndOfFile() override {
    // These locals hide the fields of the same names. The pointer goes to the end and back, so the
    // field at stays true.
    DWORD at = SetFilePointer(handle, 0, nullptr, FILE_CURRENT);
    DWORD end = SetFilePointer(handle, 0, nullptr, FILE_END);
    SetFilePointer(handle, static_cast<LONG>(at), nullptr, FILE_BEGIN);
    return at == end;
  }
};
}  // namespace

qzBinFileBase* qzBinSystemFileCreate() { return new (std::nothrow) qzBinSystemFile; }
