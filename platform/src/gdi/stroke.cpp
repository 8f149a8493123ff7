// Pen strokes: cosmetic and geometric lines.
#include "stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {

PenPaint pen_paint(DC& dc) {
  PenPaint pp;
  const Pen& p = *dc.st.pen;
  int kind = p.kind();
  if (kind == PS_NULL) return pp;
  pp.null = false;
  pp.rop2 = dc.st.rop2;
  pp.color = color_pixel(dc, p.color == CLR_INVALID ? dc.st.dc_pen_color : p.color);
  pp.width = std::max(1, p.width);
  pp.wide = p.geometric() && pp.width > 1;
  pp.bk = color_pixel(dc, dc.st.bk_color);
  pp.opaque_gaps = dc.st.bk_mode == OPAQUE && !pp.wide;
  int w = pp.wide ? pp.width : 1;
  switch (kind) {
    case PS_DASH: pp.dashes = pp.wide ? std::vector<int>{3 * w, w} : std::vector<int>{18, 6}; break;
    case PS_DOT: pp.dashes = pp.wide ? std::vector<int>{w, w} : std::vector<int>{3, 3}; break;
    case PS_DASHDOT:
      pp.dashes = pp.wide ? std::vector<int>{3 * w, w, w, w} : std::vector<int>{9, 6, 3, 6};
      break;
    case PS_DASHDOTDOT:
      pp.dashes = pp.wide ? std::vector<int>{3 * w, w, w, w, w, w} : std::vector<int>{9, 3, 3, 3, 3, 3};
      break;
    case PS_ALTERNATE: pp.dashes = {1, 1}; break;
    case PS_USERSTYLE:
      for (DWORD d : p.dashes) pp.dashes.push_back((int)std::min<DWORD>(d, 1 << 16));
      if (pp.dashes.size() % 2) {  // an odd list repeats with on and off swapped
        std::vector<int> twice = pp.dashes;
        twice.insert(twice.end(), pp.dashes.begin(), pp.dashes.end());
        pp.dashes.swap(twice);
      }
      if (std::all_of(pp.dashes.begin(), pp.dashes.end(), [](int d) { return d == 0; })) pp.dashes.clear();
      break;
    default: break;
  }
  return pp;
}

void line_pixels(POINT a, POINT b, std::vector<POINT>& out) {
  int x = a.x, y = a.y;
  int dx = std::abs((int)b.x - x), dy = std::abs((int)b.y - y);
  int sx = b.x > x ? 1 : -1, sy = b.y > y ? 1 : -1;
  if (dx >= dy) {  // x-major: one pixel per column
    int err = dx / 2;
    for (int i = 0; i < dx; i++) {
      out.push_back({x, y});
      x += sx;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    int err = dy / 2;
    for (int i = 0; i < dy; i++) {
      out.push_back({x, y});
      y += sy;
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}

namespace {

void capsule(std::vector<std::vector<int>>& rows, int y0, double ax, double ay, double bx, double by,
             double r, double off) {
  int top = (int)std::floor(std::min(ay, by) - r - 1), bot = (int)std::ceil(std::max(ay, by) + r + 1);
  int left = (int)std::floor(std::min(ax, bx) - r - 1), right = (int)std::ceil(std::max(ax, bx) + r + 1);
  double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
  double r2 = r * r + 1e-9;
  for (int y = top; y <= bot; y++) {
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int x = left; x <= right; x++) {
      double px = x + off - ax, py = y + off - ay;
      double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
      double qx = px - t * vx, qy = py - t * vy;
      if (qx * qx + qy * qy <= r2) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    if (lo > hi) continue;
    auto& row = rows[(size_t)(y - y0)];
    row.push_back(lo);
    row.push_back(hi + 1);
  }
}

Region rows_to_region(std::vector<std::vector<int>>& rows, int y0) {
  Region out;
  for (size_t i = 0; i < rows.size(); i++) {
    auto& r = rows[i];
    if (r.empty()) continue;
    std::vector<std::pair<int, int>> spans;
    for (size_t k = 0; k + 1 < r.size(); k += 2) spans.push_back({r[k], r[k + 1]});
    std::sort(spans.begin(), spans.end());
    std::vector<int> xs;
    for (auto [a, b] : spans) {
      if (!xs.empty() && a <= xs.back()) xs.back() = std::max(xs.back(), b);
      else { xs.push_back(a); xs.push_back(b); }
    }
    out.push_row(y0 + (int)i, xs);
  }
  return out;
}

}  // namespace

Region wide_coverage(const PenPaint& pen, const std::vector<POINT>& pts, bool closed) {
  if (pts.empty()) return {};
  double r = pen.width / 2.0, off = pen.width % 2 ? 0.0 : 0.5;
  int ymin = INT32_MAX, ymax = INT32_MIN;
  for (POINT p : pts) {
    ymin = std::min<int>(ymin, p.y);
    ymax = std::max<int>(ymax, p.y);
  }
  int y0 = ymin - pen.width - 2;
  std::vector<std::vector<int>> rows((size_t)(ymax - ymin + 2 * pen.width + 6));
  std::vector<POINT> path = pts;
  if (closed && pts.size() > 1) path.push_back(pts.front());
  if (path.size() == 1) path.push_back(path.front());
  // Dashes run along the path by length.
  size_t di = 0;
  double left = pen.dashes.empty() ? 1e300 : pen.dashes[0];
  bool on = true;
  for (size_t i = 0; i + 1 < path.size(); i++) {
    double ax = path[i].x, ay = path[i].y, bx = path[i + 1].x, by = path[i + 1].y;
    double seg = std::hypot(bx - ax, by - ay), done = 0;
    if (seg == 0) {
      if (on) capsule(rows, y0, ax, ay, ax, ay, r, off);
      continue;
    }
    while (done < seg) {
      double step = std::min(left, seg - done);
      if (on) {
        double t0 = done / seg, t1 = (done + step) / seg;
        capsule(rows, y0, ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1,
                ay + (by - ay) * t1, r, off);
      }
      done += step;
      left -= step;
      if (left <= 0 && !pen.dashes.empty()) {
        di = (di + 1) % pen.dashes.size();
        left = std::max(pen.dashes[di], 1);
        on = !on;
      }
    }
  }
  return rows_to_region(rows, y0);
}

void stroke_path(DC& dc, const PenPaint& pen, const std::vector<POINT>& pts, bool closed) {
  if (pen.null || pts.empty()) return;
  if (pen.wide) {
    fill_region(dc, wide_coverage(pen, pts, closed), solid_paint(pen.color), pen.rop2);
    return;
  }
  const DC::Target* t = dc.target();
  if (!t) return;
  std::vector<POINT> px;
  for (size_t i = 0; i + 1 < pts.size(); i++) line_pixels(pts[i], pts[i + 1], px);
  if (closed && pts.size() > 1) line_pixels(pts.back(), pts.front(), px);
  size_t di = 0;
  int left = pen.dashes.empty() ? 0 : pen.dashes[0];
  bool on = true;
  for (POINT p : px) {
    if (!pen.dashes.empty()) {
      while (left <= 0) {
        di = (di + 1) % pen.dashes.size();
        left = pen.dashes[di];
        on = di % 2 == 0;
      }
      left--;
    }
    if (on) plot(*t, p.x, p.y, pen.color, pen.rop2);
    else if (pen.opaque_gaps) plot(*t, p.x, p.y, pen.bk, pen.rop2);
  }
}

}  // namespace gdi
