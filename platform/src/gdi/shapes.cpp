// Pixels, lines and filled shapes: SetPixel, LineTo, Polyline, Polygon, Rectangle, Ellipse,
// Arc, Pie, Chord and the region painters.
#include "stroke.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numbers>

using namespace gdi;

namespace {

POINT to_device(const DC& dc, int x, int y) {
  return POINT{clamp_coord((long long)x + dc.dx()), clamp_coord((long long)y + dc.dy())};
}

// Appends the span [a, b) to a span list.
inline void push_span(std::vector<int>& xs, int a, int b) {
  xs.push_back(a);
  xs.push_back(b);
}

// The area worth rasterising for a DC: its clip box grown by a pixel (so that outlines computed
// from neighbours stay right at the edge), or nothing.
bool raster_limit(DC& dc, RECT* out) {
  const DC::Target* t = dc.target();
  if (!t || t->clip.empty()) return false;
  *out = RECT{t->box.left - 1, t->box.top - 1, t->box.right + 1, t->box.bottom + 1};
  return true;
}

std::vector<POINT> to_device(const DC& dc, const POINT* pts, int n) {
  std::vector<POINT> out((size_t)n);
  for (int i = 0; i < n; i++) out[(size_t)i] = to_device(dc, pts[i].x, pts[i].y);
  return out;
}

// Brush interior then pen outline, the two never overlapping.
void paint_shape(DC& dc, const Region& interior, const Region& outline, const PenPaint& pen) {
  BrushPaint bp = brush_paint(dc, *dc.st.brush);
  fill_region(dc, interior - outline, bp, dc.st.rop2);
  if (!pen.null) fill_region(dc, outline, solid_paint(pen.color), pen.rop2);
}

// One row of spans [x0, x1) from a row source (a next(Row*) that hands them out by increasing y).
struct Row {
  int y;
  const int* xs;
  size_t n;
};

// Rows of spans in increasing y, stored flat: row i is y[i] with spans xs[at[i], at[i + 1]).
struct SpanRows {
  std::vector<int> y;
  std::vector<size_t> at{0};
  std::vector<int> xs;
  SpanRows() = default;
  // Listed pixels (duplicates allowed), grouped by row with a counting pass, runs joined. A
  // line lists the pixels of a row next to each other, so runs are gathered first.
  explicit SpanRows(const std::vector<POINT>& px) {
    struct Run {
      int y, x0, x1;
    };
    std::vector<Run> runs;
    runs.reserve(px.size());
    for (POINT p : px) {
      if (!runs.empty() && runs.back().y == p.y && p.x >= runs.back().x0 - 1 && p.x <= runs.back().x1) {
        runs.back().x0 = std::min<int>(runs.back().x0, p.x);
        runs.back().x1 = std::max<int>(runs.back().x1, p.x + 1);
      } else {
        runs.push_back({p.y, p.x, p.x + 1});
      }
    }
    if (runs.empty()) return;
    int top = runs[0].y, bottom = runs[0].y;
    for (const Run& r : runs) {
      top = std::min(top, r.y);
      bottom = std::max(bottom, r.y);
    }
    std::vector<size_t> start((size_t)(bottom - top) + 2, 0);
    for (const Run& r : runs) start[(size_t)(r.y - top) + 1]++;
    for (size_t i = 1; i < start.size(); i++) start[i] += start[i - 1];
    std::vector<std::pair<int, int>> row(runs.size());
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (const Run& r : runs) row[next[(size_t)(r.y - top)]++] = {r.x0, r.x1};
    xs.reserve(2 * runs.size());
    y.reserve(start.size());
    at.reserve(start.size() + 1);
    for (size_t i = 0; i + 1 < start.size(); i++) {
      if (start[i] == start[i + 1]) continue;
      auto b = row.begin() + (long)start[i], e = row.begin() + (long)start[i + 1];
      if (e - b > 1) std::sort(b, e);
      y.push_back(top + (int)i);
      for (auto it = b; it != e; ++it) {
        if (xs.size() > at.back() && xs.back() >= it->first) xs.back() = std::max(xs.back(), it->second);
        else {
          xs.push_back(it->first);
          xs.push_back(it->second);
        }
      }
      at.push_back(xs.size());
    }
  }
  size_t cur = 0;
  bool next(Row* r) {
    if (cur == y.size()) return false;
    *r = Row{y[cur], xs.data() + at[cur], at[cur + 1] - at[cur]};
    cur++;
    return true;
  }
};

// The rows of a region, one by one.
struct RegionRows {
  const Region& rgn;
  size_t band = 0;
  int y = INT_MIN;
  bool next(Row* r) {
    const auto& bands = rgn.bands();
    while (band < bands.size() && y >= bands[band].y1) band++;
    if (band == bands.size()) return false;
    y = std::max(y, bands[band].y0);
    *r = Row{y++, bands[band].xs.data(), bands[band].xs.size()};
    return true;
  }
};

// The rows of a polygon's fill.
struct FillRows {
  PolygonRows& poly;
  bool next(Row* r) {
    const std::vector<int>* xs;
    if (!poly.next(&r->y, &xs)) return false;
    r->xs = xs->data();
    r->n = xs->size();
    return true;
  }
};

// Paints a shape row by row: the fill's spans without the outline's take the brush, the
// outline's the pen, each through the clip. When neither mixes with what is there, the fill is
// painted whole and the outline over it.
template <class Fill, class Line>
void paint_rows(DC& dc, Fill fill, Line outline, const PenPaint& pen) {
  const DC::Target* t = dc.target();
  if (!t) return;
  BrushPaint bp = brush_paint(dc, *dc.st.brush);
  const int rop2 = dc.st.rop2;
  auto mixes = [](int rop) { return rop && rop != R2_COPYPEN; };
  const bool overlap = !mixes(rop2) && !mixes(pen.rop2);
  const BrushPaint pp = solid_paint(pen.color);
  const auto& bands = t->clip.bands();
  size_t band = 0;
  std::vector<int> inner, clipped;
  // spans of row y within the clip, into `clipped`
  // Row y's spans within the clip: `xs` itself when it lies within a simple clip's box, else
  // `clipped`. False when nothing is left.
  auto clip = [&](int y, const int*& xs, size_t& n) -> bool {
    if (y < t->box.top || y >= t->box.bottom || n == 0) return false;
    if (t->simple && xs[0] >= t->box.left && xs[n - 1] <= t->box.right) return true;
    clipped.clear();
    if (t->simple) {
      for (size_t i = 0; i + 1 < n; i += 2) {
        int a = std::max<int>(xs[i], t->box.left), b = std::min<int>(xs[i + 1], t->box.right);
        if (a < b) push_span(clipped, a, b);
      }
    } else {
      while (band < bands.size() && bands[band].y1 <= y) band++;
      if (band == bands.size() || bands[band].y0 > y) return false;
      merge_spans(xs, n, bands[band].xs.data(), bands[band].xs.size(), RGN_AND, clipped);
    }
    xs = clipped.data();
    n = clipped.size();
    return n != 0;
  };
  Row f{}, l{};
  bool has_fill = fill.next(&f), has_line = !pen.null && outline.next(&l);
  while (has_fill || has_line) {
    const int y = has_fill && (!has_line || f.y <= l.y) ? f.y : l.y;
    const bool line = has_line && l.y == y;
    if (has_fill && f.y == y) {
      if (bp.kind != BrushPaint::None) {
        const int* area = f.xs;
        size_t na = f.n;
        if (line && !overlap) {
          merge_spans(area, na, l.xs, l.n, RGN_DIFF, inner);
          area = inner.data();
          na = inner.size();
        }
        if (clip(y, area, na)) fill_spans(*t, y, area, na, bp, rop2);
      }
      has_fill = fill.next(&f);
    }
    if (line) {
      const int* xs = l.xs;
      size_t n = l.n;
      if (clip(y, xs, n)) fill_spans(*t, y, xs, n, pp, pen.rop2);
      has_line = outline.next(&l);
    }
  }
}

struct Ellipse {
  double cx, cy, rx, ry;
  double angle(double x, double y) const {
    double a = std::atan2(-(y - cy), x - cx);
    return a < 0 ? a + 2 * std::numbers::pi : a;
  }
};

// Angle range test along the arc direction; a zero sweep is the whole ellipse.
struct Sweep {
  double start, span;
  bool ccw;
  bool full;
  bool has(double a) const {
    if (full) return true;
    // d + 2 two lies in [two, 3 two]: fmod's exact remainder is one or two subtractions, each
    // exact as their operands are within a factor of two
    constexpr double two = 2 * std::numbers::pi;
    double d = (ccw ? a - start : start - a) + 2 * two;
    if (d >= 2 * two) d -= 2 * two;
    if (d >= two) d -= two;
    return d <= span + 1e-9;
  }
};

Sweep make_sweep(const Ellipse& e, POINT s, POINT t, bool ccw) {
  double a0 = e.angle(s.x, s.y), a1 = e.angle(t.x, t.y);
  double two = 2 * std::numbers::pi;
  Sweep sw{a0, 0, ccw, false};
  double d = ccw ? a1 - a0 : a0 - a1;
  sw.span = std::fmod(d + 2 * two, two);
  if (sw.span < 1e-12 || sw.span > two - 1e-12) sw.full = true;
  return sw;
}

// The point where the radial at angle a meets the ellipse, rounded to a pixel.
POINT on_ellipse(const Ellipse& e, double a) {
  return POINT{(LONG)std::lround(e.cx + e.rx * std::cos(a)), (LONG)std::lround(e.cy - e.ry * std::sin(a))};
}

// Samples the ellipse curve over a sweep as a polyline (for wide pens).
std::vector<POINT> sample_arc(const Ellipse& e, const Sweep& sw) {
  double span = sw.full ? 2 * std::numbers::pi : sw.span;
  int n = (int)std::clamp((e.rx + e.ry) * span, 8.0, 20000.0);
  std::vector<POINT> pts;
  for (int i = 0; i <= n; i++) {
    double a = sw.start + (sw.ccw ? 1 : -1) * span * i / n;
    pts.push_back(POINT{(LONG)std::lround(e.cx + e.rx * std::cos(a)), (LONG)std::lround(e.cy - e.ry * std::sin(a))});
  }
  return pts;
}

// The pixels of a row inside a sweep (and the centre pixel, when given). Along a row the angle
// moves one way, so the sweep test can change only near where the two bounding rays cross the
// row: pixels within a zone of a crossing (two, or more where the angle barely moves along the
// row), and rows within two of the centre, are tested one by one; elsewhere a row's stretch
// between crossings takes the answer of its first pixel tested.
struct SweepTest {
  const Ellipse& el;
  const Sweep& sw;
  const POINT* centre;
  double sines[2], cosines[2];
  SweepTest(const Ellipse& e, const Sweep& s, const POINT* c) : el(e), sw(s), centre(c) {
    const double rays[2] = {sw.start, sw.start + (sw.ccw ? sw.span : -sw.span)};
    for (int k = 0; k < 2; k++) {
      sines[k] = std::sin(rays[k]);
      cosines[k] = std::cos(rays[k]);
    }
  }
  void operator()(int y, const int* span, size_t n, std::vector<int>& xs) const {
    auto keep = [&](int x) { return sw.has(el.angle(x, y)) || (centre && x == centre->x && y == centre->y); };
    auto add = [&](int a, int b) {
      if (!xs.empty() && xs.back() == a) xs.back() = b;
      else {
        xs.push_back(a);
        xs.push_back(b);
      }
    };
    xs.clear();
    double Y = -(y - el.cy);
    bool near_centre = std::fabs(Y) < 2;
    double cuts[2];
    int ncuts = 0;
    for (int k = 0; k < 2; k++) {
      double sn = sines[k];
      if (!near_centre && std::fabs(sn) > 1e-12 && (sn > 0) == (Y > 0)) cuts[ncuts++] = el.cx + Y * cosines[k] / sn;
    }
    // How far from a crossing the answer can change: the test allows 1e-9 past the sweep, and
    // along a row the angle moves by |Y| / (X^2 + Y^2) a pixel.
    double zone = 2;
    if (!near_centre && n >= 2) {
      double X = std::max(std::fabs(span[0] - el.cx), std::fabs(span[n - 1] - el.cx));
      zone += 2e-9 * (X * X + Y * Y) / std::fabs(Y);
    }
    int answer[3] = {-1, -1, -1};  // per stretch: the number of crossings left of it
    for (size_t i = 0; i + 1 < n; i += 2)
      for (int x = span[i]; x < span[i + 1];) {
        bool close = near_centre;
        int end = span[i + 1], stretch = 0;
        for (int k = 0; k < ncuts; k++) {
          double c = cuts[k];
          if (std::fabs(x - c) <= zone) close = true;
          else if (c > x) end = (int)std::min<double>(end, std::max<double>(x + 1, std::floor(c - zone)));
          else stretch++;
        }
        bool in;
        if (close) {
          end = x + 1;
          in = keep(x);
        } else {
          if (answer[stretch] < 0) answer[stretch] = keep(x);
          in = answer[stretch] != 0;
        }
        if (in) add(x, end);
        x = end;
      }
  }
};

// The pixels of a row on the arc's side of the chord from ps to pe. Along a row the side test
// moves one way, so each span keeps one end of itself, found by bisection.
struct ChordTest {
  POINT ps, pe;
  bool ccw;
  void operator()(int y, const int* span, size_t n, std::vector<int>& xs) const {
    auto keep = [&](int x) {
      double cross = (double)(pe.x - ps.x) * -(double)(y - ps.y) - -(double)(pe.y - ps.y) * (double)(x - ps.x);
      return ccw ? cross <= 0 : cross >= 0;
    };
    xs.clear();
    for (size_t i = 0; i + 1 < n; i += 2) {
      int x0 = span[i], x1 = span[i + 1];
      bool first = keep(x0), last = keep(x1 - 1);
      if (first != last) {  // lo keeps as the first pixel does, hi as the last
        int lo = x0, hi = x1 - 1;
        while (hi - lo > 1) {
          int mid = lo + (hi - lo) / 2;
          (keep(mid) == first ? lo : hi) = mid;
        }
        if (first) x1 = hi;
        else x0 = hi;
      } else if (!first) {
        continue;
      }
      xs.push_back(x0);
      xs.push_back(x1);
    }
  }
};

// A row source's rows passed through a test(y, spans, n, out) that keeps some of their pixels.
template <class Source, class Test>
struct KeptRows {
  Source src;
  Test test;
  std::vector<int> buf{};
  bool next(Row* r) {
    Row in;
    while (src.next(&in)) {
      test(in.y, in.xs, in.n, buf);
      if (buf.empty()) continue;
      *r = Row{in.y, buf.data(), buf.size()};
      return true;
    }
    return false;
  }
};
template <class Source, class Test>
KeptRows<Source, Test> kept(Source src, Test test) {
  return {std::move(src), std::move(test)};
}

// The union of two row sources.
template <class A, class B>
struct UnionRows {
  A a;
  B b;
  Row ra{}, rb{};
  bool started = false, has_a = false, has_b = false;
  std::vector<int> buf{};
  bool next(Row* r) {
    if (!started) {
      started = true;
      has_a = a.next(&ra);
      has_b = b.next(&rb);
    }
    if (!has_a && !has_b) return false;
    if (has_a && (!has_b || ra.y < rb.y)) {
      *r = ra;
      buf.assign(ra.xs, ra.xs + ra.n);  // ra's storage moves on with the next row
      r->xs = buf.data();
      has_a = a.next(&ra);
    } else if (!has_a || rb.y < ra.y) {
      *r = rb;
      buf.assign(rb.xs, rb.xs + rb.n);
      r->xs = buf.data();
      has_b = b.next(&rb);
    } else {
      merge_spans(ra.xs, ra.n, rb.xs, rb.n, RGN_OR, buf);
      *r = Row{ra.y, buf.data(), buf.size()};
      has_a = a.next(&ra);
      has_b = b.next(&rb);
    }
    return true;
  }
};

// Pixels of a region with a 4-neighbour outside it, row by row: a pixel is inside when its
// row's span without its two ends and the rows above and below all hold it.
struct RingRows {
  const Region& f;
  size_t band = 0;
  int y = INT_MIN;
  std::vector<int> shrunk{}, a{}, b{}, out{};
  bool next(Row* r) {
    const auto& bands = f.bands();
    for (;;) {
      while (band < bands.size() && y >= bands[band].y1) band++;
      if (band == bands.size()) return false;
      const Band& cur = bands[band];
      y = std::max(y, cur.y0);
      const std::vector<int>* above = y - 1 >= cur.y0 ? &cur.xs : band > 0 && bands[band - 1].y1 == y ? &bands[band - 1].xs : nullptr;
      const std::vector<int>* below = y + 1 < cur.y1                                      ? &cur.xs
                                      : band + 1 < bands.size() && bands[band + 1].y0 == y + 1 ? &bands[band + 1].xs
                                                                                         : nullptr;
      b.clear();
      if (above && below && cur.xs.size() == 2 && above->size() == 2 && below->size() == 2) {
        // one span a row (an ellipse): what is inside is one span too
        int lo = std::max({cur.xs[0] + 1, (*above)[0], (*below)[0]});
        int hi = std::min({cur.xs[1] - 1, (*above)[1], (*below)[1]});
        out.clear();
        if (lo >= hi) push_span(out, cur.xs[0], cur.xs[1]);
        if (lo < hi && cur.xs[0] < lo) push_span(out, cur.xs[0], lo);
        if (lo < hi && hi < cur.xs[1]) push_span(out, hi, cur.xs[1]);
        *r = Row{y++, out.data(), out.size()};
        return true;
      }
      if (above && below) {
        shrunk.clear();
        for (size_t i = 0; i + 1 < cur.xs.size(); i += 2)
          if (cur.xs[i] + 1 < cur.xs[i + 1] - 1) push_span(shrunk, cur.xs[i] + 1, cur.xs[i + 1] - 1);
        merge_spans(shrunk.data(), shrunk.size(), above->data(), above->size(), RGN_AND, a);
        merge_spans(a.data(), a.size(), below->data(), below->size(), RGN_AND, b);
      }
      merge_spans(cur.xs.data(), cur.xs.size(), b.data(), b.size(), RGN_DIFF, out);
      const int row = y++;
      if (out.empty()) continue;
      *r = Row{row, out.data(), out.size()};
      return true;
    }
  }
};

// A source with no rows.
struct NoRows {
  bool next(Row*) { return false; }
};

enum class Curve { Ellipse, Arc, Pie, Chord };

BOOL draw_curve(HDC hdc, Curve kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  POINT o = to_device(*dc, l, t), q = to_device(*dc, r, b);
  POINT s = to_device(*dc, xs, ys), e = to_device(*dc, xe, ye);
  if (q.x - o.x < 1 || q.y - o.y < 1) return TRUE;
  PenPaint pen = pen_paint(*dc);
  bool ccw = dc->st.arc_dir == AD_COUNTERCLOCKWISE;
  // With a pen the shape covers [l, r) x [t, b); without one, one pixel less right and bottom.
  int R = pen.null ? q.x - 2 : q.x - 1, B = pen.null ? q.y - 2 : q.y - 1;
  if (kind == Curve::Arc) {
    R = q.x - 1;
    B = q.y - 1;
  }
  if (R < o.x || B < o.y) return TRUE;
  RECT lim;
  if (!raster_limit(*dc, &lim)) return TRUE;
  Ellipse el{(o.x + R) / 2.0, (o.y + B) / 2.0, (R - o.x) / 2.0, (B - o.y) / 2.0};
  Sweep sw = kind == Curve::Ellipse ? Sweep{0, 0, true, true} : make_sweep(el, s, e, ccw);
  Region full = Region::ellipse(o.x, o.y, R, B, lim);
  const POINT centre{(LONG)std::lround(el.cx), (LONG)std::lround(el.cy)};
  const POINT ps = on_ellipse(el, sw.start), pe = on_ellipse(el, sw.start + (ccw ? sw.span : -sw.span));
  // The outline's rows, painted with the shape's: an arc paints only its outline.
  auto paint = [&](auto outline) {
    if (kind == Curve::Arc) paint_rows(*dc, NoRows{}, std::move(outline), pen);
    else if (kind == Curve::Ellipse || sw.full) paint_rows(*dc, RegionRows{full}, std::move(outline), pen);
    else if (kind == Curve::Pie) paint_rows(*dc, kept(RegionRows{full}, SweepTest(el, sw, &centre)), std::move(outline), pen);
    else paint_rows(*dc, kept(RegionRows{full}, ChordTest{ps, pe, ccw}), std::move(outline), pen);
  };
  if (pen.null) {
    paint(NoRows{});
  } else if (pen.wide) {
    std::vector<POINT> path = sample_arc(el, sw);
    bool closed = kind == Curve::Ellipse || sw.full;
    if (!closed && (kind == Curve::Pie || kind == Curve::Chord)) {
      if (kind == Curve::Pie) path.push_back(centre);
      closed = true;
    }
    Region outline = wide_coverage(pen, path, closed, lim);
    paint(RegionRows{outline});
  } else if (sw.full) {
    paint(RingRows{full});
  } else if (kind == Curve::Arc) {
    paint(kept(RingRows{full}, SweepTest(el, sw, nullptr)));
  } else {
    std::vector<POINT> px;
    if (kind == Curve::Pie) {
      line_pixels(centre, ps, px, lim);
      line_pixels(centre, pe, px, lim);
      px.push_back(centre);
    } else {
      line_pixels(ps, pe, px, lim);
    }
    px.push_back(ps);
    px.push_back(pe);
    // only pixels within the limit can be painted
    std::erase_if(px, [&](POINT p) { return p.x < lim.left || p.x >= lim.right || p.y < lim.top || p.y >= lim.bottom; });
    paint(UnionRows<KeptRows<RingRows, SweepTest>, SpanRows>{kept(RingRows{full}, SweepTest(el, sw, nullptr)), SpanRows(px)});
  }
  return TRUE;
}

}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = dc_of(hdc);
  if (!dc) return CLR_INVALID;
  const DC::Target* t = dc->target();
  POINT p = to_device(*dc, x, y);
  if (!t || !clip_has(*t, p.x, p.y)) return CLR_INVALID;
  plot(*t, p.x, p.y, color_pixel(*dc, color), 0);
  return colorref_of(t->surface->get(p.x + t->ox, p.y + t->oy));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = dc_of(hdc);
  if (!dc) return CLR_INVALID;
  const DC::Target* t = dc->target();
  POINT p = to_device(*dc, x, y);
  if (!t || !clip_has(*t, p.x, p.y)) return CLR_INVALID;
  return colorref_of(t->surface->get(p.x + t->ox, p.y + t->oy));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.pos;
  dc->st.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) {
  auto dc = dc_of(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->st.pos;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  POINT a = to_device(*dc, dc->st.pos.x, dc->st.pos.y), b = to_device(*dc, x, y);
  PenPaint pen = pen_paint(*dc);
  stroke_path(*dc, pen, {a, b}, false);
  dc->st.pos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int n) {
  auto dc = dc_of(hdc);
  if (!dc || !pts || n < 2) return FALSE;
  PenPaint pen = pen_paint(*dc);
  stroke_path(*dc, pen, to_device(*dc, pts, n), false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD n) {
  auto dc = dc_of(hdc);
  if (!dc || !pts || n == 0) return FALSE;
  std::vector<POINT> path{to_device(*dc, dc->st.pos.x, dc->st.pos.y)};
  std::vector<POINT> rest = to_device(*dc, pts, (int)n);
  path.insert(path.end(), rest.begin(), rest.end());
  stroke_path(*dc, pen_paint(*dc), path, false);
  dc->st.pos = pts[n - 1];
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys) {
  auto dc = dc_of(hdc);
  if (!dc || !pts || !counts || polys < 1) return FALSE;
  int total = 0;
  for (int i = 0; i < polys; i++) {
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  std::vector<POINT> dev = to_device(*dc, pts, total);
  RECT lim;
  if (!raster_limit(*dc, &lim)) return TRUE;
  PenPaint pen = pen_paint(*dc);
  Region wide;
  std::vector<POINT> px;
  if (!pen.null && !pen.wide) {  // room for the outline's pixels: a line has at most its length within the limit
    long long room = 0, span = (long long)(lim.right - lim.left) + (lim.bottom - lim.top);
    for (int i = 0; i < total; i++) {
      POINT a = dev[(size_t)i], b = dev[(size_t)(i + 1 < total ? i + 1 : 0)];
      room += std::min(span, std::max(std::llabs((long long)b.x - a.x), std::llabs((long long)b.y - a.y)));
    }
    px.reserve((size_t)room);
  }
  if (!pen.null) {
    size_t at = 0;
    for (int i = 0; i < polys; i++) {
      std::vector<POINT> ring(dev.begin() + (long)at, dev.begin() + (long)at + counts[i]);
      at += (size_t)counts[i];
      if (pen.wide) wide = wide | wide_coverage(pen, ring, true, lim);
      else
        for (size_t k = 0; k < ring.size(); k++) line_pixels(ring[k], ring[(k + 1) % ring.size()], px, lim);
    }
  }
  PolygonRows fill(dev.data(), counts, polys, dc->st.poly_fill, lim);
  if (pen.wide) paint_rows(*dc, FillRows{fill}, RegionRows{wide}, pen);
  else paint_rows(*dc, FillRows{fill}, SpanRows(px), pen);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int n) {
  INT count = n;
  return PolyPolygon(hdc, pts, &count, 1);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  POINT o = to_device(*dc, l, t), q = to_device(*dc, r, b);
  PenPaint pen = pen_paint(*dc);
  if (pen.null) {  // the brush alone covers one pixel less on the right and bottom
    paint_shape(*dc, Region::rect(o.x, o.y, q.x - 1, q.y - 1), Region{}, pen);
    return TRUE;
  }
  if (q.x - o.x < 1 || q.y - o.y < 1) return TRUE;
  Region outline;
  if (dc->st.pen->kind() == PS_INSIDEFRAME && pen.width > 1) {
    int w = pen.width;
    Region box = Region::rect(o.x, o.y, q.x, q.y);
    outline = box - Region::rect(o.x + w, o.y + w, q.x - w, q.y - w);
  } else if (pen.wide) {
    RECT lim;
    if (!raster_limit(*dc, &lim)) return TRUE;
    outline = wide_coverage(pen, {{o.x, o.y}, {q.x - 1, o.y}, {q.x - 1, q.y - 1}, {o.x, q.y - 1}}, true, lim);
  } else {
    outline = Region::rect(o.x, o.y, q.x, q.y) - Region::rect(o.x + 1, o.y + 1, q.x - 1, q.y - 1);
    if (!pen.dashes.empty()) {  // styled outlines run around the frame
      paint_shape(*dc, Region::rect(o.x + 1, o.y + 1, q.x - 1, q.y - 1), outline, PenPaint{});
      stroke_path(*dc, pen, {{o.x, o.y}, {q.x - 1, o.y}, {q.x - 1, q.y - 1}, {o.x, q.y - 1}}, true);
      return TRUE;
    }
  }
  paint_shape(*dc, Region::rect(o.x + 1, o.y + 1, q.x - 1, q.y - 1), outline, pen);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) { return draw_curve(hdc, Curve::Ellipse, l, t, r, b, 0, 0, 0, 0); }
BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return draw_curve(hdc, Curve::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return draw_curve(hdc, Curve::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return draw_curve(hdc, Curve::Chord, l, t, r, b, xs, ys, xe, ye);
}

// ---- painting regions -----------------------------------------------------------------------------

namespace {

bool region_device(const DC& dc, HRGN rgn, Region* out) {
  auto r = lookup_as<RegionObj>((HGDIOBJ)rgn, OBJ_REGION);
  if (!r) return false;
  *out = r->rgn;
  out->offset(dc.dx(), dc.dy());
  return true;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH br) {
  auto dc = dc_of(hdc);
  auto b = lookup_as<Brush>((HGDIOBJ)br, OBJ_BRUSH);
  Region area;
  if (!dc || !b || !region_device(*dc, rgn, &area)) return FALSE;
  fill_region(*dc, area, brush_paint(*dc, *b), 0);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
  auto dc = dc_of(hdc);
  Region area;
  if (!dc || !region_device(*dc, rgn, &area)) return FALSE;
  fill_region(*dc, area, brush_paint(*dc, *dc->st.brush), dc->st.rop2);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  auto dc = dc_of(hdc);
  Region area;
  if (!dc || !region_device(*dc, rgn, &area)) return FALSE;
  fill_region(*dc, area, solid_paint(0), R2_NOT);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH br, int w, int h) {
  auto dc = dc_of(hdc);
  auto b = lookup_as<Brush>((HGDIOBJ)br, OBJ_BRUSH);
  Region area;
  if (!dc || !b || !region_device(*dc, rgn, &area) || w < 1 || h < 1) return FALSE;
  // The frame: pixels within w across or h down of the outside (erosion by a w x h box,
  // done one axis at a time).
  RECT box = area.box();
  w = std::min<int>(w, box.right - box.left);
  h = std::min<int>(h, box.bottom - box.top);
  Region across = area;
  for (int dx = -w; dx <= w; dx++) {
    Region s = area;
    s.offset(dx, 0);
    across = across & s;
  }
  Region inner = across;
  for (int dy = -h; dy <= h; dy++) {
    Region s = across;
    s.offset(0, dy);
    inner = inner & s;
  }
  fill_region(*dc, area - inner, brush_paint(*dc, *b), 0);
  return TRUE;
}
