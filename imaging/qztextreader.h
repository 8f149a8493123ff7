// Buffered reading of the text formats (PNM, LED, KRN) over a qzBinFile: one byte at a time for
// the parsers, whole blocks from the file, and decimal numbers of bounded length.
#ifndef QZTEXTREADER_H
#define QZTEXTREADER_H

#include <cstdint>

#include "qzbinfile.h"

class qzTextReader {
  qzBinFile* file = nullptr;
  unsigned char buffer[4096];
  int at = 0, count = 0;
  bool failed = false;

 public:
  void Attach(qzBinFile* f) { file = f, at = count = 0, failed = false; }
  // The next byte, or -1 at the end of the file or on a read error.
  int Get();
  // Puts the byte just read back.
  void Unget() {
    if (at > 0) --at;
  }
  // The file position of the next byte.
  int64_t Tell() const;
  void SeekTo(int64_t position);
  // Reads whole bytes (after the buffered ones); true when all were read.
  bool Read(void* out, int n);
  // Skips characters until one of `chars` or a digit starts a number, then collects at most 64
  // number characters and consumes the character after them. False on a read error, a longer
  // number or one out of range of the type.
  bool ReadInt(int64_t& value, bool allowSign, int64_t low, int64_t high);
  bool ReadFloat(double& value);
};

#endif
