// Arc and sector rasterisers: midpoint ellipse walks with an angular test of every point; the
// sector fills the rows the walk passes, split by the crossings of its two rays.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "veksim.h"

namespace {

// Semi-axes beyond this draw nothing: far larger than any canvas, and the walk would take
// time in proportion to them.
constexpr long long kMaxSemiAxis = 1LL << 21;

// Brings an angle in degrees into one turn by taking off whole turns: 450 becomes 90 and 360
// becomes 0, while -90 takes the second branch and becomes 270.
double reduce(double angle) {
  double q = angle / 360.0;
  return q >= 0 ? angle - 360.0 * std::trunc(q) : angle + 360.0 * (std::trunc(q) + 1);
}

// Each ray is kept as the point where it meets the ellipse, relative to the centre. A sector of up
// to 180 degrees lies between the rays; a larger one is stored as the gap it leaves out, with
// inverted set.
struct Wedge {
  double p1x, p1y, p2x, p2y;
  bool inverted;

  Wedge(long long a, long long b, double angle1, double angle2, bool invertY) {
    double a1 = reduce(angle1), a2 = reduce(angle2), diff = reduce(angle2 - angle1);
    // From 0 to 300 the sweep is 300, so the rays are exchanged and enclose the 60 degree gap from
    // 300 to 360. Equal reduced angles, such as 0 and 360, mean the whole ellipse: the rays
    // coincide, nothing lies between them, and the inverted test accepts every point.
    inverted = diff > 180.0 || a1 == a2;
    if (inverted) std::swap(a1, a2);
    double r1 = a1 / 57.296, r2 = a2 / 57.296;
    double fa = static_cast<double>(a), fb = static_cast<double>(b);
    if (invertY) {
      // Negating y mirrors the plane and so reverses the direction of turning; the rays trade
      // places to keep the signs that passes relies on.
      p1x = fa * std::cos(r2), p1y = -fb * std::sin(r2);
      p2x = fa * std::cos(r1), p2y = -fb * std::sin(r1);
    } else {
      p1x = fa * std::cos(r1), p1y = fb * std::sin(r1);
      p2x = fa * std::cos(r2), p2y = fb * std::sin(r2);
    }
  }

  bool passes(double x, double y) const {
    // The cross products tell the side of each ray: c1 > 0 is past the first, c2 < 0 is before the
    // second. A point on just one ray counts as outside the stored part, so it fails for a small
    // sector and passes for an inverted one. Both products are zero at the centre.
    double c1 = p1x * y - p1y * x, c2 = p2x * y - p2y * x;
    bool inside = c1 > 0 && c2 < 0;
    return inside != inverted || (c1 == 0 && c2 == 0);
  }
};

// Plots one arc point with the per-point clipping of the clip mode.
struct Plotter {
  vekPrivateCanvas* c;
  vekColor fg;
  long long xc, yc;
  const Wedge& wedge;

  void point(long long dx, long long dy) const {
    if (!wedge.passes(static_cast<double>(dx), static_cast<double>(dy))) return;
    long long x = xc + dx, y = yc + dy;
    // The sums are formed in long long and tested here because narrowing an out-of-range value to
    // int would give a wrong pixel.
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) return;
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (c->clip_mode == VEK_CLIPAREA && !vekSimPointInRect(ix, iy)) return;
    if (c->clip_mode == VEK_CLIPPOLYGON && vekSimHasClipPoly() && !vekSimPointInPolygon(ix, iy))
      return;
    c->slots.pixel(ix, iy, fg);
  }
  // The wedge is not symmetric, so each mirror image is tested on its own. Callers use this only
  // off the axes, where no two images coincide and get plotted twice.
  void four(long long x, long long y) const {
    point(x, y), point(-x, y), point(-x, -y), point(x, -y);
  }
};

// Walks one quadrant from the end of the longer axis and mirrors it. With a = 3 and b = 4 the
// points are (0,4), (1,4), (2,3), (3,2), (3,1) and (3,0). The sign of d chooses between a straight
// and a diagonal step.
template <typename T>
void arcWalk(const Plotter& p, T a, T b) {
  T a2 = a * a, b2 = b * b;
  T x, y, d;
  if (b > a) {
    x = 0, y = b;
    p.point(0, static_cast<long long>(b)), p.point(0, -static_cast<long long>(b));
    // The midpoint value is scaled by four to keep its quarter whole: for a = 3, b = 4 it is 16 -
    // 36 + 2.25 = -17.75, held as -71.
    d = 4 * b2 - 4 * a2 * b + a2;
    while (2 * b2 * (x + 1) < a2 * (2 * y - 1)) {
      if (d > 0) y -= 1, d += -8 * a2 * y;
      x += 1, d += 8 * b2 * x;
      p.four(static_cast<long long>(x), static_cast<long long>(y));
    }
    // From here the curve is steeper, so y is the coordinate that moves every time. d is set
    // afresh for the midpoint x + 1/2, y - 1; in the 3 by 4 example it is -108 at (1,4).
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y > 1) {
      if (d < 0) x += 1, d += 8 * b2 * x;
      y -= 1, d += 4 * a2 - 8 * a2 * y;
      // With a = 0 the walk never leaves the axis and the ellipse is a vertical line, so only two
      // images exist.
      if (x == 0)
        p.point(0, static_cast<long long>(y)), p.point(0, -static_cast<long long>(y));
      else
        p.four(static_cast<long long>(x), static_cast<long long>(y));
    }
    if (d < 0) x += 1;
    if (x == 0)
      p.point(0, 0);
    else
      p.point(static_cast<long long>(x), 0), p.point(-static_cast<long long>(x), 0);
  } else {
    y = 0, x = a;
    p.point(static_cast<long long>(a), 0), p.point(-static_cast<long long>(a), 0);
    d = 4 * a2 - 4 * a * b2 + b2;
    while (2 * a2 * (y + 1) < b2 * (2 * x - 1)) {
      if (d > 0) x -= 1, d += -8 * b2 * x;
      y += 1, d += 8 * a2 * y + 4 * a2;
      p.four(static_cast<long long>(x), static_cast<long long>(y));
    }
    d = a2 * (2 * y + 1) * (2 * y + 1) + 4 * b2 * (x - 1) * (x - 1) - 4 * a2 * b2;
    while (x > 1) {
      if (d < 0) y += 1, d += 8 * a2 * y;
      x -= 1, d += 4 * b2 - 8 * b2 * x;
      if (y == 0)
        p.point(static_cast<long long>(x), 0), p.point(-static_cast<long long>(x), 0);
      else
        p.four(static_cast<long long>(x), static_cast<long long>(y));
    }
    if (d < 0) y += 1;
    if (y == 0)
      p.point(0, 0);
    else
      p.point(0, static_cast<long long>(y)), p.point(0, -static_cast<long long>(y));
  }
}

// Halves the box sizes, truncating, so a width of 7 gives a semi-axis of 3. Negative sizes work
// through llabs, and the long long operands keep the lowest int from overflowing. False tells the
// caller to draw nothing.
bool setup(int xc, int yc, int w, int h, long long* a, long long* b) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return false;
  *a = std::llabs(static_cast<long long>(w) / 2);
  *b = std::llabs(static_cast<long long>(h) / 2);
  if (*a > kMaxSemiAxis || *b > kMaxSemiAxis) return false;
  // Nothing of an ellipse wholly off the canvas is visible.
  return xc + *a >= 0 && xc - *a < c->width && yc + *b >= 0 && yc - *b < c->height;
}

// ---- Sector rows ----

struct SectorRows {
  vekPrivateCanvas* c;
  long long xc, yc;
  const Wedge& wedge;

  // Where ray k (1 or 2) crosses the row at offset yoff, or false when it does not reach it.
  bool crossing(int k, long long yoff, bool top, long long* out) const {
    double px = k == 1 ? wedge.p1x : wedge.p2x, py = k == 1 ? wedge.p1y : wedge.p2y;
    // A ray along the row has no single crossing, and one pointing into the other half of the
    // ellipse never reaches this row.
    if (py == 0 || top != (py > 0)) return false;
    // Similar triangles: a ray ending at (30,40) crosses the row at offset 20 at 15. A nearly
    // horizontal ray can give a huge quotient, so the clamp keeps the conversion defined and
    // leaves room for adding xc.
    double v = std::trunc(static_cast<double>(yoff) * px / py);
    v = std::clamp(v, -4.0e18, 4.0e18);
    *out = xc + static_cast<long long>(v);
    return true;
  }

  void span(long long x1, long long yoff, long long x2) const {
    long long y = yc + yoff;
    if (y < 0 || y >= c->height) return;
    if (x1 > x2) std::swap(x1, x2);
    if (x2 < 0 || x1 >= c->width) return;
    // Ends off the canvas are pulled to one pixel outside it, which makes the narrowing to int
    // lossless and still leaves them outside.
    vekSimSpan(static_cast<int>(std::max(x1, -1LL)), static_cast<int>(y),
               static_cast<int>(std::min<long long>(x2, c->width)));
  }

  // One row at offset yoff with ends xc - x .. xc + x; xArrive is the half extent the walk had
  // when it arrived at the row, which decides whether a ray crosses it.
  void row(long long yoff, bool top, long long x, long long xArrive) const {
    long long L = xc - x, R = xc + x;
    bool lp = wedge.passes(static_cast<double>(-x), static_cast<double>(yoff));
    bool rp = wedge.passes(static_cast<double>(x), static_cast<double>(yoff));
    long long x1 = 0, x2 = 0;
    bool h1 = crossing(1, yoff, top, &x1), h2 = crossing(2, yoff, top, &x2);
    auto crosses = [&](bool has, long long v) {
      return has && v > xc - xArrive && v < xc + xArrive;
    };
    bool both = crosses(h1, x1) && crosses(h2, x2);
    // The ray that bounds a row from one end: the labels swap for a sector of more than
    // 180 degrees, whose rays were exchanged.
    bool swap = wedge.inverted;
    // Gives the column of the bounding ray, or the centre column when that ray is not in this
    // half.
    auto ray = [&](bool first) -> long long {
      bool useFirst = first != swap;
      bool has = useFirst ? h1 : h2;
      return has ? (useFirst ? x1 : x2) : xc;
    };
    // Both ends inside means a full row, or two pieces around the gap if both rays cross it. One
    // end inside runs from that end to a ray; no end inside leaves only the strip between two
    // crossings.
    if (lp && rp) {
      if (both) {
        span(L, yoff, std::min(x1, x2));
        span(std::max(x1, x2), yoff, R);
      } else {
        span(L, yoff, R);
      }
    } else if (rp) {
      span(top ? ray(false) : ray(true), yoff, R);
    } else if (lp) {
      span(L, yoff, top ? ray(true) : ray(false));
    } else if (both) {
      span(x1, yoff, x2);
    }
  }
};

template <typename T>
void sectorWalk(const Plotter& p, const SectorRows& rows, T a, T b) {
  T a2 = a * a, b2 = b * b;
  T x = 0, y = b;
  auto ll = [](T v) { return static_cast<long long>(v); };
  p.point(0, ll(b)), p.point(0, -ll(b));
  T xArrive = 0;
  T d = 4 * b2 - 4 * a2 * b + a2;
  while (2 * b2 * (x + 1) < a2 * (2 * y - 1)) {
    // A row is filled just before y changes, when x has reached its widest, so several x steps on
    // one row give one fill. The last pending row is filled after the loop.
    if (d > 0) {
      rows.row(ll(y), true, ll(x), ll(xArrive));
      rows.row(-ll(y), false, ll(x), ll(xArrive));
      y -= 1, d += -8 * a2 * y;
      xArrive = x;
    }
    x += 1, d += 8 * b2 * x;
  }
  rows.row(ll(y), true, ll(x), ll(xArrive));
  rows.row(-ll(y), false, ll(x), ll(xArrive));
  d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
  while (y > 1) {
    if (d < 0) x += 1, d += 8 * b2 * x;
    y -= 1, d += 4 * a2 - 8 * a2 * y;
    rows.row(ll(y), true, ll(x), ll(x));
    rows.row(-ll(y), false, ll(x), ll(x));
  }
  long long half = std::max<long long>(ll(x) - 1, 0);
  // The centre row is filled as two halves. Each is tested slightly to the positive side of the
  // row, since a point exactly on a horizontal ray would not count as between the rays.
  long long ty = d < 0 ? 2 : 1;
  if (p.wedge.passes(static_cast<double>(half), static_cast<double>(ty)))
    rows.span(rows.xc, 0, rows.xc + half);
  if (p.wedge.passes(-static_cast<double>(half), static_cast<double>(ty)))
    rows.span(rows.xc - half, 0, rows.xc);
}

}  // namespace

void vekSimArc(int xc, int yc, int w, int h, double angle1, double angle2) {
  long long a, b;
  if (!setup(xc, yc, w, h, &a, &b)) return;
  vekPrivateCanvas* c = vekSimCanvas;
  Wedge wedge(a, b, angle1, angle2, c->invert_y != 0);
  Plotter p{c, vekForeground(VEK_QUERY), xc, yc, wedge};
  // The largest terms are near 4 * a2 * b2: below 2^14 per axis that is under 2^58 and fits long
  // long, while axes up to 2^21 reach 2^86 and need 128 bits.
  if (a < (1 << 14) && b < (1 << 14))
    arcWalk<long long>(p, a, b);
  else
    arcWalk<__int128>(p, a, b);
}

void vekSimSector(int xc, int yc, int w, int h, double angle1, double angle2) {
  long long a, b;
  if (!setup(xc, yc, w, h, &a, &b)) return;
  vekPrivateCanvas* c = vekSimCanvas;
  vekSimulation* s = vekSimCurrent;
  if (!s) return;
  Wedge wedge(a, b, angle1, angle2, c->invert_y != 0);
  Plotter p{c, vekForeground(VEK_QUERY), xc, yc, wedge};
  // The setters return the old values, which are put back at the end. A return added between here
  // and there would leave the user's line attributes changed and filling set.
  int style = vekLineStyle(VEK_CONTINUOUS), width = vekLineWidth(1);
  s->filling = 1;
  SectorRows rows{c, xc, yc, wedge};
  if (a < (1 << 14) && b < (1 << 14))
    sectorWalk<long long>(p, rows, a, b);
  else
    sectorWalk<__int128>(p, rows, a, b);
  s->filling = 0;
  vekLineStyle(style);
  vekLineWidth(width);
}
