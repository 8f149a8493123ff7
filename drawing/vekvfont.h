// Stroke fonts of the vector text: glyph records, the built-in font and the font-file reader.
#pragma once

#include <cstdio>
#include <vector>

// One glyph: advance in font units, half advance (stored only), and count strokes of three
// bytes each: the operation 'm' (start a polyline) or 'l' (continue it), then x and y as
// signed bytes relative to the pen on the baseline, y up.
struct vekVectorGlyph {
  int advance;
  int half_advance;
  int count;
  const signed char* strokes;
};

// Height, top, middle and bottom of a stroke font, in font units.
struct vekVectorMetrics {
  int height;
  int top;
  int middle;
  int bottom;
};

// A font read from a file: the glyph table points into the owned stroke lists.
struct vekVectorFontData {
  char name[256];
  vekVectorMetrics metrics;
  vekVectorGlyph glyphs[256];
  std::vector<signed char> strokes[256];
};

// The built-in "Simplex II" font (generated at build time from fonts/simplex2.vfn).
extern const vekVectorGlyph vekSimplexFont[256];
extern const vekVectorMetrics vekSimplexMetrics;

// Reads a vector-font file: an optional name line (the name becomes "Unknown" without one),
// four header integers, then glyph records until four integers can no longer be read.
// Returns NULL when the header is missing or not positive in height, a code lies outside
// 0-255, a stroke cannot be read or has another operation than 'm' or 'l', or memory runs out.
vekVectorFontData* vekVectorFontRead(FILE* file);
