// Image-file handles, the abstract format class every file format derives from, the format
// registry with probing, and the line layer through which formats move their pixels.
#ifndef QZFILE_H
#define QZFILE_H

#include "qz.h"
#include "qzattrib.h"
#include "qzbinfile.h"

struct qzFile {
  int isNew;
  qzAttribTable* attributes;
  unsigned char* lineBuffer;
  int lineSize;
  int extraSize;
  int allocatedSize;
  int counter;
  int convertBits;
  int switchType;
  qzColor palette[256];
  int paletteCount;
  int userColorMode, userDataType;
  int fileColorMode, fileDataType;
  char compression[13];
  int imageCount;
  int currentImage;
  int width, height;
  // The colour mode as the format described it, before the handle's gray and binary fix-ups;
  // only samples the format itself declared gray are scaled from 2 and 4 bits.
  int formatColorMode;
  // A [white, black] palette read as binary: the levels are swapped after reading.
  int binaryInverted;
  // A gray palette other than the ramp, worked out when the image is described: every read
  // replaces the indices by these levels.
  int grayRemap;
  unsigned char grayLevel[256];
  // Packed byte pixels stored with their samples in reverse: 3 for blue, green, red (then alpha),
  // 4 for alpha, blue, green, red. The line layer reorders them while it moves the line.
  int reversedSamples;
};

class qzFileFormatBase : public qzFile {
 public:
  const char* formatName;
  const char* description;
  const char* extensions;
  const char* const* compressionNames;
  int compressionCount;
  int canSequence;

  qzFileFormatBase(const char* name, const char* text, const char* extensionList,
                   const char* const* compressions, int count, int sequence)
      : qzFile{}, formatName(name), description(text), extensions(extensionList),
        compressionNames(compressions), compressionCount(count), canSequence(sequence) {}
  virtual ~qzFileFormatBase() = default;

  qzAttribTable* Attributes() { return attributes; }

  virtual int Open(const char* name) = 0;
  virtual int New(const char* name) = 0;
  virtual void Close() = 0;
  virtual void* Handle() = 0;
  virtual int ReadImageInfo(int index) = 0;
  virtual int ReadImageData(void* data) = 0;
  virtual int WriteImageInfo() = 0;
  virtual int WriteImageData(void* data) = 0;
  virtual int CanWrite(const char* compression, int colorMode, int dataType) = 0;
};

typedef qzFileFormatBase* (*qzFormatFactory)();

// Handles.
void qzFileInit(qzFile* file);
qzFile* qzFileOpen(const char* name, int* error);
qzFile* qzFileNew(const char* name, const char* format, int* error);
// Opens an existing file with the named format only, without probing.
qzFile* qzFileOpenFormat(const char* name, const char* format, int* error);
void qzFileClose(qzFile* file);
void* qzFileHandle(qzFile* file);
void qzFileGetInfo(qzFile* file, char* format, char* compression, int* imageCount);
int qzFileReadImageInfo(qzFile* file, int index, int* width, int* height, int* colorMode,
                        int* dataType);
void qzFileGetPalette(qzFile* file, qzColor* palette, int* count);
int qzFileReadImageData(qzFile* file, void* data, int convertToBitmap, int colorModeFlags);
void qzFileSetCompression(qzFile* file, const char* name);
void qzFileSetPalette(qzFile* file, const qzColor* palette, int count);
int qzFileWriteImageInfo(qzFile* file, int width, int height, int colorMode, int dataType);
int qzFileWriteImageData(qzFile* file, void* data);
void qzFileSetAttribute(qzFile* file, const char* name, int dataType, int count, const void* data);
const void* qzFileGetAttribute(qzFile* file, const char* name, int* dataType, int* count);
// The attribute's data when it has this type and at least minCount values, else null.
const void* qzFileGetAttributeTyped(qzFile* file, const char* name, int dataType, int minCount,
                                    int* count = nullptr);
void qzFileGetAttributeList(qzFile* file, const char** names, int* count);
int qzFilePaletteIsGray(const qzFile* file);
int qzFilePaletteIsBinary(const qzFile* file);
void qzFileFixGrayData(qzFile* file, unsigned char* data);
void qzFileFixBinaryData(qzFile* file, unsigned char* data);

// The format registry.
void qzFormatRegister(qzFormatFactory factory);
void qzFormatRegisterAll();
int qzFormatList(const char** names, int* count);
int qzFormatInfo(const char* format, char* description, char* extensions, int* canSequence);
int qzFormatCompressions(const char* format, const char** names, int* count, int colorMode,
                         int dataType);
int qzFormatCanWriteImage(const char* format, const char* compression, int colorMode,
                          int dataType);
qzFileFormatBase* qzFormatCreate(const char* format);
qzFileFormatBase* qzFormatOpenFile(const char* name, int* error);
qzFileFormatBase* qzFormatNewFile(const char* name, const char* format, int* error);
// The lower-cased extension of a name (a new buffer, freed by the caller), or null.
char* qzFileGetExtension(const char* name);

// The line layer.
int qzFileLineBufferInit(qzFile* file);
void qzFileLineBufferRead(qzFile* file, void* data, int line, int plane);
void qzFileLineBufferWrite(qzFile* file, const void* data, int line, int plane);
int qzFileLineBufferCount(qzFile* file);
void qzFileLineBufferInc(qzFile* file, int* line, int* plane);
int qzFileCheckConversion(qzFile* file);
int qzFileLineSizeAligned(int width, int bitsPerPixel, int alignment);
// Colour conversion of one pixel to RGB in the file's data type (values in and out as the type).
void qzColorConvertToRGB(int space, int dataType, const void* in, void* out);
unsigned char qzSampleToByte(int dataType, const void* sample);

#endif
