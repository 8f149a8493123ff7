// Canvases: creation, killing and activation over a driver context, the default operation
// table, driver attributes, play and callback registration, and the alternative contexts.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vekint.h"

// Record of the active canvas, null when there is none. It changes together with activeHandle, and
// the attribute functions read it on every call.
vekPrivateCanvas* vekCurrentCanvas = nullptr;

namespace {

vekCanvas* activeHandle = nullptr;
int useAlternative = 0;
// Entries start null, and vekDriverContext treats a null entry as not available.
vekContextHandle alternatives[8] = {};

// Tells the world, vector-text and simulation layers about the active canvas.
void tellLayers(vekPrivateCanvas* c) {
  wdActivate(c);
  vekVectorTextActivate(c);
  vekSimActivate(c);
}

// Does not call the driver's deactivate slot; callers that need it do so first, while the handle
// is still known.
void clearActive() {
  activeHandle = nullptr;
  vekCurrentCanvas = nullptr;
  tellLayers(nullptr);
}

// Default slots: no-ops, identities and empty results.
void nop0() {}
void nopPixel(int, int, vekColor) {}
void nopLine(int, int, int, int) {}
void nopPoly(int, vekPoint*, int) {}
void nopArc(int, int, int, int, double, double) {}
void nopText(int, int, const char*) {}
void nopPutRgb(int, int, const unsigned char*, const unsigned char*, const unsigned char*, int, int,
               int, int, int, int, int, int) {}
void nopPutMap(int, int, const unsigned char*, const vekColor*, int, int, int, int, int, int, int,
               int) {}
void nopScroll(int, int, int, int, int, int) {}
// As a default slot this accepts any value: the setters store what the slot returns, so the
// request itself ends up in the canvas.
int identity(int v) { return v; }
void nopClipArea(int*, int*, int*, int*) {}
void nopStipple(int, int, const unsigned char*) {}
void nopPattern(int, int, const vekColor*) {}
void nopFont(int*, int*, int*) {}
void nopNativeFont(char*) {}
double identityDouble(double v) { return v; }
void nopPalette(int, const vekColor*, int) {}
vekColor identityColor(vekColor v) { return v; }
void* noImage(int, int) { return nullptr; }
void nopImageGet(void*, int, int) {}
void nopImagePut(void*, int, int, int, int, int, int) {}
void nopImageKill(void*) {}
// Any result but -1 counts as success in vekActivate, so a driver without an update slot can be
// activated repeatedly.
int zero0() { return 0; }
void nopMode(int) {}

// Frees what the record holds, but not driver_canvas, which is the driver's own and goes through
// the kill slot first. The two tests allow for a canvas whose making stopped early.
void freeRecord(vekPrivateCanvas* c) {
  free(c->pattern);
  free(c->stipple);
  free(c->vertices);
  free(c->world_vertices);
  free(c->clip_poly);
  free(c->world_clip_poly);
  if (c->vector_text) vekVectorTextKill(c->vector_text);
  if (c->simulation) vekSimKill(c->simulation);
  free(c);
}

// Frees a canvas whose making failed part way: its record (if made) with what it holds.
struct HalfMadeCanvas {
  void operator()(vekCanvas* handle) const {
    if (handle->canvas) freeRecord(handle->canvas);
    free(handle);
  }
};

}  // namespace

const char* vekVersion(void) { return "4.3.3"; }
const char* vekVersionDate(void) { return "2004/08/25"; }
int vekVersionNumber(void) { return 403003; }

vekPrivateCanvas* vekActivePrivateCanvas(void) { return vekCurrentCanvas; }

void vekDefaultSlots(vekCanvasSlots* s) {
  // Slots without a default stay null: activate, deactivate and kill. vekKillCanvas checks kill
  // before calling it, but vekActivate calls the other two directly, so init_table must supply
  // them.
  memset(s, 0, sizeof *s);
  s->flush = nop0;
  s->clear = nop0;
  s->pixel = nopPixel;
  // Marks and rectangles default to the simulation layer's functions instead of doing nothing.
  s->mark = vekSimMark;
  s->line = nopLine;
  s->poly = nopPoly;
  s->rect = vekSimRect;
  s->box = nopLine;
  s->arc = nopArc;
  s->sector = nopArc;
  s->text = nopText;
  s->fontdim = vekDefaultFontDim;
  s->textsize = vekDefaultTextSize;
  s->putimagergb = nopPutRgb;
  s->putimagemap = nopPutMap;
  s->scrollarea = nopScroll;
  s->clip = identity;
  s->cliparea = nopClipArea;
  s->backopacity = identity;
  s->writemode = identity;
  s->marktype = identity;
  s->marksize = identity;
  s->linestyle = identity;
  s->linewidth = identity;
  s->interiorstyle = identity;
  s->hatch = identity;
  s->stipple = nopStipple;
  s->pattern = nopPattern;
  s->font = nopFont;
  s->nativefont = nopNativeFont;
  s->textalignment = identity;
  s->textorientation = identityDouble;
  s->palette = nopPalette;
  s->background = identityColor;
  s->foreground = identityColor;
  s->createimage = noImage;
  s->imageget = nopImageGet;
  s->imageput = nopImagePut;
  s->imagekill = nopImageKill;
  s->update = zero0;
  s->coordmode = nopMode;
}

namespace {
// Sends the stored attributes to the slots; a full send (a rebuilt driver record) also sends the
// stipple, the pattern and the native font.
void sendAttributes(vekPrivateCanvas* c, bool full) {
  vekCanvasSlots& s = c->slots;
  s.background(c->background);
  s.foreground(c->foreground);
  s.backopacity(c->back_opacity);
  s.writemode(c->write_mode);
  s.linestyle(c->line_style);
  s.linewidth(c->line_width);
  s.hatch(c->hatch_style);
  if (full && vekHasStipple(c)) s.stipple(c->stipple_w, c->stipple_h, c->stipple);
  if (full && vekHasPattern(c)) s.pattern(c->pattern_w, c->pattern_h, c->pattern);
  // Comes after hatch, stipple and pattern because setting one of those may also select it as the
  // fill; sent last, the stored style wins.
  s.interiorstyle(c->interior_style);
  if (full && vekNativeFontResendable(c)) {
    // The native name and the plain font triple are alternatives, so only one of them is sent. The
    // buffer is terminated again since the slot may write to it.
    s.nativefont(c->native_font);
    c->native_font[VEK_NATIVEFONT_SIZE - 1] = '\0';
  } else {
    // The slot gets the addresses of the canvas fields, so a driver's adjustments land in the
    // canvas directly.
    s.font(&c->typeface, &c->font_style, &c->font_size);
  }
  s.textalignment(c->text_alignment);
  s.textorientation(c->text_orientation);
  s.marktype(c->mark_type);
  s.marksize(c->mark_size);
}
}  // namespace

void vekPushAttributes(vekPrivateCanvas* c) { sendAttributes(c, false); }
void vekResendAttributes(vekPrivateCanvas* c) { sendAttributes(c, true); }

// Builds the record, lets the driver create its part, fills the slot table, then activates the
// canvas briefly to send its attributes. The new canvas is not left active: the one active before
// comes back, or none. On any failure the result is null and nothing of the new canvas remains.
vekCanvas* vekCreateCanvas(vekContextHandle context, const void* data) {
  if (!context || !*context) return nullptr;
  vekContext* ctx = *context;
  std::unique_ptr<vekCanvas, HalfMadeCanvas> made(
      static_cast<vekCanvas*>(calloc(1, sizeof(vekCanvas))));
  if (!made) return nullptr;
  auto* c = static_cast<vekPrivateCanvas*>(calloc(1, sizeof(vekPrivateCanvas)));
  if (!c) return nullptr;
  vekCanvas* handle = made.get();
  handle->canvas = c;
  c->handle = handle;
  c->context = context;
  c->vector_text = vekVectorTextNew(c);
  c->simulation = vekSimCreate(c);
  if (!c->vector_text || !c->simulation) return nullptr;
  // Fields not set here keep the zero that calloc gave them.
  c->foreground = 0;
  c->background = 0xFFFFFF;
  c->back_opacity = VEK_TRANSPARENT;
  c->mark_type = VEK_STAR;
  c->mark_size = 10;
  c->line_width = 1;
  c->font_size = 12;
  c->text_alignment = VEK_BASE_LEFT;

  ctx->create(c, data);
  // The create function reports success by setting driver_canvas. Until the release below, a
  // return frees the records without calling the kill slot.
  if (!c->driver_canvas) return nullptr;
  // The defaults go in first, so init_table has to replace only the slots the driver supports.
  vekDefaultSlots(&c->slots);
  ctx->init_table(c);
  made.release();  // from here the canvas is whole: vekKillCanvas takes it apart

  vekCanvas* previous = activeHandle;
  if (vekActivate(handle) != VEK_OK) {
    // The driver refused its own new canvas: nothing may stay behind.
    vekKillCanvas(handle);
    // A refused activation has already deactivated the previous canvas and left none active, so it
    // must be activated again.
    if (previous) vekActivate(previous);
    return nullptr;
  }
  vekPushAttributes(c);
  if (previous)
    vekActivate(previous);
  else
    vekActivate(nullptr);

  // The clip area starts as the whole canvas with inclusive limits. It is set this late because
  // width and height come from the driver.
  c->clip_xmin = 0;
  c->clip_xmax = c->width - 1;
  c->clip_ymin = 0;
  c->clip_ymax = c->height - 1;
  wdResetTransform(c);
  return handle;
}

vekCanvas* vekCreateCanvasF(vekContextHandle context, const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  // vsnprintf returns the length the full text would need, so 1024 or more means it was cut. The
  // canvas is then not created, since cut data could name something else.
  if (n < 0 || size_t(n) >= sizeof buffer) return nullptr;
  return vekCreateCanvas(context, buffer);
}

void vekKillCanvas(vekCanvas* canvas) {
  if (!canvas) return;
  vekPrivateCanvas* c = canvas->canvas;
  // The globals and layers drop the canvas before its memory goes, so none of them is left with a
  // dangling pointer. The driver's part is killed next because the slot table lives in the record
  // freed after it.
  if (canvas == activeHandle) clearActive();
  if (c->slots.kill) c->slots.kill(c->driver_canvas);
  freeRecord(c);
  free(canvas);
}

// Reactivating the active canvas just runs its update slot. Otherwise the old canvas is
// deactivated, the globals and layers are switched, and the new driver is activated. A refusal
// leaves no canvas active, not the old one. A null argument deactivates and returns VEK_ERROR even
// though it did what was asked.
int vekActivate(vekCanvas* canvas) {
  if (canvas && canvas == activeHandle) {
    if (canvas->canvas->slots.update() == -1) {
      clearActive();
      return VEK_ERROR;
    }
    return VEK_OK;
  }
  if (activeHandle) activeHandle->canvas->slots.deactivate();
  if (!canvas) {
    clearActive();
    return VEK_ERROR;
  }
  activeHandle = canvas;
  // The globals and layers are set before the activate slot runs, so driver code called from it
  // already sees the new canvas as current.
  vekCurrentCanvas = canvas->canvas;
  tellLayers(canvas->canvas);
  if (canvas->canvas->slots.activate(canvas->canvas->driver_canvas) == -1) {
    clearActive();
    return VEK_ERROR;
  }
  return VEK_OK;
}

vekCanvas* vekActiveCanvas(void) { return activeHandle; }

vekContextHandle vekGetContext(vekCanvas* canvas) { return canvas ? canvas->canvas->context : nullptr; }

unsigned int vekContextCaps(vekContextHandle context) {
  return context && *context ? (*context)->caps : 0;
}

// Stores the pointer, not a copy, so the attribute must outlive the canvas's use of it. A known
// name is replaced in place, which works even with a full table; a new name beyond
// VEK_MAX_ATTRIBUTES is dropped without notice.
void vekRegisterAttribute(vekPrivateCanvas* c, vekAttribute* attribute) {
  if (!c || !attribute || !attribute->name) return;
  int index;
  if (vekFindAttribute(c, attribute->name, &index)) {
    c->attributes[index] = attribute;
    return;
  }
  if (c->attribute_count >= VEK_MAX_ATTRIBUTES) return;
  c->attributes[c->attribute_count++] = attribute;
}

// Names match exactly, including case. index is written only on a hit, and a null canvas finds
// nothing, which makes the attribute calls below harmless when no canvas is active.
vekAttribute* vekFindAttribute(vekPrivateCanvas* c, const char* name, int* index) {
  if (!c || !name) return nullptr;
  for (int i = 0; i < c->attribute_count; i++) {
    if (strcmp(c->attributes[i]->name, name) == 0) {
      if (index) *index = i;
      return c->attributes[i];
    }
  }
  return nullptr;
}

void vekSetAttribute(const char* name, const void* data) {
  vekAttribute* a = vekFindAttribute(vekCurrentCanvas, name, nullptr);
  // An unknown name or an attribute without a setter is ignored.
  if (a && a->set) a->set(data);
}

void vekSetAttributeF(const char* name, const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  // Text of 1024 characters or more is dropped, not passed on cut short.
  if (n < 0 || size_t(n) >= sizeof buffer) return;
  vekSetAttribute(name, buffer);
}

void* vekGetAttribute(const char* name) {
  vekAttribute* a = vekFindAttribute(vekCurrentCanvas, name, nullptr);
  return a && a->get ? a->get() : nullptr;
}

// True when both extents, counted inclusively, fit an int: a distance of 0x7FFFFFFE gives a size
// of 0x7FFFFFFF, one more is refused. The limits may come in either order, and the 64-bit
// differences hold even the full int range.
int vekCheckBox(int xmin, int xmax, int ymin, int ymax) {
  int64_t dx = int64_t(xmax) - xmin, dy = int64_t(ymax) - ymin;
  if (dx < 0) dx = -dx;
  if (dy < 0) dy = -dy;
  return dx < 0x7FFFFFFF && dy < 0x7FFFFFFF;
}

int vekPlay(vekContextHandle context, int xmin, int xmax, int ymin, int ymax, const char* data) {
  if (!context || !*context || !(*context)->play) return -1;
  if (!vekCheckBox(xmin, xmax, ymin, ymax)) return -1;
  return (*context)->play(xmin, xmax, ymin, ymax, data);
}

int vekRegisterCallback(vekContextHandle context, int kind, vekCallbackFunc function) {
  if (!context || !*context || !(*context)->register_callback) return -1;
  return (*context)->register_callback(kind, function);
}

// Passing -1 only asks for the flag; any other value replaces it, and the old value is returned
// either way.
int vekUseAlternativeContexts(int flag) {
  int previous = useAlternative;
  if (flag != -1) useAlternative = flag;
  return previous;
}

// The table must have eight entries. A null entry keeps the context registered earlier, so a table
// may replace just some of them.
void vekSetAlternativeContexts(const vekContextHandle table[8]) {
  if (!table) return;
  for (int i = 0; i < 8; i++)
    if (table[i]) alternatives[i] = table[i];
}

vekContextHandle vekGetAlternativeContext(int index) {
  return index >= 0 && index < 8 ? alternatives[index] : nullptr;
}

// Picks the registered alternative when alternatives are switched on, and falls back to the
// driver's own context if that index has none.
vekContextHandle vekDriverContext(vekContext** own, int alternative) {
  if (vekUseAlternativeContexts(-1) && vekGetAlternativeContext(alternative))
    return vekGetAlternativeContext(alternative);
  return own;
}

// Allocates one zeroed point more than asked, so copying 3 points gives room for 4, and n = 0
// still returns a buffer. Null therefore means a negative count or a failed allocation. The caller
// releases the copy with free.
vekPoint* vekCopyPoints(const vekPoint* points, int n) {
  if (n < 0) return nullptr;
  auto* copy = static_cast<vekPoint*>(calloc(size_t(n) + 1, sizeof(vekPoint)));
  if (copy && n > 0) memcpy(copy, points, size_t(n) * sizeof(vekPoint));
  return copy;
}

// Follows the same rules as vekCopyPoints, including the spare zeroed entry.
vekWorldPoint* vekCopyWorldPoints(const vekWorldPoint* points, int n) {
  if (n < 0) return nullptr;
  auto* copy = static_cast<vekWorldPoint*>(calloc(size_t(n) + 1, sizeof(vekWorldPoint)));
  if (copy && n > 0) memcpy(copy, points, size_t(n) * sizeof(vekWorldPoint));
  return copy;
}
