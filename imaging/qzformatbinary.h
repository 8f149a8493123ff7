// The common part of the native formats: a format class reading and writing one qzBinFile, and
// the checks their CanWrite operations share.
#ifndef QZFORMATBINARY_H
#define QZFORMATBINARY_H

#include <initializer_list>
#include <new>

#include "qzbinfile.h"
#include "qzcounter.h"
#include "qzfile.h"

class qzFileFormatBinary : public qzFileFormatBase {
 public:
  qzBinFile* bin = nullptr;

  using qzFileFormatBase::qzFileFormatBase;
  void Close() override {
    qzBinFileClose(bin);
    bin = nullptr;
  }
  void* Handle() override { return bin; }

 protected:
  // Opens for reading in the byte order; QZ_ERR_OPEN when the file cannot be opened.
  int OpenBinary(const char* name, int order);
  int NewBinary(const char* name, int order);
  // Closes the file and answers the code (for failures of Open after the file was opened).
  int Fail(int code);
  // One progress step; false when the callback asked to stop.
  bool Step() { return qzCounterInc(counter) != 0; }
  // The file's attribute table (null before the handle made one).
  const void* Attr(const char* name, int type, int minCount, int* count = nullptr);
  void SetAttr(const char* name, int type, int count, const void* data);
  void SetText(const char* name, const char* text, int length);
  // The "ResolutionUnit", "XResolution" and "YResolution" attributes, when all three are there:
  // the two resolutions, and whether they are per inch (else per centimetre).
  bool Resolution(float& x, float& y, bool& perInch);
  // The colour-space part of a save: byte data in the user's colour space, RGB packed (with
  // alpha when `alpha` and the user's mode has it), binary stored as 1-bit samples when
  // `binaryAsBits`, else as 8-bit levels (convertBits to match). Answers the bits per pixel:
  // 1, 8, 24 or 32.
  int SaveColorSpace(bool binaryAsBits, bool alpha);
};

// Whether the compression name is null, empty or one of the names.
bool qzCompressionIs(const char* compression, std::initializer_list<const char*> names);
// The colour spaces CMYK, Y'CbCr, CIE L*a*b*, L*u*v* and XYZ that no native format writes.
bool qzIsDeviceIndependentSpace(int mode);
// The usual CanWrite: byte data of RGB, map, gray or binary, and one of the names.
int qzCanWriteBasic(const char* compression, int mode, int type,
                    std::initializer_list<const char*> names);

#endif
