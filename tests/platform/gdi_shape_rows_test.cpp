// Polygons, chords and pies painted row by row against a pixel-by-pixel reference rasteriser:
// random shapes (degenerate, self-intersecting, off the surface, huge coordinates), both fill
// rules, both arc directions, with and without a clip region and a pen, under mixing raster
// operations, compared pixel for pixel.
#include "gdi_fixture.h"

#include "gdi/paint.h"
#include "gdi/region.h"
#include "gdi/stroke.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using gdi::Band;
using gdi::Region;

constexpr int W = 48, H = 40;
const RECT kLim{-1, -1, W + 1, H + 1};  // the surface's box grown by a pixel

// The polygon fill as a scan over every edge on every row.
Region ref_polygon(const POINT* pts, const int* counts, int polys, int mode) {
  struct Edge { double x0, y0, x1, y1; int dir; };
  std::vector<Edge> edges;
  int ymin = INT_MAX, ymax = INT_MIN;
  const POINT* p = pts;
  for (int k = 0; k < polys; k++) {
    int n = counts[k];
    for (int i = 0; i < n; i++) {
      POINT a = p[i], b = p[(i + 1) % n];
      ymin = std::min<int>(ymin, a.y);
      ymax = std::max<int>(ymax, a.y);
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) { std::swap(a, b); dir = -1; }
      edges.push_back({(double)a.x, (double)a.y, (double)b.x, (double)b.y, dir});
    }
    p += n;
  }
  Region out;
  struct Hit { double x; int dir; };
  for (int y = std::max<int>(ymin, kLim.top); y < std::min<int>(ymax, kLim.bottom); y++) {
    std::vector<Hit> hits;
    for (const Edge& e : edges)
      if (y >= e.y0 && y < e.y1) hits.push_back({e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0), e.dir});
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.x < b.x; });
    std::vector<int> xs;
    auto add = [&](double xl, double xr) {
      xl = std::clamp(xl, (double)kLim.left, (double)kLim.right);
      xr = std::clamp(xr, (double)kLim.left, (double)kLim.right);
      int x0 = (int)std::ceil(xl - 1e-9), x1 = (int)std::ceil(xr - 1e-9);
      if (x0 >= x1) return;
      if (!xs.empty() && xs.back() >= x0) xs.back() = std::max(xs.back(), x1);
      else { xs.push_back(x0); xs.push_back(x1); }
    };
    int wind = 0;
    for (size_t i = 0; i + 1 < hits.size(); i += mode == WINDING ? 1 : 2) {
      wind += hits[i].dir;
      if (mode != WINDING || wind != 0) add(hits[i].x, hits[i + 1].x);
    }
    out.push_row(y, xs);
  }
  return out;
}

Region pixels(const std::vector<POINT>& px) {
  Region out;
  for (POINT p : px) out = out | Region::rect(p.x, p.y, p.x + 1, p.y + 1);
  return out;
}

template <class Keep>
Region filter(const Region& f, const Keep& keep) {
  Region out;
  for (const Band& b : f.bands())
    for (int y = b.y0; y < b.y1; y++) {
      std::vector<int> xs;
      for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
        for (int x = b.xs[i]; x < b.xs[i + 1]; x++)
          if (keep(x, y)) xs.insert(xs.end(), {x, x + 1});
      out = out | [&] { Region r; r.push_row(y, gdi::merge_spans(xs, {}, RGN_OR)); return r; }();
    }
  return out;
}

// Pixels of `f` with a 4-neighbour outside it.
Region ring(const Region& f) {
  return filter(f, [&](int x, int y) {
    return !f.contains(x - 1, y) || !f.contains(x + 1, y) || !f.contains(x, y - 1) || !f.contains(x, y + 1);
  });
}

struct Curve {
  double cx, cy, rx, ry;
  double start = 0, span = 0;
  bool ccw = true, full = true;
  double angle(double x, double y) const {
    double a = std::atan2(-(y - cy), x - cx);
    return a < 0 ? a + 2 * std::numbers::pi : a;
  }
  bool has(double a) const {
    if (full) return true;
    double two = 2 * std::numbers::pi;
    return std::fmod((ccw ? a - start : start - a) + 2 * two, two) <= span + 1e-9;
  }
  POINT at(double a) const {
    return POINT{(LONG)std::lround(cx + rx * std::cos(a)), (LONG)std::lround(cy - ry * std::sin(a))};
  }
};

// What a shape leaves on the surface: `fill` without `line` takes the brush, `line` the pen.
struct Want {
  Region fill, line;
};

enum Kind { kChord, kPie, kArc };

// The reference curve for a cosmetic or null pen, in device coordinates (no offset).
Want ref_curve(Kind kind, int l, int t, int r, int b, POINT s, POINT e, bool ccw, bool pen) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  l = gdi::clamp_coord(l), t = gdi::clamp_coord(t), r = gdi::clamp_coord(r), b = gdi::clamp_coord(b);
  s = {gdi::clamp_coord(s.x), gdi::clamp_coord(s.y)};
  e = {gdi::clamp_coord(e.x), gdi::clamp_coord(e.y)};
  Want w;
  if (r - l < 1 || b - t < 1) return w;
  int R = pen && kind != kArc ? r - 1 : kind == kArc ? r - 1 : r - 2;
  int B = pen && kind != kArc ? b - 1 : kind == kArc ? b - 1 : b - 2;
  if (R < l || B < t) return w;
  Curve c{(l + R) / 2.0, (t + B) / 2.0, (R - l) / 2.0, (B - t) / 2.0};
  double two = 2 * std::numbers::pi, a0 = c.angle(s.x, s.y), a1 = c.angle(e.x, e.y);
  c.ccw = ccw;
  c.start = a0;
  c.span = std::fmod((ccw ? a1 - a0 : a0 - a1) + 2 * two, two);
  c.full = c.span < 1e-12 || c.span > two - 1e-12;
  Region full = Region::ellipse(l, t, R, B, kLim);
  POINT ps = c.at(c.start), pe = c.at(c.start + (ccw ? c.span : -c.span));
  POINT mid{(LONG)std::lround(c.cx), (LONG)std::lround(c.cy)};
  if (kind == kPie)
    w.fill = c.full ? full : filter(full, [&](int x, int y) { return c.has(c.angle(x, y)) || (x == mid.x && y == mid.y); });
  if (kind == kChord)
    w.fill = c.full ? full : filter(full, [&](int x, int y) {
      double cross = (double)(pe.x - ps.x) * -(double)(y - ps.y) - -(double)(pe.y - ps.y) * (double)(x - ps.x);
      return ccw ? cross <= 0 : cross >= 0;
    });
  if (!pen) return w;
  Region edge = ring(full);
  w.line = c.full ? edge : filter(edge, [&](int x, int y) { return c.has(c.angle(x, y)); });
  if (!c.full && kind != kArc) {
    std::vector<POINT> px{ps, pe};
    if (kind == kPie) {
      gdi::line_pixels(mid, ps, px, kLim);
      gdi::line_pixels(mid, pe, px, kLim);
      px.push_back(mid);
    } else {
      gdi::line_pixels(ps, pe, px, kLim);
    }
    w.line = w.line | pixels(px);
  }
  return w;
}

class ShapeRows : public GdiTest {
 protected:
  std::mt19937 rng{20261228};
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // A coordinate: mostly near the surface, sometimes far off it or past the coordinate limit.
  int coord(int size) {
    switch (pick(0, 9)) {
      case 0: return pick(-2000000000, 2000000000);
      case 1: return pick(-200000, 200000);
      default: return pick(-12, size + 12);
    }
  }

  static uint32_t background(int x, int y) { return (uint32_t)((x * 37 + y * 101) * 0x010203) & 0xFFFFFF; }

  // Paints the background, sets the clip (none, or two overlapping rectangles with a hole) and
  // the raster operation, calls `draw`, then compares every pixel with the wanted painting.
  void check(Canvas& cv, const Want& want, COLORREF brush, COLORREF pen, int rop2, bool clipped, const char* what) {
    Region clip = Region::rect(0, 0, W, H);
    if (clipped) clip = (Region::rect(3, 2, 30, 25) | Region::rect(20, 15, 45, 37)) - Region::rect(10, 8, 16, 12);
    SelectClipRgn(cv.dc, nullptr);  // read every pixel back
    int bad = 0;
    for (int y = 0; y < H && bad < 3; y++)
      for (int x = 0; x < W && bad < 3; x++) {
        uint32_t bg = background(x, y), want_px = bg;
        if (clip.contains(x, y)) {
          if (want.line.contains(x, y)) want_px = gdi::rop2_apply(rop2, gdi::pixel_of(pen), bg);
          else if (want.fill.contains(x, y)) want_px = gdi::rop2_apply(rop2, gdi::pixel_of(brush), bg);
        }
        uint32_t got = gdi::pixel_of(cv.at(x, y));
        if (got != want_px) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got << ", want " << want_px;
          bad++;
        }
      }
  }

  // Draws one chord, pie or arc and compares it with the reference.
  void curve(Kind kind, bool ccw, RECT box, POINT s, POINT e, bool pen, int rop2, bool clipped, const std::string& what) {
    Canvas cv(W, H);
    prepare(cv, clipped);
    const COLORREF brush = RGB(200, 40, 90), pen_color = RGB(20, 220, 60);
    HPEN hp = pen ? CreatePen(PS_SOLID, 1, pen_color) : (HPEN)GetStockObject(NULL_PEN);
    HBRUSH hb = CreateSolidBrush(brush);
    HGDIOBJ op = SelectObject(cv.dc, hp), ob = SelectObject(cv.dc, hb);
    SetROP2(cv.dc, rop2);
    SetArcDirection(cv.dc, ccw ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
    auto call = kind == kChord ? Chord : kind == kPie ? Pie : Arc;
    ASSERT_TRUE(call(cv.dc, box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y));
    SelectObject(cv.dc, op);
    SelectObject(cv.dc, ob);
    if (pen) DeleteObject(hp);
    DeleteObject(hb);
    const char* name = kind == kChord ? "chord " : kind == kPie ? "pie " : "arc ";
    check(cv, ref_curve(kind, box.left, box.top, box.right, box.bottom, s, e, ccw, pen), brush, pen_color, rop2,
          clipped, (name + what).c_str());
  }

  void prepare(Canvas& cv, bool clipped) {
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) SetPixelV(cv.dc, x, y, gdi::colorref_of(background(x, y)));
    if (clipped) {
      HRGN a = CreateRectRgn(3, 2, 30, 25), b = CreateRectRgn(20, 15, 45, 37), hole = CreateRectRgn(10, 8, 16, 12);
      CombineRgn(a, a, b, RGN_OR);
      CombineRgn(a, a, hole, RGN_DIFF);
      SelectClipRgn(cv.dc, a);
      DeleteObject(a);
      DeleteObject(b);
      DeleteObject(hole);
    }
  }
};

constexpr int kRops[] = {R2_COPYPEN, R2_XORPEN, R2_NOTMERGEPEN};

TEST_F(ShapeRows, PolygonsMatchTheReference) {
  for (int round = 0; round < 1500; round++) {
    Canvas cv(W, H);
    bool clipped = pick(0, 2) == 0, pen = pick(0, 1) == 1;
    int rop2 = kRops[pick(0, 2)], mode = pick(0, 1) ? WINDING : ALTERNATE;
    prepare(cv, clipped);
    int polys = pick(1, 3);
    std::vector<int> counts;
    std::vector<POINT> pts;
    for (int k = 0; k < polys; k++) {
      int n = pick(2, 9);
      counts.push_back(n);
      for (int i = 0; i < n; i++) {
        POINT p{coord(W), coord(H)};
        if (i > 0 && pick(0, 5) == 0) p = pick(0, 1) ? POINT{p.x, pts.back().y} : pts.back();  // level or repeated
        pts.push_back(p);
      }
    }
    const COLORREF brush = RGB(200, 40, 90), pen_color = RGB(20, 220, 60);
    HPEN hp = pen ? CreatePen(PS_SOLID, 1, pen_color) : (HPEN)GetStockObject(NULL_PEN);
    HBRUSH hb = CreateSolidBrush(brush);
    HGDIOBJ op = SelectObject(cv.dc, hp), ob = SelectObject(cv.dc, hb);
    SetROP2(cv.dc, rop2);
    SetPolyFillMode(cv.dc, mode);
    ASSERT_TRUE(PolyPolygon(cv.dc, pts.data(), counts.data(), polys));
    SelectObject(cv.dc, op);
    SelectObject(cv.dc, ob);
    if (pen) DeleteObject(hp);
    DeleteObject(hb);

    std::vector<POINT> dev;
    for (POINT p : pts) dev.push_back({gdi::clamp_coord(p.x), gdi::clamp_coord(p.y)});
    Want want{ref_polygon(dev.data(), counts.data(), polys, mode), {}};
    if (pen) {
      std::vector<POINT> px;
      size_t at = 0;
      for (int n : counts) {
        for (int i = 0; i < n; i++) gdi::line_pixels(dev[at + i], dev[at + (i + 1) % n], px, kLim);
        at += n;
      }
      want.line = pixels(px);
    }
    check(cv, want, brush, pen_color, rop2, clipped, ("polygon round " + std::to_string(round)).c_str());
    if (HasFailure()) return;
  }
}

TEST_F(ShapeRows, ChordsPiesAndArcsMatchTheReference) {
  for (int round = 0; round < 2400; round++) {
    Kind kind = (Kind)(round % 3);
    bool clipped = pick(0, 2) == 0, pen = pick(0, 1) == 1, ccw = pick(0, 1) == 1;
    int rop2 = kRops[pick(0, 2)];
    int l = coord(W), t = coord(H), r = coord(W), b = coord(H);
    if (pick(0, 3) == 0) {  // a small box on the surface
      l = pick(-4, W), t = pick(-4, H);
      r = l + pick(0, 12), b = t + pick(0, 12);
    }
    if (pick(0, 5) == 0) {  // far wider than high, its centre well off the surface
      int cx = pick(0, 1) ? pick(20000, 3000000) : -pick(20000, 3000000), half = std::abs(cx) + pick(-10, 40);
      l = cx - half, r = cx + half, t = pick(-30, H), b = t + pick(1, 60);
    }
    POINT s{coord(W), coord(H)}, e{coord(W), coord(H)};
    if (pick(0, 6) == 0) e = s;  // the whole ellipse
    curve(kind, ccw, {l, t, r, b}, s, e, pen, rop2, clipped, "round " + std::to_string(round));
    if (HasFailure()) return;
  }
}

// A centre far along a row from the surface: on the rows near the centre's the angle moves by a
// few 1e-10 a pixel, so the end of the sweep (the test allows 1e-9 past it) can lie more than
// two pixels from where its ray crosses the row.
TEST_F(ShapeRows, SweepsWhoseAngleBarelyMovesAlongARow) {
  const struct { Kind kind; bool ccw; RECT box; POINT s, e; } cases[] = {
      {kPie, false, {-175762, -1, 26570, 40}, {-56606, -109759}, {11, 21}},
      {kArc, false, {-175762, -1, 26570, 40}, {-56606, -109759}, {11, 21}},
      {kPie, true, {-175762, -1, 26570, 40}, {11, 21}, {-56606, -109759}},
  };
  for (const auto& c : cases)
    for (bool pen : {false, true}) curve(c.kind, c.ccw, c.box, c.s, c.e, pen, R2_COPYPEN, false, "fixed case");
}

}  // namespace
