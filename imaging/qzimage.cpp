// Image records: one block of planes, a palette for one-component images and an attribute table;
// loaded from files bottom line first and planar, as they are saved.
#include "qzimage.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Builds and manages planar images held in one contiguous buffer, and fills them from files.
// qzImageInit makes the record and qzImageCreate adds a palette and a zeroed buffer;
// qzImageSetParams derives the sizes, after which setPlanes has to place the plane pointers again
// if the buffer or the shape changed. Loading reads the file's info, makes or checks an image,
// reads the samples, then lets finishLoad copy the attributes and perhaps relabel a map image as
// gray and a gray one as binary. Saving hands the palette and attributes to the file first, then
// the info, then the samples.
void grayRamp(qzColor* palette) {
  for (int i = 0; i < 256; ++i) palette[i] = qzColorEncode(i, i, i);
}

// Plane k starts k * planeSize bytes into the buffer, so planeSize and depth must be set first.
// For a 4 x 2 byte image of depth 3 the planes begin at 0, 8 and 16. A null buffer makes the
// pointers null.
void setPlanes(qzImage* image, unsigned char* buffer) {
  image->planes[0] = buffer;
  for (int k = 1; k < image->depth; ++k)
    image->planes[k] = buffer ? buffer + k * image->planeSize : nullptr;
}

// Callback for ForEach; the user pointer is the table that receives the entries, so the same
// function serves image to image, file to image and image to file.
int copyAttribute(void* user, int, const char* name, int type, int count, const void* data) {
  static_cast<qzAttribTable*>(user)->Set(name, type, count, data);
  return 1;
}

bool isBlack(qzColor c) { return c == 0; }
bool isWhite(qzColor c) { return c == 0xFFFFFF; }
}  // namespace

// Neither checks limits nor touches the samples, so callers run qzImageCheckSize first. Line and
// plane sizes are those of one component: 640 x 480 bytes with depth 3 give lineSize 640,
// planeSize 307200 and size 921600.
void qzImageSetParams(qzImage* image, int width, int height, int colorSpace, int dataType) {
  image->width = width;
  image->height = height;
  image->colorSpace = colorSpace;
  image->dataType = dataType;
  const int depth = qzColorModeDepth(colorSpace);
  image->lineSize = width * qzDataTypeSize(dataType);
  image->planeSize = int64_t(image->lineSize) * height;
  image->size = image->planeSize * depth;
  image->pixelCount = int64_t(width) * height;
  // The pointer array is replaced only when the depth changes or there is none yet. The buffer
  // pointer moves across, and the other entries stay null until setPlanes runs. If calloc fails,
  // the old array and depth remain; on a new image that leaves planes null, which qzImageInit
  // tests.
  if (depth != image->depth || !image->planes) {
    unsigned char* first = image->planes ? image->planes[0] : nullptr;
    auto** planes = static_cast<unsigned char**>(std::calloc(static_cast<size_t>(depth), sizeof(void*)));
    if (planes) {
      std::free(image->planes);
      image->planes = planes;
      image->planes[0] = first;
      image->depth = depth;
    }
  }
}

// Answers null for a colour space and data type that do not go together, for a size that
// qzImageCheckSize refuses, or when memory runs out. A null buffer is allowed and leaves the plane
// pointers null.
qzImage* qzImageInit(int width, int height, int colorSpace, int dataType, void* buffer,
                     qzColor* palette, int paletteCount) {
  if (!qzColorModeCheckDataType(colorSpace, dataType) ||
      qzImageCheckSize(width, height, colorSpace, dataType))
    return nullptr;
  auto* image = static_cast<qzImage*>(std::calloc(1, sizeof(qzImage)));
  if (!image) return nullptr;
  qzImageSetParams(image, width, height, colorSpace, dataType);
  image->attributes = new (std::nothrow) qzAttribTable(599);
  // Nothing of the caller's is attached yet, so a failure here frees only what this function made.
  if (!image->planes || !image->attributes || !image->attributes->Valid()) {
    delete image->attributes;
    std::free(image->planes);
    std::free(image);
    return nullptr;
  }
  if (buffer) setPlanes(image, static_cast<unsigned char*>(buffer));
  // A palette passed for an image with more than one plane is not kept and stays with the caller.
  if (image->depth == 1) {
    image->palette = palette;
    image->paletteCount = paletteCount;
  } else {
    image->palette = nullptr;
    image->paletteCount = 0;
  }
  return image;
}

qzImage* qzImageCreate(int width, int height, int colorSpace, int dataType) {
  qzImage* image = qzImageInit(width, height, colorSpace, dataType, nullptr, nullptr, 0);
  if (!image) return nullptr;
  if (image->depth == 1) {
    // Even a binary image, whose count is 2, gets 256 entries, because qzImageCopyAttributes
    // copies 256 whatever the count.
    image->palette = static_cast<qzColor*>(std::malloc(256 * sizeof(qzColor)));
    if (!image->palette) {
      qzImageDestroy(image);
      return nullptr;
    }
    grayRamp(image->palette);
    image->paletteCount = 256;
    if (qzColorSpace(colorSpace) == QZ_BINARY) {
      image->palette[1] = qzColorEncode(255, 255, 255);
      image->paletteCount = 2;
    }
  }
  auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(image->size), 1));
  if (!buffer) {
    // qzImageDestroy copes with the half-built image: planes[0] is still null, and free accepts
    // null.
    qzImageDestroy(image);
    return nullptr;
  }
  setPlanes(image, buffer);
  const int space = qzColorSpace(colorSpace);
  // Zero is not neutral for the chroma planes of these spaces; the midpoint is, 128 for bytes and
  // 32768 for 16 bits. Planes 1 and 2 adjoin, so one pass of two plane sizes fills both.
  if ((space == QZ_YCBCR || space == QZ_LAB || space == QZ_LUV) && image->depth >= 3) {
    if (dataType == QZ_BYTE) {
      std::memset(image->planes[1], 128, static_cast<size_t>(2 * image->planeSize));
    } else if (dataType == QZ_USHORT) {
      auto* p = reinterpret_cast<uint16_t*>(image->planes[1]);
      for (int64_t k = 0; k < 2 * image->pixelCount; ++k) p[k] = 32768;
    }
  }
  return image;
}

// Changes the size, keeps the colour space and data type, and zeroes the samples. A size that
// qzImageCheckSize refuses leaves the image as it was.
void qzImageReshape(qzImage* image, int width, int height) {
  if (qzImageCheckSize(width, height, image->colorSpace, image->dataType)) return;
  const int64_t size = int64_t(width) * height * image->depth * qzDataTypeSize(image->dataType);
  unsigned char* buffer = image->planes[0];
  // A smaller shape reuses the block; only a larger one reallocates.
  if (size > image->size) {
    void* grown = std::realloc(buffer, static_cast<size_t>(size));
    if (!grown) return;
    buffer = static_cast<unsigned char*>(grown);
  }
  // Taken before qzImageSetParams overwrites the old size, so that the memset covers the larger of
  // the two shapes.
  const int64_t capacity = size > image->size ? size : image->size;
  qzImageSetParams(image, width, height, image->colorSpace, image->dataType);
  std::memset(buffer, 0, static_cast<size_t>(capacity));
  setPlanes(image, buffer);
}

// Frees only planes[0], since the other plane pointers lie inside the same block. Null is
// accepted.
void qzImageDestroy(qzImage* image) {
  if (!image) return;
  delete image->attributes;
  if (image->planes) std::free(image->planes[0]);
  std::free(image->palette);
  std::free(image->planes);
  std::free(image);
}

void qzImageClear(qzImage* image) {
  if (image->planes[0]) std::memset(image->planes[0], 0, static_cast<size_t>(image->size));
}

int qzImageIsBitmap(const qzImage* image) {
  return qzColorModeIsBitmap(image->colorSpace, image->dataType);
}

// Copies raw bytes with no conversion or shape test. The smaller size is the limit, and
// destination bytes beyond it keep their values.
void qzImageCopyData(const qzImage* source, qzImage* destination) {
  if (source == destination) return;
  const int64_t n = source->size < destination->size ? source->size : destination->size;
  std::memcpy(destination->planes[0], source->planes[0], static_cast<size_t>(n));
}

void qzImageCopy(const qzImage* source, qzImage* destination) {
  if (source == destination) return;
  qzImageCopyData(source, destination);
  qzImageCopyAttributes(source, destination);
}

void qzImageCopyAttributes(const qzImage* source, qzImage* destination) {
  if (source == destination) return;
  if (source->palette && destination->palette && source->colorSpace == destination->colorSpace) {
    std::memcpy(destination->palette, source->palette, 256 * sizeof(qzColor));
    destination->paletteCount = source->paletteCount;
  }
  source->attributes->ForEach(destination->attributes, copyAttribute);
}

// The copy gets the shape, palette and attributes, but its samples are the initial ones of
// qzImageCreate, not the source's.
qzImage* qzImageClone(const qzImage* image) {
  qzImage* copy = qzImageCreate(image->width, image->height, image->colorSpace, image->dataType);
  if (copy) qzImageCopyAttributes(image, copy);
  return copy;
}

qzImage* qzImageDuplicate(const qzImage* image) {
  qzImage* copy = qzImageClone(image);
  if (copy) qzImageCopyData(image, copy);
  return copy;
}

void qzImageSetAttribute(qzImage* image, const char* name, int dataType, int count,
                         const void* data) {
  if (!name) return;
  // Null data removes the attribute.
  if (!data) {
    image->attributes->UnSet(name);
    return;
  }
  // With a count of -1, byte data is taken as a string and its terminator is stored too: "abc"
  // gives a count of 4.
  if (dataType == QZ_BYTE && count == -1)
    count = static_cast<int>(std::strlen(static_cast<const char*>(data))) + 1;
  image->attributes->Set(name, dataType, count, data);
}

const void* qzImageGetAttribute(qzImage* image, const char* name, int* dataType, int* count) {
  return image->attributes->Get(name, dataType, count);
}

namespace {
int listName(void* user, int index, const char* name, int, int, const void*) {
  static_cast<const char**>(user)[index] = name;
  return 1;
}
}  // namespace

// Pass null names first to learn the count, then an array with room for that many pointers. The
// entries are the pointers the table hands to the callback, not copies.
void qzImageGetAttributeList(qzImage* image, const char** names, int* count) {
  if (count) *count = image->attributes->Count();
  if (names) image->attributes->ForEach(names, listName);
}

// Takes over a malloc'ed palette and frees the previous one. It needs 256 entries even when the
// count is smaller, as qzImageCopyAttributes reads that many. An image without a palette ignores
// the call, and the caller keeps the new one.
void qzImageSetPalette(qzImage* image, qzColor* palette, int count) {
  if (!image->palette) return;
  std::free(image->palette);
  image->palette = palette;
  image->paletteCount = count < 0 ? 0 : count > 256 ? 256 : count;
}

int qzImageMatchSize(const qzImage* a, const qzImage* b) {
  return a->width == b->width && a->height == b->height;
}
int qzImageMatchColor(const qzImage* a, const qzImage* b) {
  return a->colorSpace == b->colorSpace && a->dataType == b->dataType;
}
// Also requires equal width and height, as qzImageMatchColorSpace does; qzImageMatchColor ignores
// the size.
int qzImageMatchDataType(const qzImage* a, const qzImage* b) {
  return a->dataType == b->dataType && qzImageMatchSize(a, b);
}
int qzImageMatchColorSpace(const qzImage* a, const qzImage* b) {
  return a->colorSpace == b->colorSpace && qzImageMatchSize(a, b);
}
int qzImageMatch(const qzImage* a, const qzImage* b) {
  return qzImageMatchSize(a, b) && qzImageMatchColor(a, b);
}

// Relabels only: the mask swaps the colour space in the low byte and keeps the flag bits above it.
// The samples are untouched, so qzImageMakeBinary has to follow when they can be other than 0 and
// 1.
void qzImageSetBinary(qzImage* image) {
  if (!image->palette) return;
  image->colorSpace = QZ_BINARY | (image->colorSpace & ~0xFF);
  image->palette[0] = qzColorEncode(0, 0, 0);
  image->palette[1] = qzColorEncode(255, 255, 255);
  image->paletteCount = 2;
}

// Handles one byte per pixel in the first plane, so it suits byte images of depth 1; 255 becomes
// 1.
void qzImageMakeBinary(qzImage* image) {
  unsigned char* p = image->planes[0];
  for (int64_t k = 0; k < image->pixelCount; ++k)
    if (p[k]) p[k] = 1;
}

// A [black, white] map, or a gray byte image of only 0, 1 and 255.
int qzImageIsBinary(const qzImage* image) {
  // The map case judges the palette alone, not the indices. In the gray case an image of only
  // zeros counts as binary too.
  const int space = qzColorSpace(image->colorSpace);
  if (space == QZ_MAP && image->palette && image->paletteCount == 2)
    return isBlack(image->palette[0]) && isWhite(image->palette[1]);
  if (space == QZ_GRAY && image->dataType == QZ_BYTE) {
    const unsigned char* p = image->planes[0];
    for (int64_t k = 0; k < image->pixelCount; ++k)
      if (p[k] != 0 && p[k] != 1 && p[k] != 255) return 0;
    return 1;
  }
  return 0;
}

// Indices at or beyond the palette count take level 0.
void qzImageFixMapGray(qzImage* image) {
  if (!image->palette || qzColorSpace(image->colorSpace) != QZ_MAP) return;
  unsigned char level[256] = {};
  // The samples can stay as they are only if each of the 256 entries equals its own position, so a
  // short palette forces the pass.
  bool remap = image->paletteCount < 256;
  for (int i = 0; i < image->paletteCount; ++i) {
    unsigned char r, g, b;
    qzColorDecode(&r, &g, &b, image->palette[i]);
    // The first coloured entry ends the attempt before anything in the image has changed.
    if (r != g || g != b) return;
    level[i] = r;
    if (r != i) remap = true;
  }
  if (remap) {
    unsigned char* p = image->planes[0];
    for (int64_t k = 0; k < image->pixelCount; ++k) p[k] = level[p[k]];
  }
  image->colorSpace = QZ_GRAY | (image->colorSpace & ~0xFF);
  grayRamp(image->palette);
  image->paletteCount = 256;
}

namespace {
// The order matters: the file's palette must replace the ramp before qzImageFixMapGray reads it,
// and the gray step must precede the binary test. A map of black and white goes from indices 0, 1
// to levels 0, 255, passes qzImageIsBinary and ends as binary 0, 1.
void finishLoad(qzFile* file, qzImage* image) {
  file->attributes->ForEach(image->attributes, copyAttribute);
  if (qzColorSpace(image->colorSpace) == QZ_MAP && image->palette) {
    qzFileGetPalette(file, image->palette, &image->paletteCount);
    qzImageFixMapGray(image);
  }
  if (qzImageIsBinary(image)) {
    qzImageSetBinary(image);
    qzImageMakeBinary(image);
  }
}

// Failing to read the info or to create the image gives null, but a failure while reading the
// samples still returns the image with the code in error. Callers need to look at both.
qzImage* load(qzFile* file, int index, int* error, bool bitmap) {
  int w, h, mode, type;
  int code = qzFileReadImageInfo(file, index, &w, &h, &mode, &type);
  qzImage* image = nullptr;
  if (code == QZ_ERR_NONE) {
    const int space = bitmap ? qzColorModeToBitmap(mode) : qzColorSpace(mode);
    image = qzImageCreate(w, h, space, bitmap ? QZ_BYTE : type);
    if (!image) {
      code = QZ_ERR_MEM;
    } else {
      code = qzFileReadImageData(file, image->planes[0], bitmap, 0);
      finishLoad(file, image);
    }
  }
  if (error) *error = code;
  return image;
}

void loadFrame(qzFile* file, int index, qzImage* image, int* error, bool bitmap) {
  int w, h, mode, type;
  int code = qzFileReadImageInfo(file, index, &w, &h, &mode, &type);
  if (code == QZ_ERR_NONE) {
    const int space = bitmap ? qzColorModeToBitmap(mode) : qzColorSpace(mode);
    const int wantType = bitmap ? QZ_BYTE : type;
    // Depth is compared rather than colour space, because finishLoad may have turned this image
    // from map to gray or binary on an earlier frame and it must still accept a map frame. For the
    // same reason the colour space is set afresh before reading.
    if (w != image->width || h != image->height || qzColorModeDepth(space) != image->depth ||
        wantType != image->dataType) {
      code = QZ_ERR_DATA;
    } else {
      image->colorSpace = space;
      code = qzFileReadImageData(file, image->planes[0], bitmap, 0);
      finishLoad(file, image);
    }
  }
  if (error) *error = code;
}

// A failed open reports its own code; otherwise the file is closed whatever load answered.
qzImage* loadNamed(const char* name, int index, int* error, bool bitmap) {
  int code = QZ_ERR_NONE;
  qzFile* file = qzFileOpen(name, &code);
  if (!file) {
    if (error) *error = code;
    return nullptr;
  }
  qzImage* image = load(file, index, error, bitmap);
  qzFileClose(file);
  return image;
}
}  // namespace

qzImage* qzFileLoadImage(qzFile* file, int index, int* error) { return load(file, index, error, false); }
void qzFileLoadImageFrame(qzFile* file, int index, qzImage* image, int* error) {
  loadFrame(file, index, image, error, false);
}
qzImage* qzFileLoadBitmap(qzFile* file, int index, int* error) { return load(file, index, error, true); }
void qzFileLoadBitmapFrame(qzFile* file, int index, qzImage* image, int* error) {
  loadFrame(file, index, image, error, true);
}
qzImage* qzFileImageLoad(const char* name, int index, int* error) {
  return loadNamed(name, index, error, false);
}
qzImage* qzFileImageLoadBitmap(const char* name, int index, int* error) {
  return loadNamed(name, index, error, true);
}

int qzFileSaveImage(qzFile* file, qzImage* image) {
  if (qzColorSpace(image->colorSpace) == QZ_MAP && image->palette)
    qzFileSetPalette(file, image->palette, image->paletteCount);
  image->attributes->ForEach(file->attributes, copyAttribute);
  // The samples are written only when the info was accepted, and the first error is the result.
  int code = qzFileWriteImageInfo(file, image->width, image->height, image->colorSpace,
                                  image->dataType);
  if (code == QZ_ERR_NONE) code = qzFileWriteImageData(file, image->planes[0]);
  return code;
}
