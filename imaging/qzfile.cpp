// Image-file handles: opening by probing, creating by format name, describing, reading and
// writing images through the format's operations, with the gray and binary fix-ups.
#include "qzfile.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "qzcounter.h"

namespace {
// Wraps a format object as a file handle and steers reading and writing through its virtual
// operations. An open or new call gets the object from the format registry, then startHandle adds
// the attribute table and the counter. Reading goes through qzFileReadImageInfo, which describes
// an image and settles its colour mode and palette, and then qzFileReadImageData, which works from
// that description. Writing takes compression and palette first, then qzFileWriteImageInfo, then
// qzFileWriteImageData. The handle and the format share one object, so the cast is valid only for
// handles made here.
qzFileFormatBase* formatOf(qzFile* file) { return static_cast<qzFileFormatBase*>(file); }

const char* counterLabel(const char* name) { return qzBinFileSourceIsName() ? name : "memory"; }

bool isBlack(qzColor c) { return c == 0; }
bool isWhite(qzColor c) { return c == 0xFFFFFF; }

void setBinaryPalette(qzFile* file) {
  file->paletteCount = 2;
  file->palette[0] = qzColorEncode(0, 0, 0);
  file->palette[1] = qzColorEncode(255, 255, 255);
}

void setGrayRamp(qzFile* file) {
  for (int i = 0; i < 256; ++i) file->palette[i] = qzColorEncode(i, i, i);
  file->paletteCount = 256;
}

// Sets up the handle part of a file the format opened (isNew 0) or made (1). When this fails the
// format's Close still sees which of the two it is taking down.
bool startHandle(qzFile* file, int buckets, const char* name, int isNew) {
  // The format's Open or New has already run at this point. The reset is harmless to its results
  // because qzFileInit leaves imageCount and compression alone.
  qzFileInit(file);
  file->isNew = isNew;
  file->attributes = new (std::nothrow) qzAttribTable(buckets);
  if (!file->attributes || !file->attributes->Valid()) return false;
  // Begun last, so a failed start has no counter slot to give back.
  file->counter = qzCounterBegin(counterLabel(name));
  return true;
}

void describeGrayLevels(qzFile* file);
void describeInvertedBinary(qzFile* file);

void dropFormat(qzFileFormatBase* format) {
  // Close is a virtual call and needs the object whole, so it comes before the table and the
  // object are deleted.
  format->Close();
  delete format->attributes;
  format->attributes = nullptr;
  delete format;
}
}  // namespace

// Puts the handle fields into the state of a file with no image described: currentImage -1, no
// counter, no buffers, gray ramp palette. It overwrites the pointers without freeing them, so it
// must not run on a handle that already owns a line buffer or attributes.
void qzFileInit(qzFile* file) {
  file->isNew = 0;
  file->attributes = nullptr;
  file->lineBuffer = nullptr;
  file->lineSize = file->extraSize = file->allocatedSize = 0;
  file->counter = -1;
  file->convertBits = file->switchType = file->reversedSamples = 0;
  file->width = file->height = 0;
  file->currentImage = -1;
  file->userColorMode = file->userDataType = 0;
  file->fileColorMode = file->fileDataType = 0;
  file->formatColorMode = 0;
  file->binaryInverted = file->grayRemap = 0;
  setGrayRamp(file);
}

qzFile* qzFileOpen(const char* name, int* error) {
  int code = QZ_ERR_NONE;
  qzFileFormatBase* format = qzFormatOpenFile(name, &code);
  if (format && !startHandle(format, 599, name, 0)) {
    dropFormat(format);
    format = nullptr;
    code = QZ_ERR_MEM;
  }
  if (error) *error = code;
  return format;
}

qzFile* qzFileOpenFormat(const char* name, const char* formatName, int* error) {
  // This code stays when no format object can be made for the name.
  int code = QZ_ERR_FORMAT;
  qzFileFormatBase* format = qzFormatCreate(formatName);
  if (format) {
    code = format->Open(name);
    // After a failed Open the object is deleted without Close, so a format has to release what it
    // opened before it returns an error.
    if (code != QZ_ERR_NONE) {
      delete format;
      format = nullptr;
    } else if (!startHandle(format, 599, name, 0)) {
      dropFormat(format);
      format = nullptr;
      code = QZ_ERR_MEM;
    }
  }
  if (error) *error = code;
  return format;
}

qzFile* qzFileNew(const char* name, const char* formatName, int* error) {
  int code = QZ_ERR_NONE;
  qzFileFormatBase* format = qzFormatNewFile(name, formatName, &code);
  if (format) {
    if (!startHandle(format, 101, name, 1)) {
      dropFormat(format);
      format = nullptr;
      code = QZ_ERR_MEM;
    } else {
      format->imageCount = 0;
      format->compression[0] = '\0';
    }
  }
  if (error) *error = code;
  return format;
}

void qzFileClose(qzFile* file) {
  if (!file) return;
  qzFileFormatBase* format = formatOf(file);
  // An id of -1, from a Begin without a callback, is ignored by qzCounterEnd.
  qzCounterEnd(file->counter);
  // The line buffer and the attributes are still there while the format closes; they are freed
  // only afterwards.
  format->Close();
  std::free(file->lineBuffer);
  file->lineBuffer = nullptr;
  delete file->attributes;
  file->attributes = nullptr;
  delete format;
}

void* qzFileHandle(qzFile* file) { return formatOf(file)->Handle(); }

void qzFileGetInfo(qzFile* file, char* format, char* compression, int* imageCount) {
  if (format) {
    // strncpy writes no terminator when the name fills all 12 characters, hence the explicit one.
    // Both text buffers of the caller must hold 13 bytes.
    std::strncpy(format, formatOf(file)->formatName, 12);
    format[12] = '\0';
  }
  if (compression) std::memcpy(compression, file->compression, sizeof file->compression);
  if (imageCount) *imageCount = file->imageCount;
}

int qzFilePaletteIsGray(const qzFile* file) {
  // An empty palette passes as gray, since no entry speaks against it.
  for (int i = 0; i < file->paletteCount; ++i) {
    unsigned char r, g, b;
    qzColorDecode(&r, &g, &b, file->palette[i]);
    if (r != g || g != b) return 0;
  }
  return 1;
}

// [black, white], or a one-entry palette of black (its second entry unset): plain binary (1);
// [white, black] or one white entry: binary with the levels swapped (2); anything else 0.
int qzFilePaletteIsBinary(const qzFile* file) {
  int n = file->paletteCount;
  if (n < 1 || n > 2) return 0;
  qzColor first = file->palette[0];
  if (n == 1) return isBlack(first) ? 1 : isWhite(first) ? 2 : 0;
  qzColor second = file->palette[1];
  if (isBlack(first) && isWhite(second)) return 1;
  if (isWhite(first) && isBlack(second)) return 2;
  return 0;
}

int qzFileReadImageInfo(qzFile* file, int index, int* width, int* height, int* colorMode,
                        int* dataType) {
  if (index < 0 || index >= file->imageCount) return QZ_ERR_DATA;
  // The description is kept per image: asking again for the current index returns the stored
  // values without touching the file.
  if (index != file->currentImage) {
    // The format's ReadImageInfo sets these only where they apply, so values from the image before
    // must be gone first.
    file->convertBits = file->switchType = file->reversedSamples = 0;
    file->binaryInverted = file->grayRemap = 0;
    // Until the new description has passed its checks no image counts as current. After a failure
    // qzFileReadImageData therefore refuses to read, and the next call here starts afresh.
    file->currentImage = -1;
    int code = formatOf(file)->ReadImageInfo(index);
    if (code == QZ_ERR_NONE && !qzColorModeCheckDataType(file->fileColorMode, file->fileDataType))
      code = QZ_ERR_DATA;
    if (code == QZ_ERR_NONE)
      code = qzImageCheckSize(file->width, file->height, file->fileColorMode, file->fileDataType);
    if (code != QZ_ERR_NONE) return code;
    // Later loops run over paletteCount entries of arrays of 256, so the format's count is brought
    // into range before it is used.
    if (file->paletteCount < 0) file->paletteCount = 0;
    if (file->paletteCount > 256) file->paletteCount = 256;
    file->formatColorMode = file->fileColorMode;
    // The low byte is taken as the colour space; the bits above it are flags that must survive a
    // change of space.
    int space = qzColorSpace(file->fileColorMode), flags = file->fileColorMode & ~0xFF;
    if (space == QZ_BINARY) setBinaryPalette(file);
    if (space == QZ_MAP) {
      if (qzFilePaletteIsGray(file)) space = QZ_GRAY;
      // Tested after gray and stronger than it, because black and white are gray too. For [white,
      // black] the gray test sets QZ_GRAY, then the result 2 turns the image into QZ_BINARY with
      // binaryInverted set.
      if (int binary = qzFilePaletteIsBinary(file)) {
        space = QZ_BINARY;
        file->binaryInverted = binary == 2;
        // The transparent index is moved first, then the palette is replaced by the plain [black,
        // white].
        if (file->binaryInverted) describeInvertedBinary(file);
        setBinaryPalette(file);
      } else if (space == QZ_GRAY) {
        describeGrayLevels(file);
      }
      file->fileColorMode = space | flags;
    }
    file->currentImage = index;
  }
  if (width) *width = file->width;
  if (height) *height = file->height;
  if (colorMode) *colorMode = file->fileColorMode;
  if (dataType) *dataType = file->fileDataType;
  return QZ_ERR_NONE;
}

void qzFileGetPalette(qzFile* file, qzColor* palette, int* count) {
  int n = file->paletteCount < 0 ? 0 : file->paletteCount > 256 ? 256 : file->paletteCount;
  if (palette && n > 0) std::memcpy(palette, file->palette, n * sizeof(qzColor));
  if (count) *count = n;
}

namespace {
// Indices at or beyond the palette count become level 0; the palette becomes the full ramp, and
// a transparent index follows its pixels to their level.
void describeGrayLevels(qzFile* file) {
  unsigned char* level = file->grayLevel;
  std::memset(level, 0, 256);
  // A palette of fewer than 256 entries needs the remap even if each entry equals its index, since
  // indices past its end must become 0.
  bool changed = file->paletteCount < 256;
  for (int i = 0; i < file->paletteCount; ++i) {
    // Red alone gives the level, because the caller has found red, green and blue equal. The
    // palette {0, 128, 255} gives level[1] = 128 and level[2] = 255, so a transparent index of 2
    // becomes 255.
    qzColorDecode(&level[i], nullptr, nullptr, file->palette[i]);
    if (level[i] != i) changed = true;
  }
  file->grayRemap = changed;
  if (changed)
    if (const auto* t = static_cast<const unsigned char*>(
            file->attributes->GetTyped("TransparencyIndex", QZ_BYTE, 1))) {
      unsigned char moved = level[*t];
      file->attributes->Set("TransparencyIndex", QZ_BYTE, 1, &moved);
    }
  // Only now, after the levels have been taken from the old entries.
  setGrayRamp(file);
}

void describeInvertedBinary(qzFile* file) {
  if (const auto* t = static_cast<const unsigned char*>(
          file->attributes->GetTyped("TransparencyIndex", QZ_BYTE, 1))) {
    // The two levels change places, so the transparent index does too: 0 becomes 1, and anything
    // else becomes 0.
    unsigned char moved = *t ? 0 : 1;
    file->attributes->Set("TransparencyIndex", QZ_BYTE, 1, &moved);
  }
}
}  // namespace

void qzFileFixGrayData(qzFile* file, unsigned char* data) {
  if (!file->grayRemap) return;
  // Counted in 64 bits, since width times height may not fit an int. The data must hold one byte
  // per pixel.
  const int64_t count = int64_t(file->width) * file->height;
  for (int64_t k = 0; k < count; ++k) data[k] = file->grayLevel[data[k]];
}

void qzFileFixBinaryData(qzFile* file, unsigned char* data) {
  int64_t count = int64_t(file->width) * file->height;
  // Nonzero pixels become set, zero pixels the opposite. In a plain image 255 becomes 1 and 0
  // stays 0; in an inverted one 1 becomes 0 and 0 becomes 1.
  unsigned char set = file->binaryInverted ? 0 : 1;
  for (int64_t k = 0; k < count; ++k) data[k] = data[k] ? set : static_cast<unsigned char>(1 - set);
}

int qzFileReadImageData(qzFile* file, void* data, int convertToBitmap, int colorModeFlags) {
  // currentImage is set only by a successful qzFileReadImageInfo, which must therefore come first.
  if (file->currentImage < 0 || !data) return QZ_ERR_DATA;
  file->userColorMode = file->fileColorMode;
  file->userDataType = file->fileDataType;
  if (convertToBitmap) {
    file->userDataType = QZ_BYTE;
    file->userColorMode = qzColorModeToBitmap(file->fileColorMode);
  }
  // A value of -1 keeps the flags chosen so far. Any other value replaces them by its alpha,
  // packed and top-down bits, while the colour space stays.
  if (colorModeFlags != -1)
    file->userColorMode =
        qzColorSpace(file->userColorMode) | (colorModeFlags & (QZ_ALPHA | QZ_PACKED | QZ_TOPDOWN));
  if (!qzColorModeCheckDataType(file->userColorMode, file->userDataType) ||
      !qzFileCheckConversion(file))
    return QZ_ERR_DATA;
  int code = qzFileLineBufferInit(file);
  if (code != QZ_ERR_NONE) return code;
  code = formatOf(file)->ReadImageData(data);
  int space = qzColorSpace(file->fileColorMode);
  // The fix-ups walk width times height bytes, which fits only byte samples without an alpha
  // plane. A byte file gives byte data here, since userDataType is either the file's type or
  // QZ_BYTE.
  bool oneByte = file->fileDataType == QZ_BYTE && !(file->userColorMode & QZ_ALPHA);
  if (space == QZ_GRAY && oneByte) qzFileFixGrayData(file, static_cast<unsigned char*>(data));
  if (space == QZ_BINARY && oneByte) qzFileFixBinaryData(file, static_cast<unsigned char*>(data));
  // The format's result is returned after the fix-ups, so an image whose reading stopped early
  // goes through them as well.
  return code;
}

// Names longer than the 12 characters of the field are kept as a name no format knows.
void qzFileSetCompression(qzFile* file, const char* name) {
  if (!name) {
    file->compression[0] = '\0';
  } else if (std::strlen(name) > 12) {
    std::strcpy(file->compression, "?");
  } else {
    std::strcpy(file->compression, name);
  }
}

void qzFileSetPalette(qzFile* file, const qzColor* palette, int count) {
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  // memmove, because the caller may pass the handle's own palette. With a null palette only the
  // count changes.
  if (palette && count) std::memmove(file->palette, palette, count * sizeof(qzColor));
  file->paletteCount = count;
}

int qzFileWriteImageInfo(qzFile* file, int width, int height, int colorMode, int dataType) {
  if (!qzColorModeCheckDataType(colorMode, dataType)) return QZ_ERR_DATA;
  if (int code = qzImageCheckSize(width, height, colorMode, dataType)) return code;
  qzFileFormatBase* format = formatOf(file);
  // All checks come before the first assignment, so a refused image leaves the handle's fields as
  // they were.
  int code = format->CanWrite(file->compression, colorMode, dataType);
  if (code != QZ_ERR_NONE) return code;
  file->width = width;
  file->height = height;
  file->userColorMode = colorMode;
  file->userDataType = dataType;
  // Cleared before WriteImageInfo, in which the format sets what its layout needs.
  file->convertBits = file->switchType = file->reversedSamples = 0;
  // Gray levels are written with the gray ramp, whatever palette the handle holds.
  if (qzColorSpace(colorMode) == QZ_BINARY) setBinaryPalette(file);
  if (qzColorSpace(colorMode) == QZ_GRAY) setGrayRamp(file);
  return format->WriteImageInfo();
}

int qzFileWriteImageData(qzFile* file, void* data) {
  // A width of 0 means that no image has been described yet.
  if (!data || file->width <= 0 || !qzFileCheckConversion(file)) return QZ_ERR_DATA;
  int code = qzFileLineBufferInit(file);
  if (code != QZ_ERR_NONE) return code;
  return formatOf(file)->WriteImageData(data);
}

void qzFileSetAttribute(qzFile* file, const char* name, int dataType, int count, const void* data) {
  if (!name) return;
  // Null data removes the attribute.
  if (!data)
    file->attributes->UnSet(name);
  else
    file->attributes->Set(name, dataType, count, data);
}

const void* qzFileGetAttribute(qzFile* file, const char* name, int* dataType, int* count) {
  return file->attributes->Get(name, dataType, count);
}

const void* qzFileGetAttributeTyped(qzFile* file, const char* name, int dataType, int minCount,
                                    int* count) {
  return file->attributes->GetTyped(name, dataType, minCount, count);
}

namespace {
int listName(void* user, int index, const char* name, int, int, const void*) {
  // Stores the pointer it is handed, not a copy of the text.
  static_cast<const char**>(user)[index] = name;
  return 1;
}
}  // namespace

void qzFileGetAttributeList(qzFile* file, const char** names, int* count) {
  // The names array needs room for this many pointers, so a caller can ask for the count with null
  // names first.
  if (count) *count = file->attributes->Count();
  if (names) file->attributes->ForEach(names, listName);
}
