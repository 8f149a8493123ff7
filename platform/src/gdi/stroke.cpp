// Pen strokes: cosmetic and geometric lines.
#include "stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {

// Turns the DC's pen into a plain description and strokes paths with it in one of two ways. Wide
// pens build up round-ended pieces as row spans, merge them into one region and fill that in a
// single call, so pixels where segments overlap meet the raster operation once. Other pens step
// through each line pixel by pixel and plot as they go. Both ways read the same dash list, where
// even entries are drawn and odd ones are gaps, and carry the path length across segments so the
// pattern does not restart at corners.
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
  // Only pens that are not wide paint their gaps in the background colour; a wide pen's gaps leave
  // the surface as it was.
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
      // The cap of 65536 keeps each length within int before the lengths are summed.
      for (DWORD d : p.dashes) pp.dashes.push_back((int)std::min<DWORD>(d, 1 << 16));
      if (pp.dashes.size() % 2) {  // an odd list repeats with on and off swapped
        std::vector<int> twice = pp.dashes;
        twice.insert(twice.end(), pp.dashes.begin(), pp.dashes.end());
        pp.dashes.swap(twice);
      }
      // A list of nothing but zeros has no period to step through, so it becomes the empty list,
      // which strokes as solid.
      if (std::all_of(pp.dashes.begin(), pp.dashes.end(), [](int d) { return d == 0; })) pp.dashes.clear();
      break;
    default: break;
  }
  return pp;
}

// Works out directly which steps fall inside `limit` instead of walking from `a`, so a long line
// that is mostly outside costs only its visible part. The returned count still covers the whole
// line, which lets callers carry a dash pattern over clipped stretches. When both points are equal
// it returns 0 and lists nothing.
long long line_pixels(POINT a, POINT b, std::vector<POINT>& out, const RECT& limit,
                      std::vector<long long>* steps, long long base) {
  long long dx = std::llabs((long long)b.x - a.x), dy = std::llabs((long long)b.y - a.y);
  int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
  bool xmajor = dx >= dy;
  long long n = xmajor ? dx : dy, m = xmajor ? dy : dx, e0 = n / 2;
  long long major0 = xmajor ? a.x : a.y, minor0 = xmajor ? a.y : a.x;
  int smaj = xmajor ? sx : sy, smin = xmajor ? sy : sx;
  long long lo = xmajor ? limit.left : limit.top, hi = xmajor ? limit.right : limit.bottom;
  long long mlo = xmajor ? limit.top : limit.left, mhi = xmajor ? limit.bottom : limit.right;
  // steps whose major coordinate major0 + smaj * i lies in [lo, hi)
  long long i0 = smaj > 0 ? lo - major0 : major0 - hi + 1;
  // Going down from 10 with limit [0, 8), i0 is 3 (coordinate 7) and i1 is 11, one past the step
  // that reaches 0.
  long long i1 = smaj > 0 ? hi - major0 : major0 - lo + 1;
  i0 = std::max(i0, 0LL);
  // Stopping before step n leaves out the end point, and also keeps the division by n below from
  // running when n is 0.
  i1 = std::min(i1, n);
  for (long long i = i0; i < i1; i++) {
    // the minor coordinate after i steps of the midpoint walk that starts with error n / 2
    long long k = i * m <= e0 ? 0 : (i * m - e0 + n - 1) / n;
    // From (0,0) to (5,2), n = 5, m = 2 and e0 = 2, so k runs 0, 0, 1, 1, 2 for steps 0 to 4.
    long long minor = minor0 + smin * k;
    if (minor < mlo || minor >= mhi) continue;
    long long major = major0 + smaj * i;
    out.push_back(xmajor ? POINT{(LONG)major, (LONG)minor} : POINT{(LONG)minor, (LONG)major});
    if (steps) steps->push_back(base + i);
  }
  return n;
}

namespace {

// Adds the pixels within `r` of the segment from a to b, as one half-open span per row. One span
// is enough because the shape is convex, so a row has no holes between its first and last hit.
// Spans are appended unsorted and may overlap those of other pieces; rows_to_region puts them in
// order.
void capsule(std::vector<std::vector<int>>& rows, int y0, double ax, double ay, double bx, double by,
             double r, double off, const RECT& lim) {
  int top = (int)std::max<double>(std::floor(std::min(ay, by) - r - 1), lim.top);
  int bot = (int)std::min<double>(std::ceil(std::max(ay, by) + r + 1), lim.bottom - 1);
  int left = (int)std::max<double>(std::floor(std::min(ax, bx) - r - 1), lim.left);
  int right = (int)std::min<double>(std::ceil(std::max(ax, bx) + r + 1), lim.right - 1);
  if (top - y0 < 0) top = y0;
  if (bot - y0 >= (int)rows.size()) bot = y0 + (int)rows.size() - 1;
  double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
  // The small margin keeps pixels that lie exactly on the edge from being lost to rounding.
  double r2 = r * r + 1e-9;
  for (int y = top; y <= bot; y++) {
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int x = left; x <= right; x++) {
      double px = x + off - ax, py = y + off - ay;
      // Clamping t to the ends of the segment is what makes the caps round; a segment of no length
      // becomes a disc.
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

// Sorts each row's spans and joins those that overlap or touch: [2,5), [5,8) and [10,12) become 2,
// 8, 10, 12. Rows are pushed from top to bottom and empty ones are skipped.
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

Region wide_coverage(const PenPaint& pen, const std::vector<POINT>& pts, bool closed, const RECT& limit) {
  if (pts.empty()) return {};
  int width = std::min(pen.width, 1 << 14);
  // An even width has no middle pixel, so samples shift by half a pixel: width 4 at x = 0 covers
  // -2 to 1, while width 3 covers -1 to 1.
  double r = width / 2.0, off = width % 2 ? 0.0 : 0.5;
  long long ymin = INT32_MAX, ymax = INT32_MIN;
  for (POINT p : pts) {
    ymin = std::min<long long>(ymin, p.y);
    ymax = std::max<long long>(ymax, p.y);
  }
  // Rows are allocated only where the path, widened by the pen, meets the limit, so far-off points
  // cost no memory.
  ymin = std::max<long long>(ymin - width - 2, limit.top);
  ymax = std::min<long long>(ymax + width + 2, limit.bottom);
  if (ymin >= ymax) return {};
  int y0 = (int)ymin;
  std::vector<std::vector<int>> rows((size_t)(ymax - ymin));
  std::vector<POINT> path = pts;
  if (closed && pts.size() > 1) path.push_back(pts.front());
  // A lone point becomes a segment of no length, which draws a dot.
  if (path.size() == 1) path.push_back(path.front());
  // Dashes run along the path by length; only the part of each segment near the limit is walked.
  double period = 0;
  for (int d : pen.dashes) period += d;
  // The limit is widened by the radius and a pixel more, since a segment running outside can still
  // reach in with its width.
  double ex0 = limit.left - r - 1, ex1 = limit.right + r + 1, ey0 = limit.top - r - 1, ey1 = limit.bottom + r + 1;
  double s_before = 0;  // path length before the current segment
  for (size_t i = 0; i + 1 < path.size(); i++) {
    double ax = path[i].x, ay = path[i].y, bx = path[i + 1].x, by = path[i + 1].y;
    double vx = bx - ax, vy = by - ay, seg = std::hypot(vx, vy);
    if (seg == 0) {
      // A dot is drawn only if the pattern is within its first dash at this place.
      if (period == 0 || std::fmod(s_before, period) < pen.dashes[0])
        capsule(rows, y0, ax, ay, ax, ay, r, off, limit);
      continue;
    }
    // the parameter range [u0, u1] (0..1) inside the widened limit
    double u0 = 0, u1 = 1;
    // Narrows [u0, u1] against one edge: negative p enters through it, positive p leaves. With p
    // == 0 the segment runs parallel to the edge, and q alone tells whether it is inside.
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      double t = q / p;
      if (p < 0) u0 = std::max(u0, t);
      else u1 = std::min(u1, t);
      return true;
    };
    bool in = clip(-vx, ax - ex0) && clip(vx, ex1 - ax) && clip(-vy, ay - ey0) && clip(vy, ey1 - ay) && u0 <= u1;
    if (in) {
      auto piece = [&](double a, double b) {
        capsule(rows, y0, ax + vx * a, ay + vy * a, ax + vx * b, ay + vy * b, r, off, limit);
      };
      if (period == 0) {
        piece(u0, u1);
      } else {
        double u = u0;
        while (u < u1) {
          // With dashes {6, 2} and 10 units already covered, the phase is 2, so the first dash has
          // 4 units left.
          double phase = std::fmod(s_before + u * seg, period), cum = 0;
          size_t d = 0;
          while (d + 1 < pen.dashes.size() && phase >= cum + pen.dashes[d]) cum += pen.dashes[d++];
          // The lower bound makes u advance even when rounding puts the phase right at the end of
          // a dash; without it the loop could stall.
          double rest = std::max((cum + pen.dashes[d] - phase) / seg, 1e-9);
          double next = std::min(u1, u + rest);
          // Each dash is its own piece with round caps, so it reaches a radius into the gaps
          // beside it.
          if (d % 2 == 0) piece(u, next);
          u = next;
        }
      }
    }
    // The full length counts even when the segment was clipped away, so the dashes do not shift
    // with the limit.
    s_before += seg;
  }
  return rows_to_region(rows, y0);
}

void stroke_path(DC& dc, const PenPaint& pen, const std::vector<POINT>& pts, bool closed) {
  if (pen.null || pts.empty()) return;
  const DC::Target* t = dc.target();
  if (!t) return;
  if (pen.wide) {
    fill_region(dc, wide_coverage(pen, pts, closed, t->box), solid_paint(pen.color), pen.rop2);
    return;
  }
  std::vector<POINT> px;
  std::vector<long long> steps;
  long long base = 0;
  for (size_t i = 0; i + 1 < pts.size(); i++) base += line_pixels(pts[i], pts[i + 1], px, t->box, &steps, base);
  // The closing line leaves out its end, which is the first point of the path, already the start
  // of the first segment.
  if (closed && pts.size() > 1) line_pixels(pts.back(), pts.front(), px, t->box, &steps, base);
  // The style runs on along the whole path: a pixel's place in it follows from its step.
  long long period = 0;
  for (int d : pen.dashes) period += d;
  for (size_t k = 0; k < px.size(); k++) {
    bool on = true;
    if (period > 0) {
      // With dashes {18, 6}, step 20 has phase 20; taking off 18 leaves 2, which falls in entry 1,
      // a gap.
      long long phase = steps[k] % period;
      for (size_t d = 0; d < pen.dashes.size(); d++) {
        if (phase < pen.dashes[d]) {
          on = d % 2 == 0;
          break;
        }
        phase -= pen.dashes[d];
      }
    }
    if (on) plot(*t, px[k].x, px[k].y, pen.color, pen.rop2);
    else if (pen.opaque_gaps) plot(*t, px[k].x, px[k].y, pen.bk, pen.rop2);
  }
}

}  // namespace gdi
