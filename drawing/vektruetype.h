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
  int not_loaded;  // 1 until a font has been opened
  int line_height;
  int max_width;
  int descent;  // negative
  int ascent;
  // A font opened but not rendered yet: its file and size (in FreeType's units).
  char* pending_path;
  long pending_points;
  unsigned pending_dx, pending_dy;
};

// Finds the file (as named, under VEKDIR, in the user's fonts folder) and checks that FreeType
// takes it at the size in points: 1 on success, 0 when no file was found, -1 on an engine
// error. The 256 glyphs are rendered when first needed (vekTrueTypeReady), so that canvases
// that never draw text never pay for them.
int vekTrueTypeOpen(vekTrueTypeFont* font, const char* file, int points, double xres, double yres);
// Renders the glyphs of a font opened since the last rendering; nothing otherwise.
void vekTrueTypeReady(vekTrueTypeFont* font);
