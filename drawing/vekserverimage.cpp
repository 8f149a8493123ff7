// Server-image driver: a canvas drawing into an existing server image of a GDI-based canvas,
// through the GDI base driver on the image's memory DC. The image stays the caller's.
#include <cstdlib>

#include "vekwinint.h"

namespace {

void create(vekPrivateCanvas* c, const void* data) {
  const auto* image = static_cast<const vekImage*>(data);
  if (!image || !image->driver_image) return;
  auto* img = static_cast<vekwinImage*>(image->driver_image);
  c->width = img->width;
  c->height = img->height;
  c->width_mm = img->width_mm;
  c->height_mm = img->height_mm;
  c->bpp = img->bpp;
  c->xres = img->xres;
  c->yres = img->yres;
  vekwinCanvas* w = vekwinCreateCanvas(c, nullptr, img->dc, VEKWIN_MEMORY);
  if (!w) return;
  const POINT corners[4] = {{0, 0}, {img->width - 1, 0}, {img->width - 1, img->height - 1}, {0, img->height - 1}};
  for (int i = 0; i < 4; i++) w->clip_poly[i] = corners[i];
}

void kill(void* record) {
  auto* w = static_cast<vekwinCanvas*>(record);
  vekwinKillCanvas(w);
  free(w);
}

void initTable(vekPrivateCanvas* c) {
  vekwinInitTable(c);
  c->slots.kill = kill;
}

vekContext context = {VEK_CAPS_GDI, create, initTable, nullptr, nullptr};
vekContext* contextPointer = &context;

}  // namespace

vekContextHandle vekContextServerImage(void) {
  return vekDriverContext(&contextPointer, VEK_ALT_SERVER_IMAGE);
}
