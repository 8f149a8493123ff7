// The GDI base driver shared by the toolkit-canvas, double-buffer and server-image drivers:
// its per-canvas record, its server images and the DIB routines of its image slots.
#pragma once

#include <win32/gdi.h>
#include <win32/types.h>
#include <win32/user.h>

#include "vekdrv.h"

// Device kinds: a window's DC or a memory bitmap's; both draw alike.
enum { VEKWIN_WINDOW = 0, VEKWIN_MEMORY = 1 };
enum { VEKWIN_MAX_DASHES = 30 };

struct vekwinCanvas {
  vekPrivateCanvas* canvas;
  HWND window;
  HDC dc;
  COLORREF foreground, background;
  LOGPEN pen_description;
  HPEN pen, null_pen, previous_pen;
  LOGBRUSH brush_description;
  HBRUSH brush, previous_brush;
  HBRUSH background_brush;
  HDC pattern_dc;
  HBITMAP pattern_previous, pattern_bitmap;
  HDC stipple_dc;
  HBITMAP stipple_previous, stipple_bitmap;
  HFONT font, previous_font;
  int escapement;
  int max_width, line_height, ascent, descent;
  POINT* clip_poly;
  int clip_poly_count;
  HRGN clip_region;
  int dash_count;
  DWORD dashes[VEKWIN_MAX_DASHES];
  HPALETTE palette, previous_palette;
  char native_font[256];
  int kind;
  DWORD image_rop;
  unsigned char* dib_buffer;
  size_t dib_buffer_size;
  vekImage* server_image;
  vekCanvas* target;
  HBITMAP image_mask;
  POINT image_points[3];
  int image_points_set;
  char sim_pen_fill_poly[2];
  char sim_pattern_8x8[2];
  char sim_xor_text[2];
};

struct vekwinImage {
  HDC dc;
  HBITMAP bitmap, previous_bitmap;
  int width, height;
  double width_mm, height_mm, xres, yres;
  int bpp;
};

vekwinCanvas* vekwinCreateCanvas(vekPrivateCanvas* canvas, HWND window, HDC dc, int kind);
void vekwinInitTable(vekPrivateCanvas* canvas);
void vekwinKillCanvas(vekwinCanvas* record);
// The platform id GetVersionExA reports (VER_PLATFORM_WIN32_*; NT when it fails), cached.
int vekwinPlatform(void);
// Forgets the cached platform id (tests that change the reported version).
void vekwinResetPlatform(void);
// The GDI current record, shared by the GDI-based drivers.
vekwinCanvas* vekwinCurrent(void);
void vekwinSetCurrent(vekwinCanvas* record);
// Re-applies a record's state to its DC (clip region, colours, modes, pen, brush, font).
void vekwinRestoreDC(vekwinCanvas* record);

// ---- DIB routines ----

struct vekwinDib {
  unsigned char* block;
  BITMAPINFO* info;
  BITMAPINFOHEADER* header;
  RGBQUAD* colors;
  unsigned char* bits;
  int width, height;
  int indexed;  // 1: 8 bits with a 256-entry colour table; 0: 24 bits
};

int vekwinDibLineSize(int width, int bits);
bool vekwinDibCreate(vekwinDib* dib);
bool vekwinDibCreateCached(vekwinDib* dib, unsigned char** buffer, size_t* buffer_size);
void vekwinDibKill(vekwinDib* dib);
void vekwinDibEncodeRgbRect(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                            const unsigned char* b, int x, int y, int image_width);
void vekwinDibEncodeMapRect(vekwinDib* dib, const unsigned char* index, const vekColor* colors,
                            int x, int y, int image_width);
void vekwinDibBlendRgbaRect(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                            const unsigned char* b, const unsigned char* a, int image_width,
                            int x, int y, int w, int h);
void vekwinDibDecodeRgb(const vekwinDib* dib, unsigned char* r, unsigned char* g, unsigned char* b);
// Routines of the same family that no slot uses.
HGLOBAL vekwinDibToGlobal(const vekwinDib* dib);
bool vekwinDibFromPacked(vekwinDib* dib, void* packed);
void vekwinDibEncodeRgb(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b);
void vekwinDibEncodeMap(vekwinDib* dib, const unsigned char* index, const vekColor* colors);
void vekwinDibBlendRgba(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b, const unsigned char* a, int w, int h);
void vekwinDibDecodeMap(const vekwinDib* dib, unsigned char* index, vekColor* colors);
HPALETTE vekwinDibPalette(const vekwinDib* dib);
RGBQUAD vekwinColorToQuad(vekColor color);
