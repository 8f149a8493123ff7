// Software clipping: points, segments and boxes against the clip rectangle, points and
// segments against the simulation's clip polygon, and horizontal text against the rectangle.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veksim.h"

using i128 = __int128;

int vekSimPointInRect(int x, int y) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return 0;
  return x >= c->clip_xmin && x <= c->clip_xmax && y >= c->clip_ymin && y <= c->clip_ymax;
}

// ---- Point in polygon ----

namespace {

// Crossing count test over the closed list (xs, ys) of count points.
int pointInPolygon(const int* xs, const int* ys, int count, int px, int py) {
  if (count < 4) return 0;
  int edges = count - 1;
  auto prevIndex = [&](int i) { return i == 0 ? edges - 1 : i - 1; };
  auto nextIndex = [&](int i) { return i + 1 >= edges ? i + 1 - edges : i + 1; };
  auto above = [&](int i) { return ys[i] >= py; };  // at or above the row, else below
  int n = 0;
  for (int i = 0; i < edges; i++) {
    int ax = xs[i], ay = ys[i], bx = xs[i + 1], by = ys[i + 1];
    bool aOn = ay == py, bOn = by == py;
    if (!aOn && !bOn) {
      if ((ay < py) == (by < py)) continue;
      double v = ax + static_cast<double>(static_cast<long long>(bx) - ax) *
                          (static_cast<double>(py) - ay) /
                          (static_cast<double>(by) - ay);
      if (vekNearest(v) < px) n++;
    } else if (aOn && !bOn) {
      int p = prevIndex(i);
      if (ys[p] == py) continue;  // the edge before lies on the row
      if (ax < px && above(p) != above(i + 1)) n++;
    } else if (aOn && bOn) {
      int lo = std::min(ax, bx), hi = std::max(ax, bx);
      int before = prevIndex(i), after = nextIndex(i + 1);
      bool differ = above(before) != above(after);
      if (hi < px) {
        if (differ) n++;
      } else if (lo < px && px < hi) {
        if (!differ) n++;
      }
    }
  }
  return n & 1;
}

}  // namespace

int vekSimPointInPolygon(int x, int y) {
  vekSimulation* s = vekSimCurrent;
  if (!s || s->clip_count == 0) return 0;
  return pointInPolygon(s->clip_x, s->clip_y, s->clip_count, x, y);
}

// ---- Segment against the rectangle ----

namespace {

// Visible parameter interval of the segment as exact fractions, with the edges that bound it.
struct Bound {
  long long num, den;  // t = num / den, den > 0
  int edge;            // 0 left, 1 right, 2 bottom, 3 top, -1 the endpoint itself
};

bool less(const Bound& a, const Bound& b) {
  return static_cast<i128>(a.num) * b.den < static_cast<i128>(b.num) * a.den;
}

// Moves endpoint (x, y) of the direction (dx, dy) onto the given edge line, the other
// coordinate computed along the slope and rounded with floor(v + 0.5).
void onEdge(int edge, const vekPrivateCanvas* c, long long dx, long long dy, int fx, int fy,
            int* x, int* y) {
  if (edge == 0 || edge == 1) {
    int ex = edge == 0 ? c->clip_xmin : c->clip_xmax;
    *y = vekNearest(fy + static_cast<double>(dy) * (static_cast<double>(ex) - fx) /
                             static_cast<double>(dx));
    *x = ex;
  } else {
    int ey = edge == 2 ? c->clip_ymin : c->clip_ymax;
    *x = vekNearest(fx + static_cast<double>(dx) * (static_cast<double>(ey) - fy) /
                             static_cast<double>(dy));
    *y = ey;
  }
}

// Clips from the outside endpoint (x1, y1) towards (x2, y2); 0 when nothing is visible.
int clipFrom(const vekPrivateCanvas* c, int* x1, int* y1, int* x2, int* y2, bool secondInside) {
  long long dx = static_cast<long long>(*x2) - *x1, dy = static_cast<long long>(*y2) - *y1;
  Bound enter = {0, 1, -1}, leave = {1, 1, -1};
  long long p[4] = {-dx, dx, -dy, dy};
  long long q[4] = {static_cast<long long>(*x1) - c->clip_xmin,
                    static_cast<long long>(c->clip_xmax) - *x1,
                    static_cast<long long>(*y1) - c->clip_ymin,
                    static_cast<long long>(c->clip_ymax) - *y1};
  for (int k = 0; k < 4; k++) {
    if (p[k] == 0) {
      if (q[k] < 0) return 0;
      continue;
    }
    Bound b = p[k] < 0 ? Bound{-q[k], -p[k], k} : Bound{q[k], p[k], k};
    if (p[k] < 0) {
      if (less(enter, b)) enter = b;  // the first edge wins a tie (a corner)
    } else if (less(b, leave)) {
      leave = b;
    }
  }
  if (less(leave, enter)) return 0;
  int fx = *x1, fy = *y1;
  if (enter.edge >= 0) onEdge(enter.edge, c, dx, dy, fx, fy, x1, y1);
  if (!secondInside && leave.edge >= 0) onEdge(leave.edge, c, dx, dy, *x1, *y1, x2, y2);
  return 1;
}

}  // namespace

int vekSimClipLine(int* x1, int* y1, int* x2, int* y2) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || c->clip_xmin > c->clip_xmax || c->clip_ymin > c->clip_ymax) return 0;
  bool in1 = vekSimPointInRect(*x1, *y1), in2 = vekSimPointInRect(*x2, *y2);
  if (in1 && in2) return 1;
  if (in1) {
    // Clipped from the outside end: the visible segment comes back reversed.
    std::swap(*x1, *x2);
    std::swap(*y1, *y2);
    return clipFrom(c, x1, y1, x2, y2, true);
  }
  return clipFrom(c, x1, y1, x2, y2, in2);
}

int vekSimClipBox(int* xmin, int* xmax, int* ymin, int* ymax) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c) return 0;
  if (c->clip_xmin >= *xmax || c->clip_ymin >= *ymax || c->clip_xmax <= *xmin ||
      c->clip_ymax <= *ymin)
    return 0;
  *xmin = std::max(*xmin, c->clip_xmin);
  *xmax = std::min(*xmax, c->clip_xmax);
  *ymin = std::max(*ymin, c->clip_ymin);
  *ymax = std::min(*ymax, c->clip_ymax);
  return 1;
}

// ---- Segment against the polygon ----

namespace {

struct Pt {
  int x, y;
};

int sign(i128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void drawPiece(vekPrivateCanvas* c, vekSimulation* s, Pt a, Pt b) {
  if (s->filling)
    vekSimFillSpan(a.x, a.y, b.x);
  else
    c->slots.line(a.x, a.y, b.x, b.y);
}

}  // namespace

void vekSimClipLinePoly(int x1, int y1, int x2, int y2) {
  vekPrivateCanvas* c = vekSimCanvas;
  vekSimulation* s = vekSimCurrent;
  if (!c || !s || s->clip_count < 4) return;
  vekClip(VEK_CLIPOFF);
  const int* xs = s->clip_x;
  const int* ys = s->clip_y;
  int edges = s->clip_count - 1;
  bool byX = std::llabs(static_cast<long long>(x2) - x1) > std::llabs(static_cast<long long>(y2) - y1);
  auto major = [&](Pt p) { return byX ? p.x : p.y; };
  Pt p1 = {x1, y1}, p2 = {x2, y2};
  if (major(p2) < major(p1)) std::swap(p1, p2);
  if (p1.x == p2.x && p1.y == p2.y) {
    // A single point has no direction: it is drawn when it lies inside.
    if (pointInPolygon(xs, ys, s->clip_count, p1.x, p1.y)) drawPiece(c, s, p1, p2);
    vekClip(VEK_CLIPPOLYGON);
    return;
  }
  long long dx = static_cast<long long>(p2.x) - p1.x, dy = static_cast<long long>(p2.y) - p1.y;
  int lo = major(p1), hi = major(p2);
  auto side = [&](int i) {
    return sign(static_cast<i128>(dx) * (static_cast<long long>(ys[i]) - p1.y) -
                static_cast<i128>(dy) * (static_cast<long long>(xs[i]) - p1.x));
  };
  auto within = [&](int v) { return v >= lo && v <= hi; };
  auto prevIndex = [&](int i) { return i == 0 ? edges - 1 : i - 1; };
  auto nextIndex = [&](int i) { return i + 1 >= edges ? i + 1 - edges : i + 1; };
  std::vector<Pt> pts;
  pts.reserve(static_cast<size_t>(edges) * 3 + 2);
  for (int i = 0; i < edges; i++) {
    Pt a = {xs[i], ys[i]}, b = {xs[i + 1], ys[i + 1]};
    int sa = side(i), sb = side(i + 1);
    if (sa * sb < 0) {
      // Parameter along the edge where it meets the segment's line.
      double ca = static_cast<double>(dx) * (static_cast<double>(a.y) - p1.y) -
                  static_cast<double>(dy) * (static_cast<double>(a.x) - p1.x);
      double cb = static_cast<double>(dx) * (static_cast<double>(b.y) - p1.y) -
                  static_cast<double>(dy) * (static_cast<double>(b.x) - p1.x);
      double u = ca / (ca - cb);
      Pt q;
      q.x = vekNearest(a.x + u * (static_cast<double>(b.x) - a.x));
      q.y = dy == 0 ? p1.y : vekNearest(a.y + u * (static_cast<double>(b.y) - a.y));
      if (within(major(q))) pts.push_back(q);
    } else if (sa == 0 && sb != 0) {
      int p = prevIndex(i);
      int sp = side(p);
      if (sp == 0) continue;  // the edge before is collinear: handled with it
      if (within(major(a))) {
        pts.push_back(a);
        if (sp == sb) pts.push_back(a);  // a vertex that only touches the line
      }
    } else if (sa == 0 && sb == 0) {
      int ea = major(a), eb = major(b), elo = std::min(ea, eb), ehi = std::max(ea, eb);
      if (elo > hi || ehi < lo) continue;
      if (elo <= lo && hi <= ehi) {
        drawPiece(c, s, p1, p2);
        vekClip(VEK_CLIPPOLYGON);
        return;
      }
      bool aIn = ea > lo && ea < hi, bIn = eb > lo && eb < hi;
      if (aIn != bIn) {
        pts.push_back(aIn ? a : b);
      } else if (elo >= lo && ehi <= hi) {
        pts.push_back(a);
        pts.push_back(b);
        int before = side(prevIndex(i)), after = side(nextIndex(i + 1));
        if (before * after < 0) pts.push_back(b);
      }
    }
  }
  pts.push_back(p1);
  pts.push_back(p2);
  std::sort(pts.begin(), pts.end(), [&](Pt a, Pt b) {
    int ma = major(a), mb = major(b);
    if (ma != mb) return ma < mb;
    return (byX ? a.y : a.x) < (byX ? b.y : b.x);
  });
  size_t first = pointInPolygon(xs, ys, s->clip_count, pts[0].x, pts[0].y) ? 0 : 1;
  for (size_t k = first; k + 1 < pts.size(); k += 2) drawPiece(c, s, pts[k], pts[k + 1]);
  vekClip(VEK_CLIPPOLYGON);
}

// ---- Text against the rectangle ----

namespace {

void measure(vekPrivateCanvas* c, const char* text, int* w, int* h) {
  *w = 0, *h = 0;
  if (c->slots.textsize) c->slots.textsize(text, w, h);
}

// Start of the tail text + k of a text whose last column is right.
int tailStart(vekPrivateCanvas* c, const char* text, int k, int right) {
  int w, h;
  measure(c, text + k, &w, &h);
  return right + 1 - w;
}

int clipText(vekPrivateCanvas* c, int x, int y, const char* text) {
  int width, height;
  measure(c, text, &width, &height);
  int fheight = 0, ascent = 0, descent = 0;
  if (c->slots.fontdim) c->slots.fontdim(nullptr, &fheight, &ascent, &descent);
  long long W = width - 1, H = height - 1;
  long long left, off;  // off: bottom minus y on a canvas whose y axis points up
  switch (c->text_alignment) {
    case VEK_NORTH: left = x - W / 2, off = -H; break;
    case VEK_SOUTH: left = x - W / 2, off = 0; break;
    case VEK_EAST: left = x - W, off = -H / 2; break;
    case VEK_WEST: left = x, off = -H / 2; break;
    case VEK_NORTH_EAST: left = x - W, off = -H; break;
    case VEK_NORTH_WEST: left = x, off = -H; break;
    case VEK_SOUTH_EAST: left = x - W, off = 0; break;
    case VEK_SOUTH_WEST: left = x, off = 0; break;
    case VEK_CENTER: left = x - W / 2, off = -H / 2; break;
    case VEK_BASE_CENTER: left = x - W / 2, off = -(fheight - ascent); break;
    case VEK_BASE_RIGHT: left = x - W, off = -(fheight - ascent); break;
    default: left = x, off = -descent; break;  // base left
  }
  // On a canvas whose y axis points down the box is mirrored about the anchor's row.
  long long bottom = c->invert_y ? y - off - H : y + off;
  long long right = left + W, top = bottom + H;
  if (right < c->clip_xmin || left > c->clip_xmax || top < c->clip_ymin || bottom > c->clip_ymax)
    return 0;
  if (left >= c->clip_xmin && right <= c->clip_xmax && bottom >= c->clip_ymin &&
      top <= c->clip_ymax)
    return 1;
  if (bottom < c->clip_ymin || top > c->clip_ymax) return 0;  // cut at the top or bottom
  // The south alignments anchor the text at its lower edge on the screen.
  int anchorY = vekSatInt64(c->invert_y ? top : bottom);
  long long len = static_cast<long long>(std::strlen(text));
  long long span = right - left;
  int saved = vekTextAlignment(VEK_QUERY);
  vekClip(VEK_CLIPOFF);
  if (left < c->clip_xmin) {
    long long k = span > 0 ? (c->clip_xmin - left) * len / span : 0;
    k = std::clamp<long long>(k, 0, len);
    while (k < len && tailStart(c, text, static_cast<int>(k), static_cast<int>(right)) < c->clip_xmin) k++;
    while (k > 0 && tailStart(c, text, static_cast<int>(k - 1), static_cast<int>(right)) >= c->clip_xmin) k--;
    int xs = tailStart(c, text, static_cast<int>(k), static_cast<int>(right));
    vekTextAlignment(VEK_SOUTH_WEST);
    if (k < len) {
      if (right > c->clip_xmax) {
        if (clipText(c, xs, anchorY, text + k)) c->slots.text(xs, anchorY, text + k);
      } else {
        c->slots.text(xs, anchorY, text + k);
      }
    }
  } else {
    long long k = span > 0 ? (c->clip_xmax - left) * len / span : 0;
    k = std::clamp<long long>(k, 0, len);
    while (k > 0 && tailStart(c, text, static_cast<int>(k), static_cast<int>(right)) > c->clip_xmax) k--;
    while (k < len && tailStart(c, text, static_cast<int>(k + 1), static_cast<int>(right)) <= c->clip_xmax) k++;
    int xs = tailStart(c, text, static_cast<int>(k), static_cast<int>(right));
    if (k > 0) {
      std::string head(text, static_cast<size_t>(k));
      vekTextAlignment(VEK_SOUTH_EAST);
      c->slots.text(xs, anchorY, head.c_str());
    }
  }
  vekTextAlignment(saved);
  vekClip(VEK_CLIPAREA);
  return 0;
}

}  // namespace

int vekSimClipText(int x, int y, const char* text) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || !text || !*text) return 0;
  try {
    return clipText(c, x, y, text);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
