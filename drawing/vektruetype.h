// The glyph cache of the software TrueType text, shared with the image-RGB driver's text slot.
#pragma once

#include "vekdrv.h"

struct vekTrueTypeGlyph {
  int row_offset;  // row of the text image on which the bitmap's first row lands
  int bearing_x;
  int advance;
  int width;  // bitmap columns, a multiple of 4
  int rows;
  unsigned char* bitmap;  // width x rows bytes 0 or 1, first row the lowest
  int capacity;
  int has_bitmap;
};

struct vekTrueTypeFont {
  vekTrueTypeGlyph glyphs[256];
  int not_loaded;  // 1 until a font has been rendered
  int line_height;
  int max_width;
  int descent;  // negative
  int ascent;
};

// Finds the file (as named, under VEKDIR, in the user's fonts folder) and renders the 256
// glyphs at the size in points: 1 on success, 0 when no file was found, -1 on an engine error.
int vekTrueTypeOpen(vekTrueTypeFont* font, const char* file, int points, double xres, double yres);
