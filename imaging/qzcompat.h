// The compatibility interface: formats as small codes, RGB planes and palette images loaded and
// saved in one call, and per-format extras through registered callbacks.
#ifndef QZCOMPAT_H
#define QZCOMPAT_H

#include "qz.h"

// Declares a flat interface in which a format is a small number, with 256 added when the data is
// compressed, so a compressed TIFF is 259. The low byte indexes the table of format names in the
// implementation, so the two must keep the same order. Callbacks are registered through one
// generic function type and then serve both loading and saving.
enum {
  QZ_COMPAT_BMP = 0,
  QZ_COMPAT_PCX = 1,
  QZ_COMPAT_GIF = 2,
  QZ_COMPAT_TIFF = 3,
  QZ_COMPAT_RAS = 4,
  QZ_COMPAT_SGI = 5,
  QZ_COMPAT_JPEG = 6,
  QZ_COMPAT_LED = 7,
  QZ_COMPAT_TGA = 8,
  QZ_COMPAT_COMPRESSED = 256,
};

// Callback ids; the format code they are registered with follows in the comment.
enum {
  QZ_CB_PROGRESS = 0,      // -1
  QZ_CB_RESOLUTION = 1,    // -1
  // The value 0 is reused, so an id means something only together with its format.
  QZ_CB_TRANSPARENCY = 0,  // GIF
  QZ_CB_DESCRIPTION = 0,   // TIFF
};

// Returning 0 lets the work go on; the flag tells reading from writing.
typedef int (*qzProgressCallback)(const char* name, int percent, int flag);
// Loading passes values in; saving passes zeros to be filled in, with unit 2 or 3.
typedef void (*qzResolutionCallback)(const char* name, double* x, double* y, int* unit);
typedef void (*qzTransparencyCallback)(const char* name, unsigned char* index);
// On loading, text is null without a description; on saving it is a zeroed buffer of 52 bytes to
// fill.
typedef void (*qzDescriptionCallback)(const char* name, char* text);
// Cast a callback to this type for registration; it is cast back before it is called.
typedef void (*qzCompatCallback)();

qzColor qzEncodeColor(int red, int green, int blue);
void qzDecodeColor(unsigned char* red, unsigned char* green, unsigned char* blue, qzColor value);
int qzFormatNameToCode(const char* format, const char* compression);
int qzGetFileFormat(const char* name, int* code);
int qzGetImageInfo(const char* name, int* width, int* height, int* kind, int* paletteCount);
int qzIsMapMode(int mode);
int qzRegisterCallback(qzCompatCallback callback, int id, int format);
int qzLoadRGB(const char* name, unsigned char* red, unsigned char* green, unsigned char* blue);
int qzLoadMap(const char* name, unsigned char* map, qzColor* palette);
void qzMapToRGBPlanes(const unsigned char* map, unsigned char* red, unsigned char* green,
                      unsigned char* blue, int64_t count, const qzColor* palette, int paletteCount);
int qzSaveRGB(int width, int height, int code, const unsigned char* red,
              const unsigned char* green, const unsigned char* blue, const char* name);
int qzSaveMap(int width, int height, int code, const unsigned char* map, int paletteCount,
              const qzColor* palette, const char* name);
int qzCompatCounter(int id, const char* user, const char* message, int progress);

#endif
