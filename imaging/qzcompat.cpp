// The compatibility interface over the file handles. The resolution unit travels as 2 ("DPI")
// or 3 ("DPC") to the callbacks; absent attributes give 0 values and unit 0.
#include "qzcompat.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzcounter.h"
#include "qzfile.h"

namespace {
// Offers whole-image loading and saving on top of qzFile handles, with registered callbacks
// supplying or receiving the extras. A load opens the file through openDescribed, hands attributes
// to the callbacks by readExtras, then reads pixels and palette; both savers share save. The
// callbacks are plain globals, so they apply to every file and must be registered before the call
// they should affect. Each function closes the handle it opened on all its paths.
constexpr const char* kSaveNames[] = {"BMP", "PCX", "GIF", "TIFF", "RAS", "SGI", "JPEG", "LED", "TGA"};

qzProgressCallback progressCallback = nullptr;
qzResolutionCallback resolutionCallback = nullptr;
qzTransparencyCallback transparencyCallback = nullptr;
qzDescriptionCallback descriptionCallback = nullptr;

void readExtras(qzFile* file, const char* name) {
  if (resolutionCallback) {
    const auto* x = static_cast<const float*>(qzFileGetAttributeTyped(file, "XResolution", QZ_FLOAT, 1));
    const auto* y = static_cast<const float*>(qzFileGetAttributeTyped(file, "YResolution", QZ_FLOAT, 1));
    int count = 0;
    // The stored text may lack a terminator, so count bounds the search for its end.
    const auto* u = static_cast<const char*>(qzFileGetAttributeTyped(file, "ResolutionUnit", QZ_BYTE, 1, &count));
    double rx = x ? *x : 0, ry = y ? *y : 0;
    std::string unitText = u ? std::string(u, static_cast<size_t>(qzStrNLen(u, count))) : "";
    int unit = unitText == "DPI" ? 2 : unitText == "DPC" ? 3 : 0;
    resolutionCallback(name, &rx, &ry, &unit);
  }
  if (descriptionCallback) {
    int count = 0;
    const auto* d = static_cast<const char*>(qzFileGetAttributeTyped(file, "Description", QZ_BYTE, 1, &count));
    std::string text = d ? std::string(d, static_cast<size_t>(qzStrNLen(d, count))) : "";
    // The callback takes a writable text, so it gets a copy, or null when there is no description.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    descriptionCallback(name, d ? buffer.data() : nullptr);
  }
  if (transparencyCallback) {
    const auto* t = static_cast<const unsigned char*>(qzFileGetAttributeTyped(file, "TransparencyIndex", QZ_BYTE, 1));
    unsigned char index = t ? *t : 0;
    transparencyCallback(name, &index);
  }
}

void installProgress(const char* name) {
  // Nothing is installed while no progress callback is registered.
  if (progressCallback) qzCounterSetCallback(name, qzCompatCounter);
}

// The progress adapter is installed before the file is opened, so that its counter reports.
qzFile* openDescribed(const char* name, int* width, int* height, int* mode, int* error) {
  installProgress(name);
  int code = QZ_ERR_NONE;
  qzFile* file = qzFileOpen(name, &code);
  if (file) {
    code = qzFileReadImageInfo(file, 0, width, height, mode, nullptr);
    if (code) {
      qzFileClose(file);
      file = nullptr;
    }
  }
  *error = code;
  return file;
}

int save(int width, int height, int code, const char* name, int mode, const unsigned char* pixels,
         const unsigned char* green, const unsigned char* blue, const qzColor* palette, int count) {
  // The low byte picks the name and must stay within the nine entries. Code 259 is 256 + 3, so
  // TIFF with compression; a negative code is refused.
  if ((code & 0xFF) > 8 || code < 0) return QZ_ERR_FORMAT;
  int error = QZ_ERR_NONE;
  installProgress(name);
  qzFile* file = qzFileNew(name, kSaveNames[code & 0xFF], &error);
  if (!file) return error;
  // Codes below 256 ask for no compression by name; the others pass null instead of naming a
  // method.
  qzFileSetCompression(file, code < 256 ? "NONE" : nullptr);
  if (palette) qzFileSetPalette(file, palette, count);
  if (resolutionCallback) {
    double x = 0, y = 0;
    int unit = 0;
    // On saving the callbacks fill in values that start at zero, the reverse of their part in
    // readExtras.
    resolutionCallback(name, &x, &y, &unit);
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    qzFileSetAttribute(file, "XResolution", QZ_FLOAT, 1, &fx);
    qzFileSetAttribute(file, "YResolution", QZ_FLOAT, 1, &fy);
    // The formats read the unit as a text.
    if (unit == 2 || unit == 3)
      qzFileSetAttribute(file, "ResolutionUnit", QZ_BYTE, 4, unit == 2 ? "DPI" : "DPC");
  }
  if (descriptionCallback) {
    char text[52] = {};
    descriptionCallback(name, text);
    // The text holds at most 51 characters; the terminator is forced here, and is counted in the
    // attribute's length.
    text[51] = '\0';
    qzFileSetAttribute(file, "Description", QZ_BYTE, static_cast<int>(std::strlen(text)) + 1, text);
  }
  if (transparencyCallback) {
    unsigned char index = 0;
    transparencyCallback(name, &index);
    qzFileSetAttribute(file, "TransparencyIndex", QZ_BYTE, 1, &index);
  }
  error = qzFileWriteImageInfo(file, width, height, mode, QZ_BYTE);
  if (error) {
    qzFileClose(file);
    return error;
  }
  const int64_t n = int64_t(width) * height;
  unsigned char* buffer = const_cast<unsigned char*>(pixels);
  unsigned char* own = nullptr;
  // The writer takes the three planes as one block. Planes that already follow each other in
  // memory are passed as they are, others are gathered in a temporary copy.
  if (mode == QZ_RGB && !(green == pixels + n && blue == green + n)) {
    own = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(3 * n)));
    if (!own) {
      qzFileClose(file);
      return QZ_ERR_MEM;
    }
    std::memcpy(own, pixels, static_cast<size_t>(n));
    std::memcpy(own + n, green, static_cast<size_t>(n));
    std::memcpy(own + 2 * n, blue, static_cast<size_t>(n));
    // own stays null when the caller's memory is used, so the free at the end releases only the
    // copy.
    buffer = own;
  }
  error = qzFileWriteImageData(file, buffer);
  qzFileClose(file);
  std::free(own);
  return error;
}
}  // namespace

qzColor qzEncodeColor(int red, int green, int blue) { return qzColorEncode(red, green, blue); }
void qzDecodeColor(unsigned char* red, unsigned char* green, unsigned char* blue, qzColor value) {
  qzColorDecode(red, green, blue, value);
}

int qzFormatNameToCode(const char* format, const char* compression) {
  int code = -1;
  for (int k = 0; k < 9; ++k)
    if (qzStrEqual(format, kSaveNames[k])) code = k;
  // GIF with any compression but NONE gives 2 + 256 = 258. A null compression also counts as
  // compressed, and an unknown format stays -1.
  if (code >= 0 && !qzStrEqual(compression, "NONE")) code += 256;
  return code;
}

int qzGetFileFormat(const char* name, int* code) {
  int error = QZ_ERR_NONE;
  qzFile* file = qzFileOpen(name, &error);
  if (!file) return error;
  char format[13], compression[13];
  qzFileGetInfo(file, format, compression, nullptr);
  qzFileClose(file);
  int c = qzFormatNameToCode(format, compression);
  // The code is stored even when it is -1, together with the error QZ_ERR_FORMAT.
  if (code) *code = c;
  return c == -1 ? QZ_ERR_FORMAT : QZ_ERR_NONE;
}

// Gray and binary count as map modes too, because they load as one plane of indices with a
// palette.
int qzIsMapMode(int mode) {
  int space = qzColorSpace(mode);
  return space == QZ_MAP || space == QZ_GRAY || space == QZ_BINARY;
}

int qzGetImageInfo(const char* name, int* width, int* height, int* kind, int* paletteCount) {
  int mode = 0, error;
  qzFile* file = openDescribed(name, width, height, &mode, &error);
  if (!file) return error;
  if (kind) *kind = qzIsMapMode(mode) ? 1 : 0;
  // For an RGB image paletteCount is left untouched.
  if (qzIsMapMode(mode) && paletteCount) qzFileGetPalette(file, nullptr, paletteCount);
  qzFileClose(file);
  return QZ_ERR_NONE;
}

// Several ids share the value 0, so format and id are matched as a pair. The cast checks nothing:
// the function must really have the signature of its pair. A null callback switches that extra
// off, and an unknown pair returns 0.
int qzRegisterCallback(qzCompatCallback callback, int id, int format) {
  if (format == -1 && id == QZ_CB_PROGRESS) {
    progressCallback = reinterpret_cast<qzProgressCallback>(callback);
  } else if (format == -1 && id == QZ_CB_RESOLUTION) {
    resolutionCallback = reinterpret_cast<qzResolutionCallback>(callback);
  } else if (format == QZ_COMPAT_GIF && id == QZ_CB_TRANSPARENCY) {
    transparencyCallback = reinterpret_cast<qzTransparencyCallback>(callback);
  } else if (format == QZ_COMPAT_TIFF && id == QZ_CB_DESCRIPTION) {
    descriptionCallback = reinterpret_cast<qzDescriptionCallback>(callback);
  } else {
    return 0;
  }
  return 1;
}

void qzMapToRGBPlanes(const unsigned char* map, unsigned char* red, unsigned char* green,
                      unsigned char* blue, int64_t count, const qzColor* palette, int paletteCount) {
  for (int64_t k = 0; k < count; ++k) {
    // An index past the palette gives colour 0 instead of reading beyond its end.
    qzColor c = map[k] < paletteCount ? palette[map[k]] : 0;
    qzColorDecode(red + k, green + k, blue + k, c);
  }
}

int qzLoadRGB(const char* name, unsigned char* red, unsigned char* green, unsigned char* blue) {
  int w = 0, h = 0, mode = 0, error;
  qzFile* file = openDescribed(name, &w, &h, &mode, &error);
  if (!file) return error;
  readExtras(file, name);
  const int64_t n = int64_t(w) * h;
  // Adjacent planes let the image be read straight into the caller's memory, with red as the start
  // of all 3 * n bytes.
  const bool contiguous = green == red + n && blue == green + n;
  unsigned char* buffer = red;
  unsigned char* own = nullptr;
  if (!contiguous) {
    own = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(3 * n)));
    if (!own) {
      qzFileClose(file);
      return QZ_ERR_MEM;
    }
    buffer = own;
  }
  error = qzFileReadImageData(file, buffer, 1, 0);
  if (error == QZ_ERR_NONE) {
    if (qzIsMapMode(mode)) {
      qzColor palette[256];
      int count = 0;
      qzFileGetPalette(file, palette, &count);
      // With adjacent planes the indices lie in red itself, so they are copied before red is
      // overwritten by colours.
      std::vector<unsigned char> map(buffer, buffer + n);
      qzMapToRGBPlanes(map.data(), red, green, blue, n, palette, count);
    } else if (own) {
      std::memcpy(red, own, static_cast<size_t>(n));
      std::memcpy(green, own + n, static_cast<size_t>(n));
      std::memcpy(blue, own + 2 * n, static_cast<size_t>(n));
    }
  }
  std::free(own);
  qzFileClose(file);
  return error;
}

int qzLoadMap(const char* name, unsigned char* map, qzColor* palette) {
  int w = 0, h = 0, mode = 0, error;
  qzFile* file = openDescribed(name, &w, &h, &mode, &error);
  if (!file) return error;
  // A true colour image is refused before any callback for the extras runs.
  if (!qzIsMapMode(mode)) {
    qzFileClose(file);
    return QZ_ERR_DATA;
  }
  readExtras(file, name);
  error = qzFileReadImageData(file, map, 1, 0);
  // The palette is written only after the pixels were read without error.
  if (error == QZ_ERR_NONE) qzFileGetPalette(file, palette, nullptr);
  qzFileClose(file);
  return error;
}

int qzSaveRGB(int width, int height, int code, const unsigned char* red,
              const unsigned char* green, const unsigned char* blue, const char* name) {
  return save(width, height, code, name, QZ_RGB, red, green, blue, nullptr, 0);
}

int qzSaveMap(int width, int height, int code, const unsigned char* map, int paletteCount,
              const qzColor* palette, const char* name) {
  return save(width, height, code, name, QZ_MAP, map, nullptr, nullptr, palette, paletteCount);
}

// The flag is 1 for a reading message ("Reading ..."), 2 for a writing one, 0 otherwise.
int qzCompatCounter(int, const char* user, const char* message, int progress) {
  // The values -1 and 1001 lie outside the progress scale and are answered with 1, without a call.
  if (progress == -1 || progress == 1001 || !progressCallback) return 1;
  int flag = 0;
  if (message && std::strncmp(message, "Reading", 7) == 0) flag = 1;
  if (message && std::strncmp(message, "Writing", 7) == 0) flag = 2;
  // Progress runs in thousandths, so 375 is passed on as 37 percent. The answer is inverted: 0
  // from the callback becomes 1, and anything else becomes 0.
  return progressCallback(user, progress / 10, flag) == 0 ? 1 : 0;
}
