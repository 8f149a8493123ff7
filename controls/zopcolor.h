// Colour support shared by the colour browser and the colour dialog: HLS conversion, the fixed
// uniform palettes with their image mapping, and the renderers of the browser's pictures.
#ifndef ZOPCOLOR_H
#define ZOPCOLOR_H

#include "vek.h"

// HLS: hue in degrees, lightness and saturation 0..1; RGB components 0..1.
void zopColorHlsToRgb(float hue, float lightness, float saturation, float* red, float* green,
                      float* blue);
void zopColorRgbToHls(float red, float green, float blue, float* hue, float* lightness,
                      float* saturation);
// The pure colour of a hue, and the shading of a pure colour by lightness and saturation.
void zopColorHueToRgb(float hue, float* red, float* green, float* blue);
void zopColorShadeHue(float lightness, float saturation, float red, float green, float blue,
                      float* outRed, float* outGreen, float* outBlue);
// A component 0..1 as a byte: times 255, truncated toward zero, clamped; not a number gives 0.
unsigned char zopColorToByte(float c);
// The controls' conversions between a colour in bytes and HLS.
void zopColorBytesToHls(unsigned char red, unsigned char green, unsigned char blue, float* hue,
                        float* lightness, float* saturation);
void zopColorHlsToBytes(float hue, float lightness, float saturation, unsigned char* red,
                        unsigned char* green, unsigned char* blue);

// The face, light and dark colours the renderers draw backgrounds and frames with.
void zopColorSetShades(unsigned char faceRed, unsigned char faceGreen, unsigned char faceBlue,
                       unsigned char lightRed, unsigned char lightGreen, unsigned char lightBlue,
                       unsigned char darkRed, unsigned char darkGreen, unsigned char darkBlue);

// The uniform palettes: 216 colours (6 levels a channel) or 125 (5 levels), each followed by
// room for up to three extra colours. Selecting keeps the extra colours' bytes and count.
void zopColorSelectPalette(int n);
void zopColorGetPalette(vekColor** colors, int* count);  // count: uniform colours + 4
void zopColorSetExtraColors(const vekColor* colors, int n);
void zopColorGetExtraColors(vekColor** colors, int* count);
// Maps an RGB image to indices of the selected palette, dithering each channel; pixels equal to
// an extra colour get its index.
void zopColorRgbToMap(int width, int height, const unsigned char* red, const unsigned char* green,
                      const unsigned char* blue, unsigned char* index);
// Replaces each plane by its dithered level values.
void zopColorDitherRgb(int width, int height, unsigned char* red, unsigned char* green,
                       unsigned char* blue);

// Renderers into caller-supplied planes of width * height bytes, row 0 at the bottom.
void zopColorRenderRing(int width, int height, int ringWidth, unsigned char* red,
                        unsigned char* green, unsigned char* blue);
void zopColorRenderTriangle(int width, int height, float hue, unsigned char* red,
                            unsigned char* green, unsigned char* blue);
void zopColorRenderSatBar(int width, int height, float hue, float lightness, unsigned char* red,
                          unsigned char* green, unsigned char* blue);
void zopColorRenderLumBar(int width, int height, float hue, float saturation, unsigned char* red,
                          unsigned char* green, unsigned char* blue);

#endif
