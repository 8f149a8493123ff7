// Moves lines of byte samples between packed pixels of three or four samples and separate
// planes, in one pass that the compiler vectorises (with a wider vector unit where the processor
// has one, picked once when the program starts).
#ifndef QZLINECOPY_H
#define QZLINECOPY_H

#include <cstdint>

// Packed pixels to planes: sample k of every pixel goes to planes[k]. Pass the planes in another
// order to reorder the samples (blue, green, red into red, green, blue planes).
void qzLineUnpack3(const unsigned char* from, unsigned char* const planes[3], int64_t width);
void qzLineUnpack4(const unsigned char* from, unsigned char* const planes[4], int64_t width);
// Planes to packed pixels: planes[k] gives sample k of every pixel.
void qzLinePack3(const unsigned char* const planes[3], unsigned char* to, int64_t width);
void qzLinePack4(const unsigned char* const planes[4], unsigned char* to, int64_t width);

#endif
