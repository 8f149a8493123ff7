// The sub-file module: a window on another open binary file, starting at the parent's position
// at open time.
#include <new>

#include "qzbinfile.h"

namespace {
// Forwards every request to a parent file that is already open, shifting absolute positions by the
// place where the parent stood at open time. The two share one file position, so reading here
// moves the parent and the reverse. The parent must outlive this object, which neither owns nor
// closes it.
class qzBinSubFile : public qzBinFileBase {
  qzBinFileBase* parent = nullptr;
  int64_t startOffset = 0;

  void attach(const void* source, int m) {
    const auto* handle = static_cast<const qzBinFile*>(source);
    parent = handle ? handle->module : nullptr;
    mode = m;
    // Without a parent only HasError is usable, and it answers 1.
    if (!parent) return;
    // The parent's byte order is copied once, so later changes to it are not seen here.
    byteOrder = parent->byteOrder;
    swap = parent->swap;
    startOffset = parent->Tell();
  }

 public:
  void Open(const void* source) override { attach(source, 0); }
  void New(const void* source) override { attach(source, 1); }
  void Close() override {}
  int ReadBuf(void* buffer, int count) override { return parent->ReadBuf(buffer, count); }
  int WriteBuf(const void* buffer, int count) override { return parent->WriteBuf(buffer, count); }
  int64_t FileSize() override { return parent->FileSize(); }
  int HasError() override { return parent ? parent->HasError() : 1; }
  // With startOffset 100, SeekTo(20) puts the parent at 120, and Tell then gives 20.
  int64_t SeekTo(int64_t position) override { return parent->SeekTo(position + startOffset); }
  int64_t SeekOffset(int64_t offset) override { return parent->SeekOffset(offset); }
  int64_t SeekFrom(int64_t offset) override { return parent->SeekFrom(offset); }
  int64_t Tell() override { return parent->Tell() - startOffset; }
  int EndOfFile() override { return parent->EndOfFile(); }
};
}  // namespace

qzBinFileBase* qzBinSubFileCreate() { return new (std::nothrow) qzBinSubFile; }
