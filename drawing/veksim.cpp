// Software simulation core: the per-canvas record, slot installation by the simulation bits,
// marks, rectangles, thin and thick lines, boxes, polygons by mode, spans and span writers.
#include "veksim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Draws marks, lines, boxes, polygons and spans in software, reducing each shape step by step to
// runs and pixels. vekSimActivate publishes the canvas and its record in the two globals below,
// and the drawing functions work on these, so activation has to come first; without a canvas they
// return undrawn. Box rows go to vekSimSpan, which clips and passes on to vekSimFillSpan, and that
// picks a writer by interior style. The writers end in the canvas's pixel slot or the record's
// line function. Several steps change line or fill attributes for a while and put them back
// afterwards.
vekPrivateCanvas* vekSimCanvas = nullptr;
vekSimulation* vekSimCurrent = nullptr;

// Indexed by line style. thinLine tests bit 0 and rotates left after each step, so it reads bit 0
// first, then 15, 14 and so on down. With 0x0707, step 0 is drawn, steps 1 to 5 are gaps, 6 to 8
// drawn, 9 to 13 gaps, and 14 to 16 drawn.
const unsigned short vekSimLineStyleMasks[5] = {0xFFFF, 0x0707, 0x1111, 0x0C3F, 0x111F};

// One byte per row of an 8 x 8 cell, the high bit being the column where x mod 8 is 0. 0x10
// therefore marks the columns where x mod 8 is 3.
const unsigned char vekSimHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

// ---- Record, activation and slots ----

namespace {

// Leaves null pointers and a zero count, so calling it again does no harm and vekSimHasClipPoly
// reports no polygon.
void freeClip(vekSimulation* s) {
  std::free(s->clip_x);
  std::free(s->clip_y);
  std::free(s->work_a);
  std::free(s->work_b);
  s->clip_x = s->clip_y = s->work_a = s->work_b = nullptr;
  s->clip_count = 0;
}

}  // namespace

// Relies on calloc for a record with no clip polygon, no TrueType state and filling at 0, then
// sets the default span writers. It doesn't store the record in the canvas; that is left to the
// caller, who gets null when memory runs out.
vekSimulation* vekSimCreate(vekPrivateCanvas* canvas) {
  auto* s = static_cast<vekSimulation*>(std::calloc(1, sizeof(vekSimulation)));
  if (!s) return nullptr;
  s->canvas = canvas;
  s->line = vekSimLine;
  s->pattern_span = vekSimPatternSpan;
  s->stipple_span = vekSimStippleSpan;
  s->hatch_span = vekSimHatchSpan;
  return s;
}

void vekSimKill(vekSimulation* s) {
  if (!s) return;
  // The globals must not go on pointing at a record about to be freed.
  if (s == vekSimCurrent) {
    vekSimCurrent = nullptr;
    vekSimCanvas = nullptr;
  }
  vekTrueTypeKill(s->truetype);
  freeClip(s);
  std::free(s);
}

// A null canvas deactivates the simulation. A canvas without a record leaves vekSimCurrent null
// while vekSimCanvas is set, so code that needs the record has to test it separately.
void vekSimActivate(vekPrivateCanvas* canvas) {
  vekSimCanvas = canvas;
  vekSimCurrent = canvas ? canvas->simulation : nullptr;
}

// Creates the text state on first use and keeps it in the record, whose vekSimKill releases it.
vekTrueTypeFont* vekSimEnsureTrueType(vekPrivateCanvas* canvas) {
  if (!canvas || !canvas->simulation) return nullptr;
  if (!canvas->simulation->truetype) canvas->simulation->truetype = vekTrueTypeNew();
  return canvas->simulation->truetype;
}

// Points the record's line function at the canvas's line slot, so solid spans and longer runs use
// the driver's line where there is one. vekSimInstallSlots changes the slot without touching the
// record, so this has to follow for the two to agree.
void vekSimSyncLine(vekPrivateCanvas* canvas) {
  if (canvas && canvas->simulation)
    canvas->simulation->line = canvas->slots.line ? canvas->slots.line : vekSimLine;
}

int vekSimHasClipPoly(void) { return vekSimCurrent && vekSimCurrent->clip_count > 0; }

// For each simulated primitive, puts the software function in its slot and clears the matching w
// slot, so the driver's entry there is not left in use. The poly slot itself is not set here; only
// wpoly is cleared.
void vekSimInstallSlots(vekPrivateCanvas* canvas, int bits) {
  vekCanvasSlots& t = canvas->slots;
  vekCanvasSlots defaults;
  vekDefaultSlots(&defaults);
  if (bits & VEK_SIM_LINE) t.line = vekSimLine, t.wline = nullptr;
  if (bits & VEK_SIM_MARK) t.mark = vekSimMark, t.wmark = nullptr;
  if (bits & VEK_SIM_RECT) t.rect = vekSimRect, t.wrect = nullptr;
  if (bits & VEK_SIM_BOX) t.box = vekSimBox, t.wbox = nullptr;
  if (bits & VEK_SIM_ARC) t.arc = vekSimArc, t.warc = nullptr;
  if (bits & VEK_SIM_SECTOR) t.sector = vekSimSector, t.wsector = nullptr;
  if (bits & VEK_SIM_TEXT) {
    t.text = vekSimText;
    t.nativefont = vekSimNativeFont;
    t.font = vekSimFont;
    t.fontdim = vekSimFontDim;
    t.textsize = vekSimTextSize;
    t.textorientation = defaults.textorientation;
    t.wtext = nullptr;
    vekSimEnsureTrueType(canvas);
  }
  if (bits & (VEK_SIM_POLYLINE | VEK_SIM_POLYGON | VEK_SIM_CLIPPOLY)) t.wpoly = nullptr;
  if (!(bits & (VEK_SIM_CLIPAREA | VEK_SIM_CLIPPOLY)) && canvas->simulation) {
    // The driver clips again: a polygon kept from an earlier simulation would clip twice.
    freeClip(canvas->simulation);
  }
  // Either bit hands clipping to the simulation: the default clip functions replace the driver's.
  if (bits & (VEK_SIM_CLIPAREA | VEK_SIM_CLIPPOLY)) {
    t.clip = defaults.clip;
    t.cliparea = defaults.cliparea;
    t.wcliparea = nullptr;
  }
  if (bits & VEK_SIM_WD) {
    t.wmark = nullptr, t.wline = nullptr, t.wpoly = nullptr, t.wrect = nullptr;
    t.wbox = nullptr, t.warc = nullptr, t.wsector = nullptr, t.wtext = nullptr;
    t.wvtext = nullptr, t.wvtextlines = nullptr;
    t.wwindow = nullptr, t.wviewport = nullptr, t.wcliparea = nullptr;
    t.wvdirection = nullptr, t.wvtextsize = nullptr, t.wvcharsize = nullptr;
  }
  if (bits & VEK_SIM_VECTORTEXT) {
    t.vtext = nullptr, t.vtextlines = nullptr, t.wvtext = nullptr, t.wvtextlines = nullptr;
    t.vfont = nullptr, t.vdirection = nullptr, t.vtransform = nullptr, t.vtextsize = nullptr;
    t.vcharsize = nullptr, t.wvdirection = nullptr, t.wvtextsize = nullptr;
    t.wvcharsize = nullptr;
  }
}

// ---- Marks and rectangles ----

void vekSimMark(int x, int y) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return;
  int s = c->mark_size, half = s / 2, type = c->mark_type;
  // Computed in 64 bits and saturated, so a mark near the int limits can't wrap around. Halving
  // rounds down: at x = 10, sizes 4 and 5 both give 8 to 12.
  int xmin = vekSatInt64(static_cast<long long>(x) - half),
      xmax = vekSatInt64(static_cast<long long>(x) + half);
  int ymin = vekSatInt64(static_cast<long long>(y) - half),
      ymax = vekSatInt64(static_cast<long long>(y) + half);
  bool filled = type == VEK_CIRCLE || type == VEK_BOX || type == VEK_DIAMOND;
  int interior = c->interior_style, style = c->line_style, width = c->line_width;
  // Filled marks depend on the interior style, the others on line style and width. Only attributes
  // that differ are changed, and the end of the function compares the canvas with the saved values
  // to restore them.
  if (filled) {
    if (interior != VEK_SOLID) vekInteriorStyle(VEK_SOLID);
  } else {
    if (style != VEK_CONTINUOUS) vekLineStyle(VEK_CONTINUOUS);
    if (width != 1) vekLineWidth(1);
  }
  vekCanvasSlots& t = c->slots;
  switch (type) {
    case VEK_STAR:
      // A star is the two diagonals plus the cross of the next case, hence the fall through.
      t.line(xmin, ymin, xmax, ymax);
      t.line(xmin, ymax, xmax, ymin);
      [[fallthrough]];
    case VEK_PLUS:
      t.line(xmin, y, xmax, y);
      t.line(x, ymin, x, ymax);
      break;
    case VEK_CIRCLE:
      t.sector(x, y, s, s, 0.0, 360.0);
      break;
    case VEK_X:
      t.line(xmin, ymin, xmax, ymax);
      t.line(xmin, ymax, xmax, ymin);
      break;
    case VEK_BOX:
      t.box(xmin, xmax, ymin, ymax);
      break;
    case VEK_DIAMOND: {
      // Four corners are passed; the fifth entry is room beyond them and not part of the diamond.
      vekPoint p[5] = {{xmin, y}, {x, ymax}, {xmax, y}, {x, ymin}, {0, 0}};
      t.poly(VEK_FILL, p, 4);
      break;
    }
    case VEK_HOLLOW_CIRCLE:
      t.arc(x, y, s, s, 0.0, 360.0);
      break;
    case VEK_HOLLOW_BOX:
      t.rect(xmin, xmax, ymin, ymax);
      break;
    case VEK_HOLLOW_DIAMOND:
      t.line(xmin, y, x, ymax);
      t.line(x, ymax, xmax, y);
      t.line(xmax, y, x, ymin);
      t.line(x, ymin, xmin, y);
      break;
    default:
      break;
  }
  if (filled) {
    if (c->interior_style != interior) vekInteriorStyle(interior);
  } else {
    if (c->line_style != style) vekLineStyle(style);
    if (c->line_width != width) vekLineWidth(width);
  }
}

// Goes round the outline through the canvas's line slot, each side starting where the last one
// ended, so the current line style and width apply.
void vekSimRect(int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return;
  c->slots.line(xmin, ymin, xmin, ymax);
  c->slots.line(xmin, ymax, xmax, ymax);
  c->slots.line(xmax, ymax, xmax, ymin);
  c->slots.line(xmax, ymin, xmin, ymin);
}

// ---- Lines ----

namespace {

// The thin walk, visiting only the steps whose major coordinate lies on the canvas: the error
// term and the style mask of the first visited step are computed in closed form.
void thinLine(vekPrivateCanvas* c, int x1, int y1, int x2, int y2) {
  int style = c->line_style;
  // A style outside the table is drawn as a continuous line.
  unsigned mask = (style >= 0 && style < 5) ? vekSimLineStyleMasks[style] : 0xFFFF;
  vekColor fg = c->foreground, bg = c->background;
  bool opaque = c->back_opacity == VEK_OPAQUE;
  vekSlot_pixel pixel = c->slots.pixel;
  long long dx = std::llabs(static_cast<long long>(x2) - x1);
  long long dy = std::llabs(static_cast<long long>(y2) - y1);
  int sx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0, sy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
  // On an exact diagonal dx equals dy and y counts as the major axis.
  bool xmajor = dx > dy;
  long long major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
  int smaj = xmajor ? sx : sy, smin = xmajor ? sy : sx;
  long long pmaj = xmajor ? x1 : y1, pmin = xmajor ? y1 : x1;
  long long extent = xmajor ? c->width : c->height;
  long long mext = xmajor ? c->height : c->width;
  // The starting error rounds down for x-major lines and up for y-major ones. From (0,0) to (5,2)
  // it is 2, and the walk below draws (0,0), (1,0), (2,1), (3,1), (4,1), (5,2).
  long long e0 = xmajor ? dx / 2 : (dy + 1) / 2;
  // Steps k in [k0, k1] whose major coordinate pmaj + k * smaj lies in 0..extent-1.
  long long k0 = 0, k1 = major;
  if (smaj > 0) {
    k0 = std::max(k0, -pmaj);
    k1 = std::min(k1, extent - 1 - pmaj);
  } else if (smaj < 0) {
    k0 = std::max(k0, pmaj - (extent - 1));
    k1 = std::min(k1, pmaj);
  } else if (pmaj < 0 || pmaj >= extent) {
    return;
  }
  if (k0 > k1) return;
  // Gives the state the loop would have reached at step k0. The loop steps only when the error
  // exceeds major, so an error equal to major must not count as a step, hence t - 1. For the line
  // (0,0) to (5,2) at k0 = 4, t is 2 + 8 = 10, steps is 9 / 5 = 1 and err is 5, as in the full
  // walk.
  long long t = e0 + k0 * minor;
  long long steps = (t > 0 && major > 0) ? (t - 1) / major : 0;
  long long err = t - steps * major;
  long long m = pmin + smin * steps;
  long long q = pmaj + smaj * k0;
  unsigned bits = mask;
  int rot = static_cast<int>(k0 % 16);
  // Skipped steps still use up the style pattern, so the dashes stay where they would be if the
  // line were walked from its true start.
  if (rot) bits = ((bits << rot) | (bits >> (16 - rot))) & 0xFFFF;
  for (long long k = k0;; k++) {
    // A step off the canvas in the minor direction is passed over, not ended, since the line may
    // still come in.
    if (m >= 0 && m < mext) {
      int px = static_cast<int>(xmajor ? q : m), py = static_cast<int>(xmajor ? m : q);
      if (bits & 1)
        pixel(px, py, fg);
      else if (opaque)
        pixel(px, py, bg);
    }
    // Leaving before the advance makes both ends inclusive.
    if (k == k1) break;
    q += smaj;
    err += minor;
    if (err > major) {
      m += smin;
      err -= major;
    }
    bits = ((bits << 1) | (bits >> 15)) & 0xFFFF;
  }
}

void thickLine(vekPrivateCanvas* c, int x1, int y1, int x2, int y2) {
  double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  double len = vekHypot(dx, dy);
  // A zero length has no direction to offset from, so a single pixel is drawn whatever the width.
  if (len == 0) {
    c->slots.pixel(x1, y1, c->foreground);
    return;
  }
  double cs = dx / len, sn = dy / len;
  // The two halves add up to the full width, the odd unit going to the second. A line from (10,20)
  // to (30,20) of width 3 has offsets 1 and 2, giving corners at y 19 and 22.
  int w = c->line_width, h1 = w / 2, h2 = w - h1;
  long long p1x = x1 + static_cast<long long>(vekNearest(h1 * sn));
  long long p1y = y1 + static_cast<long long>(vekNearest(-h1 * cs));
  long long p2x = x1 + static_cast<long long>(vekNearest(-h2 * sn));
  long long p2y = y1 + static_cast<long long>(vekNearest(h2 * cs));
  // The far corners are the near ones moved by the line's exact vector, so rounding can't make the
  // long sides diverge.
  long long ddx = static_cast<long long>(x2) - x1, ddy = static_cast<long long>(y2) - y1;
  int xs[4] = {vekSatInt64(p1x), vekSatInt64(p2x), vekSatInt64(p2x + ddx), vekSatInt64(p1x + ddx)};
  int ys[4] = {vekSatInt64(p1y), vekSatInt64(p2y), vekSatInt64(p2y + ddy), vekSatInt64(p1y + ddy)};
  int width = c->line_width, interior = c->interior_style, style = c->line_style;
  // The width must be 1 during the fill: a solid span drawn by vekSimLine at width 2 or more would
  // come back into this function. The fields are set directly, without calling the attribute
  // functions.
  c->line_width = 1, c->interior_style = VEK_SOLID, c->line_style = VEK_CONTINUOUS;
  vekSimFillPolygon(4, xs, ys);
  c->line_width = width, c->interior_style = interior, c->line_style = style;
}

}  // namespace

void vekSimLine(int x1, int y1, int x2, int y2) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return;
  if (c->line_width >= 2) {
    thickLine(c, x1, y1, x2, y2);
    return;
  }
  if (c->clip_mode == VEK_CLIPAREA) {
    // Zero means nothing is left to draw; otherwise the thin walk, and its style pattern, starts
    // from the endpoints as clipped.
    if (!vekSimClipLine(&x1, &y1, &x2, &y2)) return;
  } else if (c->clip_mode == VEK_CLIPPOLYGON && (c->sim_bits & VEK_SIM_CLIPPOLY) &&
             vekSimHasClipPoly()) {
    vekSimClipLinePoly(x1, y1, x2, y2);
    return;
  }
  thinLine(c, x1, y1, x2, y2);
}

// ---- Boxes and polygons ----

void vekSimBox(int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || !vekSimCurrent) return;
  vekSimCurrent->filling = 1;
  // The setters return the previous values, kept for restoring. Solid rows go through the line
  // function, so a dashed style would leave holes and a larger width would thicken each row.
  int style = vekLineStyle(VEK_CONTINUOUS), width = vekLineWidth(1);
  // Rows off the canvas draw nothing: only the visible ones are walked.
  int y0 = std::max(ymin, 0), y1 = std::min(ymax, c->height - 1);
  for (int y = y0; y <= y1; y++) vekSimSpan(xmin, y, xmax);
  vekLineStyle(style);
  vekLineWidth(width);
  vekSimCurrent->filling = 0;
}

// Works on copies, so closing the polygon or clipping an edge leaves the caller's points alone. If
// the copies can't be allocated, nothing is drawn or stored.
void vekSimPoly(int mode, vekPoint* points, int n) {
  vekPrivateCanvas* c = vekSimCanvas;
  vekSimulation* s = vekSimCurrent;
  if (!c || !s || !points || n <= 0) return;
  std::vector<int> xs, ys;
  try {
    // The extra entry holds the closing copy of the first point.
    xs.resize(static_cast<size_t>(n) + 1);
    ys.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int i = 0; i < n; i++) xs[i] = points[i].x, ys[i] = points[i].y;
  switch (mode) {
    case VEK_FILL: {
      int width = vekLineWidth(1), style = vekLineStyle(VEK_CONTINUOUS);
      vekSimFillPolygon(n, xs.data(), ys.data());
      vekLineWidth(width);
      vekLineStyle(style);
      break;
    }
    case VEK_CLOSED_LINES:
      xs[n] = xs[0], ys[n] = ys[0];
      n++;
      [[fallthrough]];
    case VEK_OPEN_LINES:
      for (int i = 0; i + 1 < n; i++) {
        // Clipping changes these copies only, so the next edge still starts at the true vertex.
        int ax = xs[i], ay = ys[i], bx = xs[i + 1], by = ys[i + 1];
        if (c->clip_mode == VEK_CLIPAREA) {
          if (!vekSimClipLine(&ax, &ay, &bx, &by)) continue;
          c->slots.line(ax, ay, bx, by);
        } else if (c->clip_mode == VEK_CLIPPOLYGON && vekSimHasClipPoly()) {
          vekSimClipLinePoly(ax, ay, bx, by);
        } else {
          c->slots.line(ax, ay, bx, by);
        }
      }
      break;
    // Draws nothing: it replaces the stored clip polygon used by the simulated clipping. Three
    // points give four stored entries and eleven of scratch.
    case VEK_CLIP: {
      freeClip(s);
      size_t count = static_cast<size_t>(n) + 1;
      size_t room = 3 * static_cast<size_t>(n) + 2;  // three points per edge, two endpoints
      s->clip_x = static_cast<int*>(std::malloc(count * sizeof(int)));
      s->clip_y = static_cast<int*>(std::malloc(count * sizeof(int)));
      s->work_a = static_cast<int*>(std::malloc(room * sizeof(int)));
      s->work_b = static_cast<int*>(std::malloc(room * sizeof(int)));
      // All four arrays are kept or none, so a positive clip_count means that every one of them is
      // there.
      if (!s->clip_x || !s->clip_y || !s->work_a || !s->work_b) {
        freeClip(s);
        return;
      }
      xs[n] = xs[0], ys[n] = ys[0];
      std::memcpy(s->clip_x, xs.data(), count * sizeof(int));
      std::memcpy(s->clip_y, ys.data(), count * sizeof(int));
      s->clip_count = n + 1;
      break;
    }
    default:
      break;
  }
}

// ---- Spans ----

void vekSimSpan(int x1, int y, int x2) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return;
  if (x1 > x2) std::swap(x1, x2);
  int mode = c->clip_mode;
  if (mode == VEK_CLIPAREA) {
    // The clip bounds are inclusive on all sides.
    if (x1 > c->clip_xmax || x2 < c->clip_xmin || y < c->clip_ymin || y > c->clip_ymax) return;
    x1 = std::max(x1, c->clip_xmin);
    x2 = std::min(x2, c->clip_xmax);
  } else if (mode == VEK_CLIPPOLYGON) {
    if (vekSimHasClipPoly()) {
      vekSimClipLinePoly(x1, y, x2, y);
      return;
    }
    // No polygon held by the simulation: the driver's own clipping stays on.
    vekSimFillSpan(x1, y, x2);
    return;
  }
  // The span has already been cut to the clip area, so clipping is turned off while it is written
  // and the mode is restored afterwards.
  if (mode != VEK_CLIPOFF) vekClip(VEK_CLIPOFF);
  vekSimFillSpan(x1, y, x2);
  if (mode != VEK_CLIPOFF) vekClip(mode);
}

// Expects clipping to be settled by the caller and cuts to the canvas only. The writers therefore
// get x1 <= x2 with both ends on the canvas.
void vekSimFillSpan(int x1, int y, int x2) {
  vekPrivateCanvas* c = vekSimCanvas;
  vekSimulation* s = vekSimCurrent;
  if (!c || !s) return;
  if (x1 > x2) std::swap(x1, x2);
  // Pixels off the canvas are invisible: the span is cut to it.
  if (y < 0 || y >= c->height || x2 < 0 || x1 >= c->width) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, c->width - 1);
  int interior = c->interior_style;
  // Finds the row of a repeating cell, anchored at canvas row 0 and counted from the other end
  // when invert_y is set. With period 8, y = 10 gives row 2, or 5 when inverted.
  auto row = [&](int period) {
    long long r = vekMod(y, period);
    return static_cast<int>(c->invert_y ? period - 1 - r : r);
  };
  switch (interior) {
    case VEK_HOLLOW:
      return;
    case VEK_HATCH: {
      int h = c->hatch_style;
      if (h < 0 || h > 5) h = 0;
      s->hatch_span(x1, x2, y, vekSimHatchRows[h][row(8)]);
      return;
    }
    case VEK_STIPPLE:
      if (c->stipple && c->stipple_size && c->stipple_w > 0 && c->stipple_h > 0) {
        // Rows lie one after another, stipple_w entries each; the offset is computed in size_t so
        // that a large stipple can't overflow int.
        s->stipple_span(x1, x2, y, c->stipple_w,
                        c->stipple + static_cast<size_t>(row(c->stipple_h)) * c->stipple_w);
        return;
      }
      break;
    case VEK_PATTERN:
      if (c->pattern && c->pattern_size && c->pattern_w > 0 && c->pattern_h > 0) {
        s->pattern_span(x1, x2, y, c->pattern_w,
                        c->pattern + static_cast<size_t>(row(c->pattern_h)) * c->pattern_w);
        return;
      }
      break;
    default:
      break;
  }
  s->line(x1, y, x2, y);  // solid, and a missing stipple or pattern
}

// ---- Span writers through the canvas's pixel slot and the simulation's line function ----

namespace {

// Draws [start, end] of row y in colour, one pixel through the pixel slot, longer runs through
// the line function in that foreground.
void run(vekPrivateCanvas* c, int start, int end, int y, vekColor color) {
  // A single pixel takes its colour directly, while a longer run may leave the foreground changed,
  // so the span writers save it first and restore it at the end. vekSimCurrent must be set.
  if (start == end) {
    c->slots.pixel(start, y, color);
  } else {
    if (c->foreground != color) vekForeground(color);
    vekSimCurrent->line(start, y, end, y);
  }
}

}  // namespace

void vekSimPatternSpan(int x1, int x2, int y, int rw, const vekColor* row) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || rw <= 0) return;
  vekColor saved = c->foreground;
  // The column comes from the canvas x, not from the start of the span, so neighbouring spans line
  // up. With rw = 3, a span starting at x = 4 begins at column 1.
  int col = static_cast<int>(vekMod(x1, rw));
  int start = x1;
  vekColor cur = row[col];
  for (int x = x1; x <= x2; x++) {
    vekColor v = row[col];
    if (v != cur) {
      run(c, start, x - 1, y, cur);
      start = x, cur = v;
    }
    if (++col == rw) col = 0;
  }
  // The loop writes a run only when the colour changes, so the last one is still pending here.
  run(c, start, x2, y, cur);
  if (c->foreground != saved) vekForeground(saved);
}

void vekSimStippleSpan(int x1, int x2, int y, int rw, const unsigned char* row) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || rw <= 0) return;
  vekColor saved = c->foreground, bg = c->background;
  bool opaque = c->back_opacity == VEK_OPAQUE;
  // One pass per colour means the foreground changes at most once before it is restored, not at
  // every run. Without an opaque background the clear bytes are left undrawn.
  for (int pass = 0; pass < (opaque ? 2 : 1); pass++) {
    bool want = pass == 0;  // first the set bytes in the foreground, then the clear ones
    vekColor color = want ? saved : bg;
    int col = static_cast<int>(vekMod(x1, rw));
    // A negative start means no open run, which works because vekSimFillSpan passes no negative x.
    int start = -1;
    for (int x = x1; x <= x2; x++) {
      bool in = (row[col] != 0) == want;
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        run(c, start, x - 1, y, color);
        start = -1;
      }
      if (++col == rw) col = 0;
    }
    if (start >= 0) run(c, start, x2, y, color);
  }
  if (c->foreground != saved) vekForeground(saved);
}

void vekSimHatchSpan(int x1, int x2, int y, unsigned char row) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return;
  vekColor saved = c->foreground, bg = c->background;
  bool opaque = c->back_opacity == VEK_OPAQUE;
  int rot = static_cast<int>(vekMod(x1, 8));
  // Brings the bit for x1 to the top, where the loop tests it. For row 0x01 and x1 = 7 the result
  // is 0x80, so the first pixel is set.
  unsigned bits = rot ? ((row << rot) | (row >> (8 - rot))) & 0xFF : row;
  int start = x1;
  bool cur = bits & 0x80;
  for (int x = x1; x <= x2; x++) {
    bool v = bits & 0x80;
    if (v != cur) {
      // Gaps are written in the background colour only when it is opaque.
      if (cur || opaque) run(c, start, x - 1, y, cur ? saved : bg);
      start = x, cur = v;
    }
    bits = ((bits << 1) | (bits >> 7)) & 0xFF;
  }
  if (cur || opaque) run(c, start, x2, y, cur ? saved : bg);
  if (c->foreground != saved) vekForeground(saved);
}
