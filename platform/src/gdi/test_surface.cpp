// The GDI part of the test surface: reading pixels of windows, bitmaps and DCs, PNG dumps,
// live object counts and the display depth.
#include "dc.h"
#include "paint.h"

#include <win32/testing.h>

#include <png.h>

#include <cstdio>

using namespace gdi;

namespace gdi {
// Gives tests plain copies of what has been drawn, and can write such a copy to a PNG file.
// Bitmaps and DCs are first resolved from their handles, then read through one shared routine that
// converts to COLORREF; a handle that does not resolve gives an empty result.
SIZE window_area_size(DC& dc);  // test_window_pixels.cpp
}

namespace {

// The result keeps the requested size even where it reaches past the surface; those pixels stay 0,
// which is black.
PlatPixels read_surface(const Surface* s, int x0, int y0, int w, int h) {
  PlatPixels out;
  if (!s || w <= 0 || h <= 0) return out;
  out.width = w;
  out.height = h;
  out.px.assign((size_t)w * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (s->contains(x0 + x, y0 + y)) out.px[(size_t)y * w + x] = colorref_of(s->get(x0 + x, y0 + y));
  return out;
}

}  // namespace

PlatPixels plat_test_bitmap_pixels(HBITMAP bitmap) {
  auto b = lookup_as<Bitmap>((HGDIOBJ)bitmap, OBJ_BITMAP);
  if (!b) return {};
  return read_surface(b->surf.get(), 0, 0, b->surf->width, b->surf->height);
}

PlatPixels plat_test_dc_pixels(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc) return {};
  const DC::Target* t = dc->target();
  if (!t) return {};
  int w = t->surface->width - t->ox, h = t->surface->height - t->oy;
  // A window DC may cover just part of its surface, so its own extent sets the size; other DCs are
  // read from their origin to the surface's far edges.
  if (dc->kind == DcKind::Window) {
    SIZE ext = window_area_size(*dc);
    w = ext.cx;
    h = ext.cy;
  }
  return read_surface(t->surface, t->ox, t->oy, w, h);
}

bool plat_test_write_png(const PlatPixels& pixels, const char* path) {
  if (!path || pixels.width <= 0 || pixels.height <= 0) return false;
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  std::vector<png_byte> row((size_t)pixels.width * 3);
  // libpng reports errors by jumping back here, where setjmp then returns non-zero and control
  // falls through to the cleanup with `ok` still false. The row buffer is built before this point
  // so that a jump does not skip its construction or destruction.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)pixels.width, (png_uint_32)pixels.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; y++) {
      for (int x = 0; x < pixels.width; x++) {
        COLORREF c = pixels.at(x, y);
        row[(size_t)x * 3] = GetRValue(c);
        row[(size_t)x * 3 + 1] = GetGValue(c);
        row[(size_t)x * 3 + 2] = GetBValue(c);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose stands first so that the file is closed even after a failure, and an error while
  // flushing counts too.
  ok = (fclose(f) == 0) && ok;
  // A half-written file is not left behind.
  if (!ok) remove(path);
  return ok;
}

int plat_test_gdi_objects(UINT obj_type) { return live_count(obj_type); }

// The depth also decides smoothing: smooth_text refuses grey-scale glyphs at anything but 32.
void plat_test_set_screen_bpp(int bpp) {
  set_screen_bpp(bpp);
  geometry_changed();
}
