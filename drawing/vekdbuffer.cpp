// Double-buffer driver: a canvas drawing into an offscreen server image of its target canvas's
// size, copied to the target on flush and rebuilt, with every attribute, when the target's size
// changed.
#include <cstdlib>
#include <cstring>

#include "vekint.h"
#include "vekwinint.h"

namespace {

// Makes a server image of the target's size while the target's GDI record is current.
vekImage* targetImage(vekPrivateCanvas* target) {
  vekwinCanvas* saved = vekwinCur;
  target->slots.activate(target->driver_canvas);
  vekImage* image = nullptr;
  void* driverImage = target->slots.createimage(target->width, target->height);
  if (driverImage) {
    image = static_cast<vekImage*>(calloc(1, sizeof(vekImage)));
    if (image) {
      image->width = target->width;
      image->height = target->height;
      image->driver_image = driverImage;
      image->get = target->slots.imageget;
      image->put = target->slots.imageput;
      image->kill = target->slots.imagekill;
    } else {
      target->slots.imagekill(driverImage);
    }
  }
  vekwinCur = saved;
  return image;
}

// Builds the buffer's GDI record on the image; NULL on failure (the image is then the caller's).
vekwinCanvas* buildRecord(vekPrivateCanvas* c, vekImage* image, vekCanvas* target) {
  auto* img = static_cast<vekwinImage*>(image->driver_image);
  vekwinCanvas* w = vekwinCreateCanvas(c, nullptr, img->dc, VEKWIN_MEMORY);
  if (!w) return nullptr;
  w->server_image = image;
  w->target = target;
  c->width = img->width;
  c->height = img->height;
  c->width_mm = img->width_mm;
  c->height_mm = img->height_mm;
  c->bpp = img->bpp;
  c->xres = img->xres;
  c->yres = img->yres;
  const POINT corners[4] = {{0, 0}, {img->width - 1, 0}, {img->width - 1, img->height - 1}, {0, img->height - 1}};
  for (int i = 0; i < 4; i++) w->clip_poly[i] = corners[i];
  return w;
}

void create(vekPrivateCanvas* c, const void* data) {
  auto* target = static_cast<vekCanvas*>(const_cast<void*>(data));
  if (!target || !target->canvas) return;
  vekCanvas* remembered = vekActiveCanvas();
  if (vekActivate(target) == VEK_OK) {
    if (vekImage* image = targetImage(target->canvas)) {
      if (!buildRecord(c, image, target)) vekKillImage(image);
    }
  }
  if (remembered)
    vekActivate(remembered);
  else
    vekActivate(nullptr);
}

// Sends the canvas's attributes, font and clipping to a new record (the current one).
void resend(vekPrivateCanvas* c) {
  vekCanvasSlots& s = c->slots;
  vekResendAttributes(c);
  if (c->clip_mode == VEK_CLIPAREA) {
    int x0 = c->clip_xmin, x1 = c->clip_xmax, y0 = c->clip_ymin, y1 = c->clip_ymax;
    s.cliparea(&x0, &x1, &y0, &y1);
  } else if (c->clip_mode == VEK_CLIPPOLYGON) {
    if (c->clip_poly) s.poly(VEK_CLIP, c->clip_poly, c->clip_poly_count);
    if (c->world_clip_poly && s.wpoly) s.wpoly(VEK_CLIP, c->world_clip_poly, c->world_clip_poly_count);
  }
  if (c->clip_mode != VEK_CLIPOFF) s.clip(c->clip_mode);
}

int update() {
  vekwinCanvas* w = vekwinCur;
  if (!w || !w->target) return 0;
  vekPrivateCanvas* c = w->canvas;
  vekPrivateCanvas* t = w->target->canvas;
  t->slots.activate(t->driver_canvas);
  vekwinCur = w;
  if (t->width == w->server_image->width && t->height == w->server_image->height) return 0;
  // A buffer that cannot be rebuilt keeps its old image and record; the activation fails.
  vekImage* image = targetImage(t);
  if (!image) return -1;
  vekwinCanvas old = *w;
  vekImage* oldImage = w->server_image;
  vekwinCanvas* fresh = buildRecord(c, image, w->target);
  if (!fresh) {
    c->driver_canvas = w;
    vekKillImage(image);
    return -1;
  }
  vekwinKillCanvas(w);
  free(w);
  vekKillImage(oldImage);
  fresh->dash_count = old.dash_count;
  memcpy(fresh->dashes, old.dashes, sizeof fresh->dashes);
  memcpy(fresh->sim_pen_fill_poly, old.sim_pen_fill_poly, 2);
  memcpy(fresh->sim_pattern_8x8, old.sim_pattern_8x8, 2);
  memcpy(fresh->sim_xor_text, old.sim_xor_text, 2);
  vekwinCur = fresh;
  resend(c);
  return 0;
}

int activate(void* record) {
  vekwinCur = static_cast<vekwinCanvas*>(record);
  return update();
}

void flush() {
  vekwinCanvas* w = vekwinCur;
  if (!w || !w->target || !w->server_image) return;
  vekPrivateCanvas* t = w->target->canvas;
  t->slots.activate(t->driver_canvas);
  if (t->coord_mode == 1) {
    t->coord_mode = 0;
    t->slots.coordmode(0);
  }
  int ox = t->origin_flag ? t->origin_x : 0, oy = t->origin_flag ? t->origin_y : 0;
  vekImage* image = w->server_image;
  image->put(image->driver_image, ox, t->height - oy - 1, 0, image->width - 1, 0, image->height - 1);
  vekwinCur = w;
}

void kill(void* record) {
  auto* w = static_cast<vekwinCanvas*>(record);
  if (!w) return;
  vekImage* image = w->server_image;
  vekwinKillCanvas(w);
  free(w);
  if (image) vekKillImage(image);
}

void initTable(vekPrivateCanvas* c) {
  vekwinInitTable(c);
  c->slots.kill = kill;
  c->slots.activate = activate;
  c->slots.update = update;
  c->slots.flush = flush;
}

vekContext context = {VEK_CAPS_DBUFFER, create, initTable, nullptr, nullptr};
vekContext* contextPointer = &context;

}  // namespace

vekContextHandle vekContextDoubleBuffer(void) {
  return vekDriverContext(&contextPointer, VEK_ALT_DOUBLE_BUFFER);
}
