// Colour reduction of RGB planes to a palette image, and the map, RGB and gray converters.
#ifndef QZQUANTIZE_H
#define QZQUANTIZE_H

#include "qz.h"

int qzConvertRGB2Map(int width, int height, const unsigned char* red, const unsigned char* green,
                     const unsigned char* blue, unsigned char* map, int* count, qzColor* palette);
int qzQuantizeRGB2Map(int width, int height, const unsigned char* red, const unsigned char* green,
                      const unsigned char* blue, unsigned char* map, qzColor* palette, int* count);
int qzQuantizeExact(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                    int width, int height, unsigned char* map, unsigned char* paletteRed,
                    unsigned char* paletteGreen, unsigned char* paletteBlue, int maximum);
int qzQuantizeReduce(const unsigned char* red, const unsigned char* green,
                     const unsigned char* blue, int width, int height, unsigned char* map,
                     unsigned char* paletteRed, unsigned char* paletteGreen,
                     unsigned char* paletteBlue, int count);
// The number of colours the last reduction produced.
int qzQuantizeColorCount();

// Indices at or beyond the palette count take black (level 0).
void qzConvertMap2RGB(int width, int height, const unsigned char* map, int count,
                      const qzColor* palette, unsigned char* red, unsigned char* green,
                      unsigned char* blue);
void qzConvertRGB2Gray(int width, int height, const unsigned char* red, const unsigned char* green,
                       const unsigned char* blue, unsigned char* gray, qzColor* palette);
void qzConvertMap2Gray(int width, int height, const unsigned char* map, int count,
                       const qzColor* palette, unsigned char* gray, qzColor* grayPalette);

#endif
