// The binary-file layer: byte-level files over exchangeable modules (system file, runtime
// stream, growable memory block, window on another open file), with byte-order handling.
#ifndef QZBINFILE_H
#define QZBINFILE_H

#include <cstdint>

#include "qz.h"

class qzBinFileBase {
 public:
  int mode = 0;       // 0 opened for reading, 1 created for writing
  int byteOrder = 0;  // order of the file's data
  int swap = 0;       // 1 when that order differs from the processor's
  virtual ~qzBinFileBase() = default;

  int SetByteOrder(int order);
  int Read(void* buffer, int count, int size);
  int Write(void* buffer, int count, int size);

  virtual int ReadBuf(void* buffer, int count) = 0;
  virtual int WriteBuf(const void* buffer, int count) = 0;
  virtual void Open(const void* source) = 0;
  virtual void New(const void* source) = 0;
  virtual void Close() = 0;
  virtual int64_t FileSize() = 0;
  virtual int HasError() = 0;
  virtual int64_t SeekTo(int64_t position) = 0;
  virtual int64_t SeekOffset(int64_t offset) = 0;
  virtual int64_t SeekFrom(int64_t offset) = 0;
  virtual int64_t Tell() = 0;
  virtual int EndOfFile() = 0;
};

struct qzBinFile {
  qzBinFileBase* module;
};

// The caller's block for the memory module; updated when the block grows.
struct qzBinMemoryDescriptor {
  void* buffer;
  int size;
  float reallocFactor;  // 0: the block never grows
};

typedef qzBinFileBase* (*qzBinFileModuleFactory)();

// Indices of the built-in modules.
enum { QZ_BIN_SYSTEM = 0, QZ_BIN_STREAM = 1, QZ_BIN_MEMORY = 2, QZ_BIN_SUBFILE = 3 };

int qzBinCPUByteOrder();
void qzBinSwapBytes(void* buffer, int count, int size);
void qzBinSwapBytes2(void* buffer, int count);
void qzBinSwapBytes4(void* buffer, int count);
void qzBinSwapBytes8(void* buffer, int count);

int qzBinFileSetCurrentModule(int index);
int qzBinFileCurrentModule();
int qzBinFileRegisterModule(qzBinFileModuleFactory factory);
// Whether the current module takes file names (the system and stream modules); the others take
// a descriptor or a handle, which must never be read as a text.
int qzBinFileSourceIsName();

qzBinFile* qzBinFileOpen(const void* source);
qzBinFile* qzBinFileNew(const void* source);
void qzBinFileClose(qzBinFile* file);
int qzBinFileByteOrder(qzBinFile* file, int order);
int qzBinFileError(qzBinFile* file);
int64_t qzBinFileSize(qzBinFile* file);
int qzBinFileRead(qzBinFile* file, void* buffer, int count, int size);
int qzBinFileWrite(qzBinFile* file, void* buffer, int count, int size);
int64_t qzBinFileSeekTo(qzBinFile* file, int64_t position);
int64_t qzBinFileSeekOffset(qzBinFile* file, int64_t offset);
int64_t qzBinFileSeekFrom(qzBinFile* file, int64_t offset);
int64_t qzBinFileTell(qzBinFile* file);
int qzBinFileEndOfFile(qzBinFile* file);
// How many writes, since the program started, moved fewer bytes than asked: a library writing
// through a binary file may drop such a failure (a directory written at close, say).
int qzBinFileWriteFailures();
int qzBinFilePrintf(qzBinFile* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Field helpers for the formats: each answers true only when the whole field was moved.
bool qzBinReadU8(qzBinFile* file, uint8_t& value);
bool qzBinReadU16(qzBinFile* file, uint16_t& value);
bool qzBinReadU32(qzBinFile* file, uint32_t& value);
bool qzBinReadBytes(qzBinFile* file, void* buffer, int count);
bool qzBinWriteU8(qzBinFile* file, unsigned value);
bool qzBinWriteU16(qzBinFile* file, unsigned value);
bool qzBinWriteU32(qzBinFile* file, uint32_t value);
bool qzBinWriteBytes(qzBinFile* file, const void* buffer, int count);
bool qzBinSkip(qzBinFile* file, int64_t count);

// Reads a binary file ahead in blocks for decoders that take one byte at a time; the bytes read
// ahead and not taken are given back to the file (its position moved back) on Release and when
// the reader goes away.
class qzBinReader {
  qzBinFile* file;
  int at = 0, count = 0;
  unsigned char buffer[16384];
  bool fill();

 public:
  explicit qzBinReader(qzBinFile* f) : file(f) {}
  ~qzBinReader() { Release(); }
  qzBinReader(const qzBinReader&) = delete;
  qzBinReader& operator=(const qzBinReader&) = delete;
  bool Get(uint8_t& value) {
    if (at == count && !fill()) return false;
    value = buffer[at++];
    return true;
  }
  bool Read(void* out, int n);
  bool Skip(int64_t n);
  // The bytes held and not yet taken, refilled when none are left (0 at the end or on an error),
  // for a decoder that walks them itself and then takes what it used.
  int Held(const unsigned char*& bytes) {
    if (at == count && !fill()) return 0;
    bytes = buffer + at;
    return count - at;
  }
  void Take(int n) { at += n; }
  void Release();
};

#endif
