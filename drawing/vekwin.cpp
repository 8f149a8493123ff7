// GDI base driver: the record on a window or memory DC, pens and brushes made lazily from the
// foreground, tiling of colour patterns and stipples, the primitives with their coverage
// corrections, clip regions, palettes and the driver attributes.
#include <win32/kernel.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vekwinint.h"

// Draws on a GDI device context through functions that vekwinInitTable installs in a canvas's slot
// table. The drawing slots act on vekwinCur, which the activate slot sets, and return without
// drawing when it is null. Setting the foreground just stores a colour; the next primitive notices
// the difference through vekwinRefreshPen or vekwinRefreshBrush and remakes its tool before
// drawing. Fills then go either to a GDI brush or to tile, which repeats a bitmap cell under a
// clip region. vekwinCreateCanvas has to run before any of this, and vekwinKillCanvas needs the DC
// still open to deselect what it deletes.
static_assert(sizeof(vekPoint) == sizeof(POINT), "vekPoint has the layout of POINT");

vekwinCanvas* vekwinCur = nullptr;

namespace {

// Cached platform id; -1 means not asked yet, so vekwinPlatform queries the system once until
// vekwinResetPlatform puts -1 back.
int platformId = -1;
// Holds a count byte followed by the dashes. getUserLineStyle returns this one shared buffer, so a
// later call overwrites the earlier result.
unsigned char userLineStyleResult[VEKWIN_MAX_DASHES + 1];

// Cells other than 8 x 8 are tiled by hand where brushes only paint 8 x 8 (not on NT).
bool tilesCell(const vekwinCanvas* w, int cw, int ch) {
  // A '0' in the SIMPATTERN8X8 flag turns hand tiling off, and every cell size then goes through
  // the pattern brush.
  if (w->sim_pattern_8x8[0] == '0' || vekwinPlatform() == VER_PLATFORM_WIN32_NT)
    return false;
  return !(cw == 8 && ch == 8);
}

// Decides between tile and a brush for a fill. Solid and hatch interiors have no cell, so they
// never tile.
bool tilingApplies(const vekwinCanvas* w, int style) {
  const vekPrivateCanvas* c = w->canvas;
  if (style == VEK_STIPPLE) return tilesCell(w, c->stipple_w, c->stipple_h);
  if (style == VEK_PATTERN) return tilesCell(w, c->pattern_w, c->pattern_h);
  return false;
}

// Takes ownership of pen. The old pen is first replaced in the DC by the one that preceded it,
// because GDI does not delete an object that is still selected.
void selectPen(vekwinCanvas* w, HPEN pen) {
  if (w->pen) {
    SelectObject(w->dc, w->previous_pen);
    DeleteObject(w->pen);
  }
  w->pen = pen;
  w->previous_pen = static_cast<HPEN>(SelectObject(w->dc, pen));
}

// Same ownership and order as selectPen: put the earlier brush back, delete ours, then select the
// new one and remember what it displaced.
void selectBrush(vekwinCanvas* w, HBRUSH brush) {
  if (w->brush) {
    SelectObject(w->dc, w->previous_brush);
    DeleteObject(w->brush);
  }
  w->brush = brush;
  w->previous_brush = static_cast<HBRUSH>(SelectObject(w->dc, brush));
}

// Rebuilds the pen from the foreground, width, style and dash list, and records the colour used so
// that vekwinRefreshPen can tell when it is out of date.
void makePen(vekwinCanvas* w) {
  w->pen_description.lopnColor = w->foreground;
  LOGBRUSH lb = {BS_SOLID, w->foreground, 0};
  int width = w->pen_description.lopnWidth.x;
  HPEN pen = nullptr;
  // CreatePenIndirect honours dash styles only for thin pens, so on NT other widths use a
  // geometric pen. User dashes, when present, take the place of the predefined style.
  if (vekwinPlatform() == VER_PLATFORM_WIN32_NT && width != 1) {
    if (w->dash_count > 0)
      pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, DWORD(width), &lb, DWORD(w->dash_count), w->dashes);
    else
      pen = ExtCreatePen(PS_GEOMETRIC | w->pen_description.lopnStyle, DWORD(width), &lb, 0, nullptr);
  } else if (vekwinPlatform() == VER_PLATFORM_WIN32_NT && width == 1 && w->dash_count > 0) {
    // A cosmetic pen must have width 1, which the condition guarantees here.
    pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, DWORD(width), &lb, DWORD(w->dash_count), w->dashes);
  }
  // Covers the other platforms, plain pens of width 1, and a failed ExtCreatePen.
  if (!pen) pen = CreatePenIndirect(&w->pen_description);
  selectPen(w, pen);
}

// The clip region of the current mode, or NULL.
HRGN clipRegionCopy(vekwinCanvas* w) {
  // Builds a new region which the caller must delete. The canvas clip limits are inclusive while
  // GDI regions leave out their right and bottom edges, hence the + 1.
  const vekPrivateCanvas* c = w->canvas;
  if (c->clip_mode == VEK_CLIPAREA)
    return CreateRectRgn(c->clip_xmin, c->clip_ymin, vekwinAdd(c->clip_xmax, 1), vekwinAdd(c->clip_ymax, 1));
  if (c->clip_mode == VEK_CLIPPOLYGON && w->clip_poly_count > 0)
    return CreatePolygonRgn(w->clip_poly, w->clip_poly_count, ALTERNATE);
  return nullptr;
}

// Fills a region by repeating the work cell over its bounding box.
void tile(vekwinCanvas* w, HRGN shape, int style, int left, int top, int right, int bottom) {
  // Owns shape and deletes it on each path, including the early returns, so callers can pass a
  // freshly created region directly. The right and bottom limits are exclusive.
  const vekPrivateCanvas* c = w->canvas;
  HDC cell = style == VEK_PATTERN ? w->pattern_dc : w->stipple_dc;
  int cw = style == VEK_PATTERN ? c->pattern_w : c->stipple_w;
  int ch = style == VEK_PATTERN ? c->pattern_h : c->stipple_h;
  if (!shape) return;
  if (!cell || cw <= 0 || ch <= 0) {
    DeleteObject(shape);
    return;
  }
  // Selecting shape replaces the DC's clip region, so the user's clipping has to be intersected
  // into it first or the tiles would spill outside.
  if (HRGN clip = clipRegionCopy(w)) {
    CombineRgn(shape, shape, clip, RGN_AND);
    DeleteObject(clip);
  }
  // From here the blits can copy whole cells; this clip region cuts them to the outline of the
  // shape.
  SelectClipRgn(w->dc, shape);
  // Only the cells that can reach the device are blitted.
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > c->width) right = c->width;
  if (bottom > c->height) bottom = c->height;
  if (right <= left || bottom <= top) {
    // Puts the user's clip region back. A null clip_region means no clipping, which SelectClipRgn
    // accepts.
    SelectClipRgn(w->dc, w->clip_region);
    DeleteObject(shape);
    return;
  }
  // The grid starts at a multiple of the cell size measured from the device origin, not from the
  // shape, so neighbouring fills join without a seam.
  int x0 = cw * (left / cw), y0 = ch * (top / ch);
  // The extra cell makes up for the grid starting left of or above the box. With left 10, right 30
  // and cw 16, x0 is 0 and nx is 35 / 16 + 1 = 3, covering 0 to 47; two cells would end at 31,
  // which happens to suffice here, but a box from 15 to 33 needs the third.
  int nx = (right + cw - left - 1) / cw + 1, ny = (bottom + ch - top - 1) / ch + 1;
  for (int i = 0; i < ny; i++)
    for (int j = 0; j < nx; j++) BitBlt(w->dc, x0 + j * cw, y0 + i * ch, cw, ch, cell, 0, 0, w->image_rop);
  SelectClipRgn(w->dc, w->clip_region);
  DeleteObject(shape);
}

// Drops points that lie on a straight horizontal or vertical run (clip polygons, tiled fills).
int cleanPoints(const POINT* in, int n, POINT* out) {
  // Writes at most n points to out and returns how many were kept. The first and last points
  // always stay.
  int k = 0;
  for (int i = 0; i < n; i++) {
    if (k > 0 && i + 1 < n) {
      // Compares with the last point kept, not the last one read, so a long run shrinks to its
      // ends: (0,0), (5,0), (10,0), (10,10) becomes (0,0), (10,0), (10,10).
      const POINT& p = out[k - 1];
      const POINT& q = in[i + 1];
      if ((in[i].x == p.x && in[i].x == q.x) || (in[i].y == p.y && in[i].y == q.y)) continue;
    }
    out[k++] = in[i];
  }
  return k;
}

void setPixel(int x, int y, vekColor color) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  // SetPixelV does not exist on Win32s; elsewhere it is preferred because it does not have to
  // return the colour painted.
  if (vekwinPlatform() == VER_PLATFORM_WIN32s)
    SetPixel(w->dc, x, y, vekwinColorRef(w, color));
  else
    SetPixelV(w->dc, x, y, vekwinColorRef(w, color));
}

void line(int x1, int y1, int x2, int y2) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  vekwinRefreshPen(w);
  MoveToEx(w->dc, x1, y1, nullptr);
  LineTo(w->dc, x2, y2);
  // LineTo leaves out its end point, so that pixel is set separately. Without it a line from a
  // point to itself would draw nothing.
  SetPixelV(w->dc, x2, y2, w->foreground);
}

void polyline(vekwinCanvas* w, const POINT* pts, int n) {
  vekwinRefreshPen(w);
  // Long polylines are sent in pieces on this platform. The step is one less than the piece length
  // so that consecutive pieces share a point and stay joined: 20000 points go out as 0 to 14999
  // and 14999 to 19999.
  if (vekwinPlatform() == VER_PLATFORM_WIN32_WINDOWS && n > 15000) {
    // Stopping at n - 1 avoids a last piece made of a single point.
    for (int start = 0; start < n - 1; start += 14999) {
      int count = n - start < 15000 ? n - start : 15000;
      Polyline(w->dc, pts + start, count);
    }
    return;
  }
  Polyline(w->dc, pts, n);
}

void poly(int mode, vekPoint* points, int n) {
  vekwinCanvas* w = vekwinCur;
  if (!w || n <= 0) return;
  // The points are used in place as POINT, which the layout assertion at the top of the file
  // permits. Modes that close the figure write points[n], so the caller's array needs room for n +
  // 1 points and its contents change.
  auto* pts = reinterpret_cast<POINT*>(points);
  switch (mode) {
    case VEK_FILL: {
      pts[n] = pts[0];
      const int style = w->canvas->interior_style;
      if (tilingApplies(w, style)) {
        POINT* clean = static_cast<POINT*>(malloc(size_t(n + 1) * sizeof(POINT)));
        if (!clean) return;
        int k = cleanPoints(pts, n + 1, clean);
        // The bounding box limits how many cells tile has to blit; the polygon region itself
        // decides which pixels are painted.
        RECT box = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (int i = 1; i < n; i++) {
          if (pts[i].x < box.left) box.left = pts[i].x;
          if (pts[i].x > box.right) box.right = pts[i].x;
          if (pts[i].y < box.top) box.top = pts[i].y;
          if (pts[i].y > box.bottom) box.bottom = pts[i].y;
        }
        tile(w, CreatePolygonRgn(clean, k, ALTERNATE), style, box.left, box.top, box.right, box.bottom);
        free(clean);
        return;
      }
      vekwinRefreshBrush(w);
      HPEN outline = nullptr;
      // Polygon filled with a null pen misses the right and bottom edge pixels. A one-pixel solid
      // outline in the fill colour adds them, unless SIMPENFILLPOLY is '0' or the interior is not
      // solid, where an outline would show against the pattern.
      if (style == VEK_SOLID && w->sim_pen_fill_poly[0] != '0') {
        outline = CreatePen(PS_SOLID, 1, w->foreground);
        SelectObject(w->dc, outline);
      } else {
        SelectObject(w->dc, w->null_pen);
      }
      Polygon(w->dc, pts, n + 1);
      // The temporary outline must leave the DC before it can be deleted, so the selection comes
      // first.
      SelectObject(w->dc, w->pen ? w->pen : w->null_pen);
      if (outline) DeleteObject(outline);
      return;
    }
    case VEK_CLOSED_LINES:
      pts[n] = pts[0];
      polyline(w, pts, n + 1);
      return;
    case VEK_OPEN_LINES:
      polyline(w, pts, n);
      return;
    case VEK_CLIP: {
      pts[n] = pts[0];
      // The new list is allocated before the old one is freed, so running out of memory leaves the
      // previous clip polygon in force.
      auto* kept = static_cast<POINT*>(malloc(size_t(n + 1) * sizeof(POINT)));
      if (!kept) return;
      int k = cleanPoints(pts, n + 1, kept);
      free(w->clip_poly);
      w->clip_poly = kept;
      w->clip_poly_count = k;
      // In other modes the points are just stored, and clip builds the region from them when
      // polygon clipping is switched on.
      if (w->canvas->clip_mode == VEK_CLIPPOLYGON) {
        HRGN rgn = CreatePolygonRgn(w->clip_poly, w->clip_poly_count, ALTERNATE);
        // SelectClipRgn copies the region, so rgn remains ours. It is kept in clip_region because
        // tile and vekwinRestoreDC select it again.
        SelectClipRgn(w->dc, rgn);
        if (w->clip_region) DeleteObject(w->clip_region);
        w->clip_region = rgn;
      }
      return;
    }
    default:
      return;
  }
}

void rect(int xmin, int xmax, int ymin, int ymax) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  vekwinRefreshPen(w);
  // Rectangle fills as well as outlines, so a null brush is selected to leave the inside
  // untouched.
  HGDIOBJ old = SelectObject(w->dc, GetStockObject(NULL_BRUSH));
  // Rectangle excludes its right and bottom coordinates, while xmax and ymax are part of the
  // figure.
  Rectangle(w->dc, xmin, ymin, vekwinAdd(xmax, 1), vekwinAdd(ymax, 1));
  SelectObject(w->dc, w->brush ? static_cast<HGDIOBJ>(w->brush) : old);
}

void box(int xmin, int xmax, int ymin, int ymax) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  vekwinRefreshBrush(w);
  const int style = w->canvas->interior_style;
  if (tilingApplies(w, style)) {
    int r = vekwinAdd(xmax, 1), b = vekwinAdd(ymax, 1);
    tile(w, CreateRectRgn(xmin, ymin, r, b), style, xmin, ymin, r, b);
    return;
  }
  SelectObject(w->dc, w->null_pen);
  // One of the two extra units is for the excluded right and bottom edges, the other for the row
  // and column lost with a null pen. For xmin 0 and xmax 9, a right edge of 11 paints columns 0 to
  // 9.
  Rectangle(w->dc, xmin, ymin, vekwinAdd(xmax, 2), vekwinAdd(ymax, 2));
  SelectObject(w->dc, w->pen ? w->pen : w->null_pen);
}

// Gives the point of the ellipse at a parametric angle, w and h being full diameters. The sine is
// subtracted because y grows downwards here, which keeps positive angles counter-clockwise on
// screen.
POINT arcPoint(int xc, int yc, int w, int h, double degrees) {
  double rad = degrees * M_PI / 180.0;
  POINT p;
  p.x = vekSat(int64_t(xc) + int64_t(std::floor(std::cos(rad) * w / 2 + 0.5)));
  p.y = vekSat(int64_t(yc) - int64_t(std::floor(std::sin(rad) * h / 2 + 0.5)));
  return p;
}

void arc(int xc, int yc, int w, int h, double a1, double a2) {
  vekwinCanvas* r = vekwinCur;
  if (!r) return;
  vekwinRefreshPen(r);
  POINT s = arcPoint(xc, yc, w, h, a1), e = arcPoint(xc, yc, w, h, a2);
  // Arc draws from s to e, counter-clockwise by default. The + 1 offsets the excluded right and
  // bottom edges of the bounding box.
  Arc(r->dc, vekwinAdd(xc, -(w / 2)), vekwinAdd(yc, -(h / 2)), vekwinAdd(xc, int64_t(w / 2) + 1),
      vekwinAdd(yc, int64_t(h / 2) + 1), s.x, s.y, e.x, e.y);
}

// The point where a ray from the centre at the given angle leaves the box.
POINT sidePoint(int xc, int yc, const RECT& b, double degrees) {
  // fmod keeps the sign of its argument, so negative angles are shifted into 0 to 360: -90 becomes
  // 270 and picks the bottom side.
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  double t = std::tan(a * M_PI / 180.0);
  auto round = [](double v) { return int64_t(std::llround(v)); };
  int64_t x, y;
  // The side is chosen by the 45 degree diagonals, and the other coordinate follows from the
  // tangent. Sides that are hit steeply divide by it instead, so its huge values near 90 and 270
  // give an offset near zero.
  if (a < 45 || a > 315) {
    x = b.right;
    y = yc - round((double(b.right) - xc) * t);
  } else if (a <= 135) {
    y = b.top;
    x = xc + (t != 0 ? round((double(yc) - b.top) / t) : 0);
  } else if (a < 225) {
    x = b.left;
    y = yc + round((double(xc) - b.left) * t);
  } else {
    y = b.bottom;
    x = xc - (t != 0 ? round((double(b.bottom) - yc) / t) : 0);
  }
  POINT p;
  p.x = vekSat(x);
  p.y = vekSat(y);
  return p;
}

// Returns a new region, the ellipse cut by a wedge polygon, for tile to consume. The wedge runs
// from the centre to the box edge at a1, round the box corners in between, and back from the edge
// at a2.
HRGN sectorRegion(int xc, int yc, const RECT& b, double a1, double a2) {
  HRGN ellipse = CreateEllipticRgn(b.left, b.top, b.right, b.bottom);
  POINT pts[8];
  int n = 0;
  pts[n++] = {xc, yc};
  pts[n++] = sidePoint(xc, yc, b, a1);
  // Box corners in angle order between the two rays (counter-clockwise on screen).
  const POINT corners[4] = {{b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}, {b.right, b.bottom}};
  const double cornerAngles[4] = {45, 135, 225, 315};
  double start = std::fmod(a1, 360.0);
  if (start < 0) start += 360.0;
  double span = a2 - a1;
  // Two rounds of corners handle sectors that cross 0 degrees: from -90 to 90, start is 270 and
  // the end 450, so the corners at 315 and 45 + 360 = 405 are taken. Stopping at n < 7 leaves a
  // place in pts for the closing ray.
  for (int k = 0; k < 8 && n < 7; k++) {
    double ca = cornerAngles[k % 4] + (k >= 4 ? 360 : 0);
    if (ca > start && ca < start + span) pts[n++] = corners[k % 4];
  }
  pts[n++] = sidePoint(xc, yc, b, a2);
  HRGN wedge = CreatePolygonRgn(pts, n, ALTERNATE);
  // The corners matter here: without them the straight edge between the two rays could cut off
  // part of the ellipse.
  CombineRgn(ellipse, ellipse, wedge, RGN_AND);
  DeleteObject(wedge);
  return ellipse;
}

void sector(int xc, int yc, int w, int h, double a1, double a2) {
  vekwinCanvas* r = vekwinCur;
  if (!r) return;
  vekwinRefreshBrush(r);
  POINT s = arcPoint(xc, yc, w, h, a1), e = arcPoint(xc, yc, w, h, a2);
  // The + 2 matches box: one unit for the excluded edge and one for the null pen used with Pie.
  RECT b = {vekwinAdd(xc, -(w / 2)), vekwinAdd(yc, -(h / 2)), vekwinAdd(xc, int64_t(w / 2) + 2),
            vekwinAdd(yc, int64_t(h / 2) + 2)};
  const int style = r->canvas->interior_style;
  if (tilingApplies(r, style)) {
    tile(r, sectorRegion(xc, yc, b, a1, a2), style, b.left, b.top, b.right, b.bottom);
    return;
  }
  SelectObject(r->dc, r->null_pen);
  Pie(r->dc, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
  SelectObject(r->dc, r->pen ? r->pen : r->null_pen);
}

void scrollArea(int xmin, int xmax, int ymin, int ymax, int dx, int dy) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  RECT rc = {xmin, ymin, vekwinAdd(xmax, 1), vekwinAdd(ymax, 1)};
  ScrollDC(w->dc, dx, dy, &rc, nullptr, nullptr, nullptr);
}

void selectClipRect(vekwinCanvas* w) {
  const vekPrivateCanvas* c = w->canvas;
  // Select first, then delete the previous region and keep the new one, the same ownership rule as
  // for clip polygons.
  HRGN rgn = CreateRectRgn(c->clip_xmin, c->clip_ymin, vekwinAdd(c->clip_xmax, 1), vekwinAdd(c->clip_ymax, 1));
  SelectClipRgn(w->dc, rgn);
  if (w->clip_region) DeleteObject(w->clip_region);
  w->clip_region = rgn;
}

// Applies mode to the DC and replaces the stored region. It returns mode even with no current
// record; an unknown mode leaves the clipping as it is.
int clip(int mode) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return mode;
  if (mode == VEK_CLIPOFF) {
    SelectClipRgn(w->dc, nullptr);
    if (w->clip_region) DeleteObject(w->clip_region);
    w->clip_region = nullptr;
  } else if (mode == VEK_CLIPAREA) {
    selectClipRect(w);
  } else if (mode == VEK_CLIPPOLYGON) {
    HRGN rgn = CreatePolygonRgn(w->clip_poly, w->clip_poly_count, ALTERNATE);
    SelectClipRgn(w->dc, rgn);
    if (w->clip_region) DeleteObject(w->clip_region);
    w->clip_region = rgn;
  }
  return mode;
}

void clipArea(int* xmin, int* xmax, int* ymin, int* ymax) {
  vekwinCanvas* w = vekwinCur;
  // New limits are taken here just while area clipping is active.
  if (!w || w->canvas->clip_mode != VEK_CLIPAREA) return;
  vekPrivateCanvas* c = w->canvas;
  c->clip_xmin = *xmin;
  c->clip_xmax = *xmax;
  c->clip_ymin = *ymin;
  c->clip_ymax = *ymax;
  selectClipRect(w);
}

int backOpacity(int opacity) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return opacity;
  if (opacity == VEK_OPAQUE) SetBkMode(w->dc, OPAQUE);
  if (opacity == VEK_TRANSPARENT) SetBkMode(w->dc, TRANSPARENT);
  return opacity;
}

// Sets two things that must agree: the raster operation for pens and brushes, and image_rop, which
// tile passes to BitBlt.
int writeMode(int mode) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return mode;
  if (mode == VEK_REPLACE) {
    SetROP2(w->dc, R2_COPYPEN);
    w->image_rop = SRCCOPY;
  } else if (mode == VEK_XOR) {
    SetROP2(w->dc, R2_XORPEN);
    w->image_rop = SRCINVERT;
  } else if (mode == VEK_NOT_XOR) {
    SetROP2(w->dc, R2_NOTXORPEN);
    w->image_rop = SRCINVERT;
  }
  return mode;
}

int lineStyle(int style) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return style;
  static const UINT styles[5] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  // A style outside 0 to 4 keeps the current one, though the pen is still remade.
  if (style >= 0 && style <= 4) w->pen_description.lopnStyle = styles[style];
  makePen(w);
  return style;
}

int lineWidth(int width) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return width;
  w->pen_description.lopnWidth.x = width;
  makePen(w);
  return width;
}

int hatch(int style) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return style;
  // An index out of range keeps the last valid hatch, and the return value reports the hatch
  // actually in use.
  if (style >= 0 && style <= 5) w->brush_description.lbHatch = ULONG_PTR(style);
  w->brush_description.lbStyle = BS_HATCHED;
  w->brush_description.lbColor = w->foreground;
  selectBrush(w, CreateHatchBrush(int(w->brush_description.lbHatch), w->foreground));
  return int(w->brush_description.lbHatch);
}

// Undoes a cell's memory DC in the order GDI needs: deselect the bitmap, delete the DC, then the
// bitmap. Clearing the fields makes a second call harmless.
void releaseCell(HDC* dc, HBITMAP* previous, HBITMAP* bitmap) {
  if (*dc) {
    SelectObject(*dc, *previous);
    DeleteDC(*dc);
  }
  if (*bitmap) DeleteObject(*bitmap);
  *dc = nullptr;
  *previous = nullptr;
  *bitmap = nullptr;
}

void stipple(int sw, int sh, const unsigned char* bytes) {
  vekwinCanvas* w = vekwinCur;
  if (!w || sw <= 0 || sh <= 0 || !bytes) return;
  // Monochrome rows, word-aligned, top row first: canvas row sh - 1 - i becomes bitmap row i, so
  // that the cells line up with the simulation's on y-down devices. A monochrome pattern brush
  // paints the zero bytes in the background colour whatever the back opacity.
  size_t line = size_t((sw + 15) / 16) * 2;
  auto* bits = static_cast<unsigned char*>(calloc(line * size_t(sh), 1));
  if (!bits) return;
  for (int i = 0; i < sh; i++) {
    const unsigned char* src = bytes + size_t(sh - 1 - i) * size_t(sw);
    for (int j = 0; j < sw; j++)
      if (!src[j]) bits[size_t(i) * line + size_t(j / 8)] |= static_cast<unsigned char>(0x80 >> (j % 8));
  }
  HBITMAP bm = CreateBitmap(sw, sh, 1, 1, bits);
  free(bits);
  if (!bm) return;
  w->brush_description.lbStyle = BS_PATTERN;
  w->brush_description.lbColor = w->foreground;
  selectBrush(w, CreatePatternBrush(bm));
  releaseCell(&w->stipple_dc, &w->stipple_previous, &w->stipple_bitmap);
  // The bitmap is kept in its own DC when tile will need it as a source; otherwise the brush has
  // its own copy and the bitmap can go.
  if (tilesCell(w, sw, sh)) {
    w->stipple_dc = CreateCompatibleDC(w->dc);
    w->stipple_bitmap = bm;
    w->stipple_previous = static_cast<HBITMAP>(SelectObject(w->stipple_dc, bm));
  } else {
    DeleteObject(bm);
  }
}

void pattern(int pw, int ph, const vekColor* colors) {
  vekwinCanvas* w = vekwinCur;
  if (!w || pw <= 0 || ph <= 0 || !colors) return;
  // Made compatible with the canvas DC, not with the new memory DC, which starts with a monochrome
  // bitmap and would lose the colours.
  HBITMAP bm = CreateCompatibleBitmap(w->dc, pw, ph);
  if (!bm) return;
  HDC mdc = CreateCompatibleDC(w->dc);
  HBITMAP previous = static_cast<HBITMAP>(SelectObject(mdc, bm));
  for (int i = 0; i < ph; i++)
    for (int j = 0; j < pw; j++) {
      // Canvas rows run bottom to top, so row ph - 1 - i of the data becomes bitmap row i.
      COLORREF ref = vekwinColorRef(w, colors[size_t(ph - 1 - i) * size_t(pw) + size_t(j)]);
      if (vekwinPlatform() == VER_PLATFORM_WIN32s)
        SetPixel(mdc, j, i, ref);
      else
        SetPixelV(mdc, j, i, ref);
    }
  // The bitmap is taken out of the memory DC before a brush is made from it, and selected again
  // below if it is to serve as a tiling cell.
  SelectObject(mdc, previous);
  w->brush_description.lbStyle = BS_PATTERN;
  w->brush_description.lbColor = w->foreground;
  selectBrush(w, CreatePatternBrush(bm));
  releaseCell(&w->pattern_dc, &w->pattern_previous, &w->pattern_bitmap);
  if (tilesCell(w, pw, ph)) {
    w->pattern_dc = mdc;
    w->pattern_bitmap = bm;
    w->pattern_previous = static_cast<HBITMAP>(SelectObject(mdc, bm));
  } else {
    DeleteDC(mdc);
    DeleteObject(bm);
  }
}

// Builds the brush for a style. A stipple or pattern that has not been defined yet leaves the
// current brush alone.
int interiorStyle(int style) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return style;
  vekPrivateCanvas* c = w->canvas;
  switch (style) {
    case VEK_SOLID:
      w->brush_description.lbStyle = BS_SOLID;
      w->brush_description.lbColor = w->foreground;
      selectBrush(w, CreateSolidBrush(w->foreground));
      break;
    case VEK_HATCH:
      hatch(c->hatch_style);
      break;
    case VEK_STIPPLE:
      if (vekHasStipple(c)) stipple(c->stipple_w, c->stipple_h, c->stipple);
      break;
    case VEK_PATTERN:
      if (vekHasPattern(c)) pattern(c->pattern_w, c->pattern_h, c->pattern);
      break;
    default:
      break;
  }
  return style;
}

void palette(int n, const vekColor* colors, int) {
  vekwinCanvas* w = vekwinCur;
  // Above 8 bits per pixel colours are given directly, so no palette is made.
  if (!w || n <= 0 || !colors || w->canvas->bpp > 8) return;
  // Below 246 colours there is room to put the first ten system entries in front of the caller's.
  // With 16 colours the palette has 26 entries and the caller's colours occupy 10 to 25.
  int total = n >= 246 ? n : n + 10;
  auto* lp = static_cast<LOGPALETTE*>(calloc(1, sizeof(LOGPALETTE) + size_t(total) * sizeof(PALETTEENTRY)));
  if (!lp) return;
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(total);
  int k = 0;
  if (n < 246) {
    GetSystemPaletteEntries(w->dc, 0, 10, lp->palPalEntry);
    k = 10;
  }
  for (int i = 0; i < n && k < total; i++, k++) {
    lp->palPalEntry[k].peRed = static_cast<BYTE>((colors[i] >> 16) & 0xFF);
    lp->palPalEntry[k].peGreen = static_cast<BYTE>((colors[i] >> 8) & 0xFF);
    lp->palPalEntry[k].peBlue = static_cast<BYTE>(colors[i] & 0xFF);
    lp->palPalEntry[k].peFlags = PC_NOCOLLAPSE;
  }
  if (w->palette) {
    // The earlier palette goes back into the DC before ours is deleted, so previous_palette is
    // again the one from before when the new palette is selected.
    SelectPalette(w->dc, w->previous_palette, FALSE);
    DeleteObject(w->palette);
  }
  w->palette = CreatePalette(lp);
  free(lp);
  w->previous_palette = SelectPalette(w->dc, w->palette, FALSE);
  RealizePalette(w->dc);
}

vekColor background(vekColor color) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return color;
  w->background = vekwinColorRef(w, color);
  SetBkColor(w->dc, w->background);
  if (w->background_brush) DeleteObject(w->background_brush);
  w->background_brush = CreateSolidBrush(w->background);
  return color;
}

// Pen and brush are not touched here; they are compared with this colour at the next primitive.
// The text colour is set at once because monochrome stipples are painted with it.
vekColor foreground(vekColor color) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return color;
  w->foreground = vekwinColorRef(w, color);
  SetTextColor(w->dc, w->foreground);
  return color;
}

void clear() {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  const vekPrivateCanvas* c = w->canvas;
  bool clipped = c->clip_mode != VEK_CLIPOFF;
  // Clipping is lifted so the whole canvas is filled, then reinstated through the clip slot with
  // the mode still stored in the canvas.
  if (clipped) SelectClipRgn(w->dc, nullptr);
  RECT rc = {0, 0, c->width, c->height};
  FillRect(w->dc, &rc, w->background_brush);
  if (clipped) w->canvas->slots.clip(c->clip_mode);
}

void killSlot(void* record) { vekwinKillCanvas(static_cast<vekwinCanvas*>(record)); }

int activate(void* record) {
  vekwinCur = static_cast<vekwinCanvas*>(record);
  return 0;
}

void deactivate() { vekwinCur = nullptr; }

// ---- Driver attributes ----

void setUserLineStyle(const void* data) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The first byte is the number of dashes and the lengths follow. Null data means zero, which
  // returns the pen to the predefined line style; longer lists are cut to VEKWIN_MAX_DASHES.
  int n = bytes ? bytes[0] : 0;
  if (n > VEKWIN_MAX_DASHES) n = VEKWIN_MAX_DASHES;
  w->dash_count = n;
  for (int i = 0; i < n; i++) w->dashes[i] = bytes[1 + i];
  makePen(w);
}

void* getUserLineStyle() {
  vekwinCanvas* w = vekwinCur;
  if (!w) return nullptr;
  userLineStyleResult[0] = static_cast<unsigned char>(w->dash_count);
  for (int i = 0; i < w->dash_count; i++) userLineStyleResult[1 + i] = static_cast<unsigned char>(w->dashes[i]);
  return userLineStyleResult;
}

void* getHdc() { return vekwinCur ? static_cast<void*>(vekwinCur->dc) : nullptr; }

// Copies just the first character, so the field keeps its terminator and the getters can return it
// as a string. Null or empty data changes nothing.
void storeFlag(char* field, const void* data) {
  if (vekwinCur && data && static_cast<const char*>(data)[0]) field[0] = static_cast<const char*>(data)[0];
}

void setSimPenFillPoly(const void* d) {
  if (vekwinCur) storeFlag(vekwinCur->sim_pen_fill_poly, d);
}
void* getSimPenFillPoly() { return vekwinCur ? vekwinCur->sim_pen_fill_poly : nullptr; }
void setSimPattern8x8(const void* d) {
  if (vekwinCur) storeFlag(vekwinCur->sim_pattern_8x8, d);
}
void* getSimPattern8x8() { return vekwinCur ? vekwinCur->sim_pattern_8x8 : nullptr; }
void setSimXorText(const void* d) {
  if (vekwinCur) storeFlag(vekwinCur->sim_xor_text, d);
}
void* getSimXorText() { return vekwinCur ? vekwinCur->sim_xor_text : nullptr; }

// Expects six ints, the x and y of three points in turn. Null switches the points off without
// erasing them.
void setImagePoints(const void* data) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  if (!data) {
    w->image_points_set = 0;
    return;
  }
  const int* v = static_cast<const int*>(data);
  for (int i = 0; i < 3; i++) {
    w->image_points[i].x = v[2 * i];
    w->image_points[i].y = v[2 * i + 1];
  }
  w->image_points_set = 1;
}

void setImageMask(const void* data) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  // The old mask goes before the new data is examined, so null data, a rejected size or a failed
  // allocation leaves no mask.
  if (w->image_mask) DeleteObject(w->image_mask);
  w->image_mask = nullptr;
  if (!data) return;
  int mw, mh;
  // The data starts with width and height as two ints, followed by one byte per cell. Copying them
  // out avoids depending on the alignment of data.
  memcpy(&mw, data, sizeof mw);
  memcpy(&mh, static_cast<const char*>(data) + sizeof mw, sizeof mh);
  if (vekCells(mw, mh) == 0) return;
  const auto* bytes = static_cast<const unsigned char*>(data) + 2 * sizeof(int);
  size_t line = size_t((mw + 15) / 16) * 2;
  auto* bits = static_cast<unsigned char*>(calloc(line * size_t(mh), 1));
  if (!bits) return;
  for (int i = 0; i < mh; i++) {  // bottom row first in the data, top row first in the bitmap
    const unsigned char* src = bytes + size_t(mh - 1 - i) * size_t(mw);
    for (int j = 0; j < mw; j++)
      if (src[j]) bits[size_t(i) * line + size_t(j / 8)] |= static_cast<unsigned char>(0x80 >> (j % 8));
  }
  w->image_mask = CreateBitmap(mw, mh, 1, 1, bits);
  free(bits);
}

// Shared by all canvases, since each is registered with pointers to these same entries; the
// functions find their record through vekwinCur. A null function marks an attribute that lacks a
// setter or a getter.
vekAttribute attributes[] = {
    {"USERLINESTYLE", setUserLineStyle, getUserLineStyle},
    {"HDC", nullptr, getHdc},
    {"SIMPENFILLPOLY", setSimPenFillPoly, getSimPenFillPoly},
    {"SIMPATTERN8X8", setSimPattern8x8, getSimPattern8x8},
    {"SIMXORTEXT", setSimXorText, getSimXorText},
    {"IMAGEPOINTS", setImagePoints, nullptr},
    {"IMAGEMASK", setImageMask, nullptr},
};

}  // namespace


COLORREF vekwinColorRef(const vekwinCanvas* w, vekColor color) {
  COLORREF rgb = RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
  // At 8 bits per pixel or less the high byte 0x02 makes this a palette-relative colour, which GDI
  // matches to the nearest entry of the DC's logical palette.
  return w->canvas->bpp > 8 ? rgb : (0x02000000 | rgb);
}

void vekwinRefreshPen(vekwinCanvas* w) {
  if (!w->pen || w->pen_description.lopnColor != w->foreground) makePen(w);
}

void vekwinRefreshBrush(vekwinCanvas* w) {
  const int style = w->canvas->interior_style;
  // Colour patterns are exempt because their cells carry their own colours and do not depend on
  // the foreground. The rebuild goes through interiorStyle, which works on the current record.
  if ((!w->brush || w->brush_description.lbColor != w->foreground) && style != VEK_PATTERN)
    interiorStyle(style);
}

int vekwinPlatform(void) {
  if (platformId < 0) {
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    // If the version query fails, NT is assumed, so brushes are used for cells of any size.
    platformId = GetVersionExA(&info) ? int(info.dwPlatformId) : VER_PLATFORM_WIN32_NT;
  }
  return platformId;
}

void vekwinResetPlatform(void) { platformId = -1; }

vekwinCanvas* vekwinCurrent(void) { return vekwinCur; }
void vekwinSetCurrent(vekwinCanvas* record) { vekwinCur = record; }

vekwinCanvas* vekwinCreateCanvas(vekPrivateCanvas* canvas, HWND window, HDC dc, int kind) {
  // Zeroed memory matters: null pen, brush and cell fields tell the select and release functions
  // that there is nothing to put back, and make the first primitive create its tools.
  auto* w = static_cast<vekwinCanvas*>(calloc(1, sizeof(vekwinCanvas)));
  auto* clip = static_cast<POINT*>(calloc(4, sizeof(POINT)));
  if (!w || !clip) {
    // Either allocation may have failed; free accepts null, and the canvas has not been changed
    // yet.
    free(w);
    free(clip);
    return nullptr;
  }
  w->clip_poly = clip;
  w->clip_poly_count = 4;
  w->canvas = canvas;
  canvas->driver_canvas = w;
  w->window = window;
  w->dc = dc;
  // Tells the canvas that y runs downwards on this device.
  canvas->invert_y = 1;
  w->null_pen = CreatePen(PS_NULL, 0, 0);
  w->pen_description.lopnStyle = PS_SOLID;
  w->pen_description.lopnWidth.x = 1;
  w->pen_description.lopnColor = 0;
  w->brush_description.lbStyle = BS_SOLID;
  w->brush_description.lbColor = 0;
  w->brush_description.lbHatch = 3;
  w->kind = kind;
  w->image_rop = SRCCOPY;
  SetStretchBltMode(dc, COLORONCOLOR);
  strcpy(w->sim_pen_fill_poly, "1");
  strcpy(w->sim_pattern_8x8, "1");
  strcpy(w->sim_xor_text, "1");
  for (vekAttribute& a : attributes) vekRegisterAttribute(canvas, &a);
  return w;
}

// Each tool is deselected before it is deleted, so the DC must still be valid when this is called.
void vekwinKillCanvas(vekwinCanvas* w) {
  if (!w) return;
  HDC dc = w->dc;
  if (w->pen) {
    SelectObject(dc, w->previous_pen);
    DeleteObject(w->pen);
  }
  if (w->brush) {
    SelectObject(dc, w->previous_brush);
    DeleteObject(w->brush);
  }
  if (w->font) {
    SelectObject(dc, w->previous_font);
    DeleteObject(w->font);
  }
  if (w->palette) {
    SelectPalette(dc, w->previous_palette, FALSE);
    DeleteObject(w->palette);
  }
  if (w->clip_region) {
    // Removes the clipping from the DC before the stored region handle is deleted.
    SelectClipRgn(dc, nullptr);
    DeleteObject(w->clip_region);
  }
  if (w->null_pen) DeleteObject(w->null_pen);
  if (w->background_brush) DeleteObject(w->background_brush);
  if (w->image_mask) DeleteObject(w->image_mask);
  releaseCell(&w->pattern_dc, &w->pattern_previous, &w->pattern_bitmap);
  releaseCell(&w->stipple_dc, &w->stipple_previous, &w->stipple_bitmap);
  free(w->clip_poly);
  free(w->dib_buffer);
  w->pen = nullptr;
  w->brush = nullptr;
  w->font = nullptr;
  w->clip_poly = nullptr;
  w->dib_buffer = nullptr;
  // A freed record must not stay current.
  if (vekwinCur == w) vekwinCur = nullptr;
}

void vekwinInitTable(vekPrivateCanvas* canvas) {
  vekCanvasSlots& s = canvas->slots;
  s.pixel = setPixel;
  s.line = line;
  s.poly = poly;
  s.rect = rect;
  s.box = box;
  s.arc = arc;
  s.sector = sector;
  s.scrollarea = scrollArea;
  s.clip = clip;
  s.cliparea = clipArea;
  s.backopacity = backOpacity;
  s.writemode = writeMode;
  s.linestyle = lineStyle;
  s.linewidth = lineWidth;
  s.interiorstyle = interiorStyle;
  s.hatch = hatch;
  s.stipple = stipple;
  s.pattern = pattern;
  s.palette = palette;
  s.background = background;
  s.foreground = foreground;
  s.kill = killSlot;
  s.activate = activate;
  s.deactivate = deactivate;
  vekwinFontSlots(&s);
  s.clear = clear;
  vekwinImageSlots(&s);
}

// Puts the record's state back into its DC, for use when the DC has lost its settings. Pen, brush
// and font are selected if they exist; the others are left to be made on demand.
void vekwinRestoreDC(vekwinCanvas* w) {
  if (!w) return;
  SelectClipRgn(w->dc, w->clip_region);
  SetTextColor(w->dc, w->foreground);
  SetBkColor(w->dc, w->background);
  SetBkMode(w->dc, w->canvas->back_opacity == VEK_OPAQUE ? OPAQUE : TRANSPARENT);
  writeMode(w->canvas->write_mode);
  SetTextAlign(w->dc, TA_BASELINE);
  if (w->pen) SelectObject(w->dc, w->pen);
  if (w->brush) SelectObject(w->dc, w->brush);
  if (w->font) SelectObject(w->dc, w->font);
}
