// The binary-file handles, the module table, byte swapping and the field helpers.
#include "qzbinfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

qzBinFileBase* qzBinSystemFileCreate();
qzBinFileBase* qzBinStreamFileCreate();
qzBinFileBase* qzBinMemoryFileCreate();
qzBinFileBase* qzBinSubFileCreate();

namespace {
constexpr int kMaxModules = 10;
qzBinFileModuleFactory modules[kMaxModules] = {qzBinSystemFileCreate, qzBinStreamFileCreate,
                                               qzBinMemoryFileCreate, qzBinSubFileCreate};
int moduleCount = 4;
int currentModule = 0;

qzBinFile* wrap(const void* source, bool create) {
  qzBinFileBase* module = modules[currentModule]();
  if (!module) return nullptr;
  if (create)
    module->New(source);
  else
    module->Open(source);
  if (module->HasError()) {
    delete module;
    return nullptr;
  }
  auto* file = new (std::nothrow) qzBinFile{module};
  if (!file) {
    module->Close();
    delete module;
  }
  return file;
}
}  // namespace

int qzBinCPUByteOrder() {
  static int order = -1;
  if (order < 0) {
    uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    order = first == 1 ? QZ_LITTLEENDIAN : QZ_BIGENDIAN;
  }
  return order;
}

void qzBinSwapBytes2(void* buffer, int count) {
  auto* p = static_cast<unsigned char*>(buffer);
  for (int i = 0; i < count; ++i, p += 2) std::swap(p[0], p[1]);
}
void qzBinSwapBytes4(void* buffer, int count) {
  auto* p = static_cast<unsigned char*>(buffer);
  for (int i = 0; i < count; ++i, p += 4) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}
void qzBinSwapBytes8(void* buffer, int count) {
  auto* p = static_cast<unsigned char*>(buffer);
  for (int i = 0; i < count; ++i, p += 8)
    for (int k = 0; k < 4; ++k) std::swap(p[k], p[7 - k]);
}
void qzBinSwapBytes(void* buffer, int count, int size) {
  if (size == 2) qzBinSwapBytes2(buffer, count);
  if (size == 4) qzBinSwapBytes4(buffer, count);
  if (size == 8) qzBinSwapBytes8(buffer, count);
}

int qzBinFileBase::SetByteOrder(int order) {
  int previous = byteOrder;
  byteOrder = order;
  swap = order != qzBinCPUByteOrder();
  return previous;
}

int qzBinFileBase::Read(void* buffer, int count, int size) {
  if (count <= 0 || size <= 0) return 0;
  int64_t bytes = int64_t(count) * size;
  if (bytes > INT32_MAX) return 0;
  int done = ReadBuf(buffer, static_cast<int>(bytes));
  if (size != 1 && swap) qzBinSwapBytes(buffer, count, size);
  return done / size;
}

namespace {
int writeFailures = 0;
int countedWrite(qzBinFileBase* module, const void* buffer, int count) {
  int done = module->WriteBuf(buffer, count);
  if (done < count) ++writeFailures;
  return done;
}
}  // namespace

int qzBinFileWriteFailures() { return writeFailures; }

int qzBinFileBase::Write(void* buffer, int count, int size) {
  if (count <= 0 || size <= 0) return 0;
  int64_t bytes = int64_t(count) * size;
  if (bytes > INT32_MAX) return 0;
  if (size != 1 && swap) qzBinSwapBytes(buffer, count, size);
  return countedWrite(this, buffer, static_cast<int>(bytes)) / size;
}

int qzBinFileSetCurrentModule(int index) {
  if (index < 0 || index >= moduleCount) return -1;
  int previous = currentModule;
  currentModule = index;
  return previous;
}

int qzBinFileCurrentModule() { return currentModule; }

int qzBinFileRegisterModule(qzBinFileModuleFactory factory) {
  if (moduleCount >= kMaxModules || !factory) return -1;
  modules[moduleCount] = factory;
  return moduleCount++;
}

int qzBinFileSourceIsName() {
  return currentModule == QZ_BIN_SYSTEM || currentModule == QZ_BIN_STREAM;
}

qzBinFile* qzBinFileOpen(const void* source) { return wrap(source, false); }
qzBinFile* qzBinFileNew(const void* source) { return wrap(source, true); }

void qzBinFileClose(qzBinFile* file) {
  if (!file) return;
  file->module->Close();
  delete file->module;
  delete file;
}

int qzBinFileByteOrder(qzBinFile* file, int order) { return file->module->SetByteOrder(order); }
int qzBinFileError(qzBinFile* file) { return file->module->HasError(); }
int64_t qzBinFileSize(qzBinFile* file) { return file->module->FileSize(); }
int qzBinFileRead(qzBinFile* file, void* buffer, int count, int size) {
  return file->module->Read(buffer, count, size);
}
int qzBinFileWrite(qzBinFile* file, void* buffer, int count, int size) {
  return file->module->Write(buffer, count, size);
}
int64_t qzBinFileSeekTo(qzBinFile* file, int64_t position) {
  return file->module->SeekTo(position);
}
int64_t qzBinFileSeekOffset(qzBinFile* file, int64_t offset) {
  return file->module->SeekOffset(offset);
}
int64_t qzBinFileSeekFrom(qzBinFile* file, int64_t offset) {
  return file->module->SeekFrom(offset);
}
int64_t qzBinFileTell(qzBinFile* file) { return file->module->Tell(); }
int qzBinFileEndOfFile(qzBinFile* file) { return file->module->EndOfFile(); }

// Texts longer than the 4096-byte buffer are formatted into a heap buffer of their size.
int qzBinFilePrintf(qzBinFile* file, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  if (n < static_cast<int>(sizeof buffer)) return file->module->Write(buffer, n, 1);
  std::vector<char> big(static_cast<size_t>(n) + 1);
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  return file->module->Write(big.data(), n, 1);
}

bool qzBinReadU8(qzBinFile* file, uint8_t& value) { return qzBinFileRead(file, &value, 1, 1) == 1; }
bool qzBinReadU16(qzBinFile* file, uint16_t& value) {
  return qzBinFileRead(file, &value, 1, 2) == 1;
}
bool qzBinReadU32(qzBinFile* file, uint32_t& value) {
  return qzBinFileRead(file, &value, 1, 4) == 1;
}
bool qzBinReadBytes(qzBinFile* file, void* buffer, int count) {
  return count <= 0 || qzBinFileRead(file, buffer, count, 1) == count;
}
bool qzBinWriteU8(qzBinFile* file, unsigned value) {
  uint8_t v = static_cast<uint8_t>(value);
  return qzBinFileWrite(file, &v, 1, 1) == 1;
}
bool qzBinWriteU16(qzBinFile* file, unsigned value) {
  uint16_t v = static_cast<uint16_t>(value);
  return qzBinFileWrite(file, &v, 1, 2) == 1;
}
bool qzBinWriteU32(qzBinFile* file, uint32_t value) {
  return qzBinFileWrite(file, &value, 1, 4) == 1;
}
bool qzBinWriteBytes(qzBinFile* file, const void* buffer, int count) {
  return count <= 0 || countedWrite(file->module, buffer, count) == count;
}
bool qzBinSkip(qzBinFile* file, int64_t count) {
  qzBinFileSeekOffset(file, count);
  return !qzBinFileError(file);
}

bool qzBinReader::fill() {
  at = 0;
  count = file->module->ReadBuf(buffer, sizeof buffer);
  if (count < 0) count = 0;
  return count > 0;
}

bool qzBinReader::Read(void* out, int n) {
  auto* o = static_cast<unsigned char*>(out);
  while (n > 0) {
    if (at == count && !fill()) return false;
    int take = count - at < n ? count - at : n;
    std::memcpy(o, buffer + at, static_cast<size_t>(take));
    at += take, o += take, n -= take;
  }
  return true;
}

bool qzBinReader::Skip(int64_t n) {
  if (n < 0) return false;
  while (n > 0) {
    if (at == count && !fill()) return false;
    int64_t take = count - at < n ? count - at : n;
    at += static_cast<int>(take), n -= take;
  }
  return true;
}

void qzBinReader::Release() {
  if (count > at) qzBinFileSeekOffset(file, -(count - at));
  at = count = 0;
}
