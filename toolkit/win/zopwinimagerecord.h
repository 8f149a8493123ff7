// The native record of an image element, shared by the code that builds it and the code that
// turns it into bitmaps, icons and cursors.
#ifndef ZOPWINIMAGERECORD_H
#define ZOPWINIMAGERECORD_H

#include <win32/gdi.h>

struct Zhandle;

struct zopwinImageRecord {
  BITMAPINFO* info;      // header followed by the colour table (blue, green, red, 0 each)
  RGBQUAD* colours;      // the colour table inside info
  unsigned char* bits;   // rows bottom first, each padded to 4 bytes
  unsigned char* mask;   // 1 bit per pixel, top row first, rows padded to 2 bytes, 1 = transparent
  int width, height;
  int transparent;       // transparent colour index, -1 for none
};

// Builds the record and keeps it as the image's native handle (the image keeps an existing one).
void zopwinCreateImage(Zhandle* image);
// Fills count colour-table entries from the image's attributes "0", "1", ...; returns the
// transparent index (the first entry "BGCOLOR"), or -1.
int zopwinImagePalette(Zhandle* image, RGBQUAD* colours, int count);
void zopwinImageRecordFree(zopwinImageRecord* record);

#endif
