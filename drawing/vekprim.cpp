// Front end: primitives in canvas pixels, polygons and clip polygons, the clip area, text
// measurement with the text box, and scrolling, routed to the driver or to the simulation.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "vekint.h"

namespace {

// Takes drawing calls in canvas pixels, turns their coordinates into driver coordinates once, and
// passes them to the slots of the active canvas or, where clipping is simulated, through the
// software clip first. A polygon is built over several calls: vekBegin fixes its mode and route,
// the vertex calls append to buffers in the canvas record, and vekEnd sends the list and keeps a
// copy if it is a clip polygon. Clip limits and clip points are stored in driver coordinates and
// converted back when queried. The array below is the storage vekGetClipPoly returns, so each
// successful query overwrites the one before.
vekPoint clipPolyResult[VEK_CLIPPOLY_STATIC];

// Largest polygon accepted; vertices beyond it are dropped.
constexpr int kMaxVertices = 1 << 24;

// A point passes the software point clip.
bool pointVisible(const vekPrivateCanvas* c, int x, int y) {
  // Expects driver coordinates, so callers convert first. When the driver does the clipping,
  // neither test applies and the point passes.
  if (vekSimClipsArea(c) && !vekSimPointInRect(x, y)) return false;
  if (vekSimClipsPoly(c) && !vekSimPointInPolygon(x, y)) return false;
  return true;
}

// Grows a point buffer to room for capacity + 1 points, recording the capacity only on success.
template <typename P>
bool growPoints(P** buffer, int* capacity, int needed) {
  if (needed <= *capacity && *buffer) return true;
  // Capacity grows by 100 up to 1600 and doubles from there: 1601 points after a capacity of 1600
  // give 3200.
  int64_t cap = *capacity > 0 ? *capacity : 100;
  while (cap < needed) cap = cap < 1600 ? cap + 100 : cap * 2;
  // Doubling can overshoot the limit, so the capacity is cut back to it; only a request above the
  // limit itself then fails.
  if (cap > kMaxVertices) cap = kMaxVertices;
  if (cap < needed) return false;
  // On failure realloc leaves the old block alive, and since buffer and capacity are still
  // unchanged, the points gathered so far stay usable.
  auto* grown = static_cast<P*>(realloc(*buffer, size_t(cap + 1) * sizeof(P)));
  if (!grown) return false;
  // Only the new tail is cleared. Growing from 100 to 200, the old block held 101 points, so the
  // 100 after them are zeroed.
  int old = *buffer ? *capacity + 1 : 0;
  memset(grown + old, 0, size_t(cap + 1 - old) * sizeof(P));
  *buffer = grown;
  *capacity = int(cap);
  return true;
}

// Reduces an angle into (-360, 360) keeping its sign, as fmod does.
void reduceAngles(double* a1, double* a2) {
  *a1 = std::fmod(*a1, 360.0);
  *a2 = std::fmod(*a2, 360.0);
  // Callers refuse equal angles beforehand, so equality here comes from whole turns: 0 and 360
  // reduce to 0 and 0 and become 0 and 360, a full circle. Likewise 350 to 370 reduces to 350 and
  // 10 and ends as 350 to 370.
  if (*a2 <= *a1) *a2 += 360.0;
}

}  // namespace

void vekPixel(int x, int y, vekColor color) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  vekToDriver(c, &x, &y);
  if (!pointVisible(c, x, y)) return;
  wdNotifyCoordMode(0);
  c->slots.pixel(x, y, color);
}

void vekMark(int x, int y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  // Must come before the conversion: vekPixel converts for itself, and converted values would get
  // the origin and the y inversion twice.
  if (c->mark_size == 1) {
    vekPixel(x, y, c->foreground);
    return;
  }
  vekToDriver(c, &x, &y);
  if (!pointVisible(c, x, y)) return;
  wdNotifyCoordMode(0);
  c->slots.mark(x, y);
}

void vekLine(int x1, int y1, int x2, int y2) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  // A line of zero length becomes one foreground pixel, handed on while the coordinates are still
  // canvas ones.
  if (x1 == x2 && y1 == y2) {
    vekPixel(x1, y1, c->foreground);
    return;
  }
  vekToDriver(c, &x1, &y1);
  vekToDriver(c, &x2, &y2);
  wdNotifyCoordMode(0);
  // With VEK_SIM_LINE set, the whole line goes to the slot uncut. Otherwise the area clip shortens
  // the end points in place, while the polygon clip takes over the drawing and the slot is not
  // called here.
  if (!(c->sim_bits & VEK_SIM_LINE)) {
    if (vekSimClipsArea(c) && !vekSimClipLine(&x1, &y1, &x2, &y2)) return;
    if (vekSimClipsPoly(c)) {
      vekSimClipLinePoly(x1, y1, x2, y2);
      return;
    }
  }
  c->slots.line(x1, y1, x2, y2);
}

void vekRect(int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !vekCheckBox(xmin, xmax, ymin, ymax)) return;
  vekRectToDriver(c, &xmin, &xmax, &ymin, &ymax);
  wdNotifyCoordMode(0);
  // The outline is clipped side by side, not as a smaller rectangle. With x from 0 to 10 and a
  // clip area starting at 5, the left side has to vanish, not reappear at 5.
  const int sides[4][4] = {{xmin, ymin, xmin, ymax},
                           {xmin, ymax, xmax, ymax},
                           {xmax, ymax, xmax, ymin},
                           {xmax, ymin, xmin, ymin}};
  if (vekSimClipsArea(c)) {
    // The sides are already cut, so clipping is off while they go to the line slot. The test above
    // has established that the mode was VEK_CLIPAREA, which is what gets restored.
    vekClip(VEK_CLIPOFF);
    for (const auto& s : sides) {
      int a = s[0], b = s[1], d = s[2], e = s[3];
      if (vekSimClipLine(&a, &b, &d, &e)) c->slots.line(a, b, d, e);
    }
    vekClip(VEK_CLIPAREA);
    return;
  }
  if (vekSimClipsPoly(c)) {
    for (const auto& s : sides) vekSimClipLinePoly(s[0], s[1], s[2], s[3]);
    return;
  }
  c->slots.rect(xmin, xmax, ymin, ymax);
}

void vekBox(int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !vekCheckBox(xmin, xmax, ymin, ymax)) return;
  // The hollow case leaves before the conversion because vekRect expects canvas coordinates.
  if (c->interior_style == VEK_HOLLOW) {
    vekRect(xmin, xmax, ymin, ymax);
    return;
  }
  vekRectToDriver(c, &xmin, &xmax, &ymin, &ymax);
  wdNotifyCoordMode(0);
  if (!(c->sim_bits & VEK_SIM_BOX)) {
    // A filled box cut by a rectangle is still a box, so its limits are simply narrowed; a polygon
    // clip needs vekSimBox instead.
    if (vekSimClipsArea(c) && !vekSimClipBox(&xmin, &xmax, &ymin, &ymax)) return;
    if (vekSimClipsPoly(c)) {
      vekSimBox(xmin, xmax, ymin, ymax);
      return;
    }
  }
  c->slots.box(xmin, xmax, ymin, ymax);
}

void vekArc(int xc, int yc, int w, int h, double a1, double a2) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  // Equal angles are refused before the reduction, which would turn 90 to 90 into 90 to 450, a
  // full circle. Infinite angles would make fmod return NaN.
  if (!c || a1 == a2 || w <= 0 || h <= 0 || !std::isfinite(a1) || !std::isfinite(a2)) return;
  reduceAngles(&a1, &a2);
  vekToDriver(c, &xc, &yc);
  wdNotifyCoordMode(0);
  // An arc is not cut here: with a simulated clip in force it goes whole to vekSimArc, unless
  // VEK_SIM_ARC already sends it elsewhere through the slot.
  if (!(c->sim_bits & VEK_SIM_ARC) && vekClipSimulated(c) && c->clip_mode != VEK_CLIPOFF)
    vekSimArc(xc, yc, w, h, a1, a2);
  else
    c->slots.arc(xc, yc, w, h, a1, a2);
}

void vekSector(int xc, int yc, int w, int h, double a1, double a2) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  // A hollow sector is drawn as its arc alone, without the two radii; vekArc makes its own checks
  // and conversion.
  if (c->interior_style == VEK_HOLLOW) {
    vekArc(xc, yc, w, h, a1, a2);
    return;
  }
  if (a1 == a2 || w <= 0 || h <= 0 || !std::isfinite(a1) || !std::isfinite(a2)) return;
  reduceAngles(&a1, &a2);
  vekToDriver(c, &xc, &yc);
  wdNotifyCoordMode(0);
  if (!(c->sim_bits & VEK_SIM_SECTOR) && vekClipSimulated(c) && c->clip_mode != VEK_CLIPOFF)
    vekSimSector(xc, yc, w, h, a1, a2);
  else
    c->slots.sector(xc, yc, w, h, a1, a2);
}

void vekText(int x, int y, const char* text) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !text || !text[0]) return;
  vekToDriver(c, &x, &y);
  wdNotifyCoordMode(0);
  if (vekSimClipsArea(c) && !vekSimClipText(x, y, text)) return;
  c->slots.text(x, y, text);
}

void vekBegin(int mode) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  c->poly_simulated = 0;
  // Must precede the routing test, so that a hollow fill is judged by VEK_SIM_POLYLINE and not by
  // VEK_SIM_POLYGON.
  if (mode == VEK_FILL && c->interior_style == VEK_HOLLOW) mode = VEK_CLOSED_LINES;
  if (((mode == VEK_OPEN_LINES || mode == VEK_CLOSED_LINES) && (c->sim_bits & VEK_SIM_POLYLINE)) ||
      (mode == VEK_FILL && (c->sim_bits & VEK_SIM_POLYGON)) || vekClipSimulated(c))
    c->poly_simulated = 1;
  // A failed allocation is not reported here: the vertex calls try again, and vekEnd checks the
  // buffer it needs.
  growPoints(&c->vertices, &c->pixel_capacity, 100);
  growPoints(&c->world_vertices, &c->world_capacity, 100);
  c->vertex_count = 0;
  c->poly_mode = mode;
}

void vekVertex(int x, int y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  // Both vertex lists share vertex_count, and the kind of the last vertex decides which list
  // vekEnd reads, so a polygon must keep to one kind.
  c->world_poly = 0;
  // Conversion happens per vertex, so a change of origin between two calls affects only the later
  // vertices.
  vekToDriver(c, &x, &y);
  if (!growPoints(&c->vertices, &c->pixel_capacity, c->vertex_count + 1)) return;
  c->vertices[c->vertex_count].x = x;
  c->vertices[c->vertex_count].y = y;
  c->vertex_count++;
}

// Appends a world vertex for a driver with a world polygon slot (called by wdVertex).
void vekWorldVertex(double x, double y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  c->world_poly = 1;
  if (!growPoints(&c->world_vertices, &c->world_capacity, c->vertex_count + 1)) return;
  c->world_vertices[c->vertex_count].x = x;
  c->world_vertices[c->vertex_count].y = y;
  c->vertex_count++;
}

void vekEnd(void) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  int n = c->vertex_count, mode = c->poly_mode;
  // Cleared before the checks, so a second vekEnd without new vertices does nothing.
  c->vertex_count = 0;
  // Open lines need two points, the other modes three. A clip polygon that is too short leaves the
  // stored one in place.
  if (n < 2 || (mode != VEK_OPEN_LINES && n < 3)) return;
  bool world = c->world_poly && c->slots.wpoly && c->world_vertices;
  if (!world && !c->vertices) return;
  // Only pixel polygons go to the simulation; a world polygon uses its slot even when
  // poly_simulated is set.
  if (c->poly_simulated && !world) {
    wdNotifyCoordMode(0);
    vekSimPoly(mode, c->vertices, n);
  } else if (world) {
    wdNotifyCoordMode(1);
    c->slots.wpoly(mode, c->world_vertices, n);
  } else {
    wdNotifyCoordMode(0);
    c->slots.poly(mode, c->vertices, n);
  }
  if (mode == VEK_CLIP) {
    // At most one of the two copies exists at a time, so both are dropped first. If the new copy
    // cannot be allocated, its count stays 0.
    free(c->clip_poly);
    free(c->world_clip_poly);
    c->clip_poly = nullptr;
    c->world_clip_poly = nullptr;
    c->clip_poly_count = 0;
    c->world_clip_poly_count = 0;
    if (world) {
      c->world_clip_poly = vekCopyWorldPoints(c->world_vertices, n);
      if (c->world_clip_poly) c->world_clip_poly_count = n;
    } else {
      c->clip_poly = vekCopyPoints(c->vertices, n);
      if (c->clip_poly) c->clip_poly_count = n;
    }
  }
}

void vekClipArea(int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !vekCheckBox(xmin, xmax, ymin, ymax)) return;
  // Limits given the wrong way round are exchanged, as the device regions take them.
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) std::swap(ymin, ymax);
  // Ordering comes first because this call exchanges y itself. On an inverted canvas of height 100
  // without an origin, y 10 to 30 becomes 89 and 69, stored as 69 to 89.
  vekRectToDriver(c, &xmin, &xmax, &ymin, &ymax);
  if (xmin == c->clip_xmin && xmax == c->clip_xmax && ymin == c->clip_ymin && ymax == c->clip_ymax)
    return;
  wdNotifyCoordMode(0);
  // The slot receives addresses and may adjust the limits, so they are stored only after the call.
  c->slots.cliparea(&xmin, &xmax, &ymin, &ymax);
  c->clip_xmin = xmin;
  c->clip_xmax = xmax;
  c->clip_ymin = ymin;
  c->clip_ymax = ymax;
}

int vekGetClipArea(int* xmin, int* xmax, int* ymin, int* ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return -1;
  int x0 = c->clip_xmin, x1 = c->clip_xmax, y0 = c->clip_ymin, y1 = c->clip_ymax;
  vekFromDriver(c, &x0, &y0);
  vekFromDriver(c, &x1, &y1);
  // Inversion reverses the order again: 69 to 89 at height 100 comes back as 30 and 10, exchanged
  // to 10 to 30.
  if (c->invert_y) {
    int t = y0;
    y0 = y1;
    y1 = t;
  }
  if (xmin) *xmin = x0;
  if (xmax) *xmax = x1;
  if (ymin) *ymin = y0;
  if (ymax) *ymax = y1;
  return c->clip_mode;
}

vekPoint* vekGetClipPoly(int* count) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) {
    if (count) *count = 0;
    return nullptr;
  }
  // The count is reported even when the polygon is too large for the static array and NULL is
  // returned, so callers must test the pointer.
  if (count) *count = c->clip_poly_count;
  if (!c->clip_poly || c->clip_poly_count == 0 || c->clip_poly_count > VEK_CLIPPOLY_STATIC)
    return nullptr;
  for (int i = 0; i < c->clip_poly_count; i++) {
    clipPolyResult[i] = c->clip_poly[i];
    vekFromDriver(c, &clipPolyResult[i].x, &clipPolyResult[i].y);
  }
  return clipPolyResult;
}

void vekFontDim(int* max_width, int* height, int* ascent, int* descent) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  int mw = 0, h = 0, a = 0, d = 0;
  if (c) c->slots.fontdim(&mw, &h, &a, &d);
  if (max_width) *max_width = mw;
  if (height) *height = h;
  if (ascent) *ascent = a;
  if (descent) *descent = d;
}

void vekTextSize(const char* text, int* width, int* height) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  int w = 0, h = 0;
  if (c && text) c->slots.textsize(text, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void vekTextBox(int x, int y, const char* text, int* xmin, int* xmax, int* ymin, int* ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !text) return;
  int w = 0, h = 0, height = 0, ascent = 0;
  c->slots.textsize(text, &w, &h);
  // This call relies on the fontdim slot accepting null for values not wanted.
  c->slots.fontdim(nullptr, &height, &ascent, nullptr);
  int d = height - ascent;
  int64_t cx = x, cy = y;
  int align = c->text_alignment;
  double theta = c->text_orientation;
  // Each alignment yields the centre of the box. With width 40 and x 100, case 3 gives centre 120
  // and a box from 100 to 139.
  if (theta == 0) {
    switch (align) {
      case 3: case 5: case 7: case 9: cx = int64_t(x) + w / 2; break;
      case 2: case 4: case 6: case 11: cx = int64_t(x) - w / 2; break;
      default: break;
    }
    switch (align) {
      case 1: case 6: case 7: cy = int64_t(y) + h / 2; break;
      case 2: case 3: case 8: cy = y; break;
      // Baseline cases: with height 20, a part of 4 below the baseline and y 50, the centre is 56
      // and the box starts at 46.
      case 9: case 10: case 11: cy = int64_t(y) + h / 2 - d; break;
      default: cy = int64_t(y) - h / 2; break;
    }
  } else {
    double cs = std::cos(theta / 57.296), sn = std::sin(theta / 57.296);
    // The rotated box encloses the text at every angle (absolute projections).
    int wr = vekTrunc(std::fabs(w * cs) + std::fabs(h * sn));
    int hr = vekTrunc(std::fabs(h * cs) + std::fabs(w * sn));
    // Offsets use the unrotated half sizes, with m the distance from baseline to centre. Below, o
    // and r project the half width, u and t the half height.
    int hw = w / 2, hh = h / 2, m = hh - d;
    double r = sn * hw, o = cs * hw, u = cs * hh, t = sn * hh;
    auto T = [](double v) { return int64_t(vekTrunc(v)); };
    switch (align) {
      case 0: cx = x + T(t); cy = y - T(u); break;
      case 1: cx = x - T(t); cy = y + T(u); break;
      case 2: cx = x - T(o); cy = y - T(r); break;
      case 3: cx = x + T(o); cy = y + T(r); break;
      case 4: cx = x + T(t - o); cy = y - T(u + r); break;
      case 5: cx = x + T(t + o); cy = y - T(u - r); break;
      case 6: cx = x - T(t + o); cy = y + T(u - r); break;
      case 7: cx = x - T(t - o); cy = y + T(u + r); break;
      case 9: cx = x + T(o - sn * m); cy = y + T(r + cs * m); break;
      case 10: cx = x - T(sn * m); cy = y + T(cs * m); break;
      case 11: cx = x - T(o + sn * m); cy = y + T(cs * m - r); break;
      default: break;
    }
    w = wr;
    h = hr;
  }
  // Limits are inclusive, so a width of 0 gives xmax one less than xmin. The sums stay in 64 bits
  // until saturated.
  int64_t x0 = cx - w / 2, y0 = cy - h / 2;
  if (xmin) *xmin = vekSat(x0);
  if (ymin) *ymin = vekSat(y0);
  if (xmax) *xmax = vekSat(x0 + w - 1);
  if (ymax) *ymax = vekSat(y0 + h - 1);
}

void vekScrollArea(int xmin, int xmax, int ymin, int ymax, int dx, int dy) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !vekCheckBox(xmin, xmax, ymin, ymax) || (dx == 0 && dy == 0)) return;
  vekRectToDriver(c, &xmin, &xmax, &ymin, &ymax);
  // A displacement only changes sign, without height or origin. INT_MIN has no positive
  // counterpart in int, so INT_MAX stands in.
  if (c->invert_y) dy = dy == INT_MIN ? INT_MAX : -dy;
  wdNotifyCoordMode(0);
  c->slots.scrollarea(xmin, xmax, ymin, ymax, dx, dy);
}

void vekScrollAreaCompat(int xmin, int xmax, int ymin, int ymax, int dx, int dy) {
  vekScrollArea(xmin, xmax, ymin, ymax, dx, dy);
}
