// Front end: the simulation switch (rebuilding the operation table with software slots) and the
// saving and restoring of a canvas's whole state.
#include <cstdlib>
#include <cstring>

#include "vekint.h"

// Rebuilds the active canvas's operation table when the simulation bits change, and takes or puts
// back a snapshot of the canvas. vekSaveState copies the whole canvas structure and then
// duplicates the pattern, stipple and clip polygons, because the structure copy shares those
// pointers with the live canvas. vekRestoreState consumes the snapshot: the polygons pass to the
// canvas, the other settings go through the drawing calls, and the remaining memory is freed.
struct vekState {
  vekPrivateCanvas saved;
  vekColor* pattern;
  unsigned char* stipple;
  vekPoint* clip_poly;
  vekWorldPoint* world_clip_poly;
};

int vekSimulate(int bits) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return 0;
  int previous = c->sim_bits;
  // The value -1 is a query, and a canvas of the image-RGB context keeps its bits, so neither case
  // touches the table.
  if (bits == -1 || c->context == vekContextImageRgb()) return previous;
  c->sim_bits = bits;
  // Bits 0 leave the table alone unless an earlier call replaced slots: then the driver's own
  // slots, clipping and font come back.
  if (bits == 0 && previous == 0) return previous;

  // The layers go in as defaults, driver, software. Starting from the defaults discards software
  // slots left by an earlier call.
  vekDefaultSlots(&c->slots);
  (*c->context)->init_table(c);
  const bool clipBits = (bits & (VEK_SIM_CLIPAREA | VEK_SIM_CLIPPOLY)) != 0;
  // The clip slot is still the driver's at this point, so its own clipping is switched off before
  // the software slots go in.
  if (clipBits) c->slots.clip(VEK_CLIPOFF);
  vekSimInstallSlots(c, bits);

  // The rebuilt table has to be given the current font again. The slots receive pointers to the
  // canvas's own fields, so whatever they write back lands in the canvas.
  if (bits & VEK_SIM_TEXT) {
    vekSimEnsureTrueType(c);
    c->slots.font(&c->typeface, &c->font_style, &c->font_size);
  } else if (vekNativeFontResendable(c)) {
    c->slots.nativefont(c->native_font);
    c->native_font[VEK_NATIVEFONT_SIZE - 1] = '\0';
  } else {
    c->slots.font(&c->typeface, &c->font_style, &c->font_size);
  }

  if (clipBits) {
    if (c->clip_poly_count > 0 && c->clip_poly) vekSimPoly(VEK_CLIP, c->clip_poly, c->clip_poly_count);
  } else {
    if (c->clip_poly_count > 0 && c->clip_poly) c->slots.poly(VEK_CLIP, c->clip_poly, c->clip_poly_count);
    c->slots.clip(c->clip_mode);
  }
  vekSimSyncLine(c);
  return previous;
}

vekState* vekSaveState(void) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return nullptr;
  auto* s = static_cast<vekState*>(calloc(1, sizeof(vekState)));
  if (!s) return nullptr;
  s->saved = *c;
  bool ok = true;
  if (vekHasPattern(c)) {
    size_t n = size_t(c->pattern_w) * size_t(c->pattern_h);
    s->pattern = static_cast<vekColor*>(malloc(n * sizeof(vekColor)));
    if (s->pattern)
      memcpy(s->pattern, c->pattern, n * sizeof(vekColor));
    else
      ok = false;
  }
  if (vekHasStipple(c)) {
    size_t n = size_t(c->stipple_w) * size_t(c->stipple_h);
    s->stipple = static_cast<unsigned char*>(malloc(n));
    if (s->stipple)
      memcpy(s->stipple, c->stipple, n);
    else
      ok = false;
  }
  if (c->clip_poly && c->clip_poly_count > 0) {
    s->clip_poly = vekCopyPoints(c->clip_poly, c->clip_poly_count);
    ok = ok && s->clip_poly;
  }
  if (c->world_clip_poly && c->world_clip_poly_count > 0) {
    s->world_clip_poly = vekCopyWorldPoints(c->world_clip_poly, c->world_clip_poly_count);
    ok = ok && s->world_clip_poly;
  }
  // One failed copy discards the whole snapshot. The calloc left the unset pointers null, and free
  // accepts those.
  if (!ok) {
    free(s->pattern);
    free(s->stipple);
    free(s->clip_poly);
    free(s->world_clip_poly);
    free(s);
    return nullptr;
  }
  return s;
}

void vekRestoreState(vekState* s) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!s) return;
  // The state is released even without an active canvas, so the caller must not use it again after
  // either path.
  if (!c) {
    free(s->pattern);
    free(s->stipple);
    free(s->clip_poly);
    free(s->world_clip_poly);
    free(s);
    return;
  }
  const vekPrivateCanvas& v = s->saved;

  free(c->clip_poly);
  free(c->world_clip_poly);
  // The canvas takes ownership of both polygon copies, which is why the end of the function does
  // not free them.
  c->clip_poly = s->clip_poly;
  c->clip_poly_count = s->clip_poly ? v.clip_poly_count : 0;
  c->world_clip_poly = s->world_clip_poly;
  c->world_clip_poly_count = s->world_clip_poly ? v.world_clip_poly_count : 0;

  vekClip(VEK_CLIPOFF);
  if (c->clip_poly) c->slots.poly(VEK_CLIP, c->clip_poly, c->clip_poly_count);
  if (c->world_clip_poly && c->slots.wpoly)
    c->slots.wpoly(VEK_CLIP, c->world_clip_poly, c->world_clip_poly_count);

  // The slot takes pointers and may adjust the limits, so it works on local copies and the canvas
  // stores what comes back.
  int x0 = v.clip_xmin, x1 = v.clip_xmax, y0 = v.clip_ymin, y1 = v.clip_ymax;
  c->slots.cliparea(&x0, &x1, &y0, &y1);
  c->clip_xmin = x0;
  c->clip_xmax = x1;
  c->clip_ymin = y0;
  c->clip_ymax = y1;
  vekClip(v.clip_mode);

  vekBackground(v.background);
  vekForeground(v.foreground);
  vekBackOpacity(v.back_opacity);
  vekWriteMode(v.write_mode);
  vekLineStyle(v.line_style);
  vekLineWidth(v.line_width);
  vekHatch(v.hatch_style);
  if (s->stipple) vekStipple(v.stipple_w, v.stipple_h, s->stipple);
  if (s->pattern) vekPattern(v.pattern_w, v.pattern_h, s->pattern);
  // Set after the stipple and the pattern, so that the saved style stands whatever those calls
  // select.
  vekInteriorStyle(v.interior_style);
  vekFont(v.typeface, v.font_style, v.font_size);
  vekNativeFont(v.native_font);
  vekTextAlignment(v.text_alignment);
  vekTextOrientation(v.text_orientation);
  vekMarkType(v.mark_type);
  vekMarkSize(v.mark_size);
  vekOrigin(v.origin_x, v.origin_y);
  wdWindow(v.window_xmin, v.window_xmax, v.window_ymin, v.window_ymax);
  wdViewport(v.viewport_xmin, v.viewport_xmax, v.viewport_ymin, v.viewport_ymax);
  // Comes last because vekSimulate replays the font and the clipping from the canvas fields
  // restored above.
  vekSimulate(v.sim_bits);

  free(s->pattern);
  free(s->stipple);
  free(s);
}
