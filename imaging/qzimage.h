// Image records: planar images in memory with a palette and attributes, and loading them from
// and saving them to image files.
#ifndef QZIMAGE_H
#define QZIMAGE_H

#include "qzattrib.h"
#include "qzfile.h"

// Holds one image's shape, samples, palette and attributes, with the calls that make, copy,
// compare, load and save it. A record begins with qzImageInit or qzImageCreate and ends with
// qzImageDestroy, which frees the buffer, palette and attributes. The size fields follow from
// width, height, colour space and data type, so they have to change together, through
// qzImageReshape or qzImageSetParams.
struct qzImage {
  int width, height;
  int colorSpace;
  int dataType;
  int depth;
  int lineSize;
  // Bytes from the start of one plane to the next.
  int64_t planeSize;
  int64_t size;
  // Pixels of one plane, not bytes: with 16-bit samples planeSize is twice this.
  int64_t pixelCount;
  unsigned char** planes;  // depth pointers; the first is the buffer
  qzColor* palette;        // 256 entries, only for depth 1
  // Entries in use, possibly fewer than are allocated; 0 when depth is above 1.
  int paletteCount;
  qzAttribTable* attributes;
};

// Keeps the buffer and palette pointers without copying; qzImageDestroy passes both to free, so
// they have to come from malloc.
qzImage* qzImageInit(int width, int height, int colorSpace, int dataType, void* buffer,
                     qzColor* palette, int paletteCount);
void qzImageSetParams(qzImage* image, int width, int height, int colorSpace, int dataType);
qzImage* qzImageCreate(int width, int height, int colorSpace, int dataType);
// Keeps the previous shape when the buffer cannot grow.
void qzImageReshape(qzImage* image, int width, int height);
void qzImageDestroy(qzImage* image);
void qzImageClear(qzImage* image);
int qzImageIsBitmap(const qzImage* image);
void qzImageCopy(const qzImage* source, qzImage* destination);
void qzImageCopyData(const qzImage* source, qzImage* destination);
qzImage* qzImageDuplicate(const qzImage* image);
qzImage* qzImageClone(const qzImage* image);
void qzImageCopyAttributes(const qzImage* source, qzImage* destination);
void qzImageSetAttribute(qzImage* image, const char* name, int dataType, int count,
                         const void* data);
const void* qzImageGetAttribute(qzImage* image, const char* name, int* dataType, int* count);
void qzImageGetAttributeList(qzImage* image, const char** names, int* count);
void qzImageSetPalette(qzImage* image, qzColor* palette, int count);
int qzImageMatchSize(const qzImage* a, const qzImage* b);
int qzImageMatchColor(const qzImage* a, const qzImage* b);
int qzImageMatchDataType(const qzImage* a, const qzImage* b);
int qzImageMatchColorSpace(const qzImage* a, const qzImage* b);
int qzImageMatch(const qzImage* a, const qzImage* b);
void qzImageSetBinary(qzImage* image);
void qzImageMakeBinary(qzImage* image);
int qzImageIsBinary(const qzImage* image);
void qzImageFixMapGray(qzImage* image);

qzImage* qzFileLoadImage(qzFile* file, int index, int* error);
void qzFileLoadImageFrame(qzFile* file, int index, qzImage* image, int* error);
qzImage* qzFileLoadBitmap(qzFile* file, int index, int* error);
void qzFileLoadBitmapFrame(qzFile* file, int index, qzImage* image, int* error);
qzImage* qzFileImageLoad(const char* name, int index, int* error);
qzImage* qzFileImageLoadBitmap(const char* name, int index, int* error);
int qzFileSaveImage(qzFile* file, qzImage* image);

#endif
