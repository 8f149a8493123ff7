// Regions as y-banded lists of disjoint half-open rectangles, with the boolean operations,
// shape constructors (rectangle, polygon, ellipse) and the queries GDI needs.
#pragma once

#include <win32/gdi.h>

#include <vector>

namespace gdi {

// Coordinates are kept within 27 bits, as the platform does; rasterising never looks outside
// the limit rectangle it is given.
constexpr int kCoordLimit = 1 << 27;
constexpr int clamp_coord(long long v) {
  return (int)(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v);
}
constexpr RECT kRasterLimit{-32768, -32768, 32768, 32768};

struct Band {
  int y0, y1;            // rows [y0, y1)
  std::vector<int> xs;   // sorted pairs x0 < x1: spans [x0, x1)
};

// Two sorted span lists (pairs x0 < x1) combined with RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF.
std::vector<int> merge_spans(const std::vector<int>& a, const std::vector<int>& b, int mode);
// The same into `out` (cleared first), for callers that reuse one buffer row after row.
void merge_spans(const int* a, size_t na, const int* b, size_t nb, int mode, std::vector<int>& out);

// The rows of a polygon's fill (ALTERNATE or WINDING) in increasing y, by an edge table: edges
// join the active list at their top row and leave after their bottom row. Pixel (x, y) is in
// when its point is inside, left/top edges in, right/bottom edges out; nothing outside `limit`.
class PolygonRows {
 public:
  PolygonRows(const POINT* pts, const int* counts, int polys, int mode, const RECT& limit);
  // The next row holding pixels: its y and spans [x0, x1); false after the last.
  bool next(int* y, const std::vector<int>** xs);

 private:
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  struct Hit {
    double x;
    int dir, edge;
  };
  std::vector<Edge> edges_;   // by top row
  std::vector<int> active_;   // indices into edges_, in the order of the last row's crossings
  std::vector<Hit> hits_;
  std::vector<int> xs_;
  size_t entered_ = 0;
  int y_ = 0, end_ = 0, mode_;
  RECT limit_;
};

class Region {
 public:
  Region() = default;
  static Region rect(int l, int t, int r, int b);
  static Region from_rects(const std::vector<RECT>& rects);
  // Pixels filled by a polygon with the given rule (ALTERNATE or WINDING); pixel (x, y) is
  // in when its point is inside, left/top edges in, right/bottom edges out.
  static Region polygon(const POINT* pts, const int* counts, int polys, int mode,
                        const RECT& limit = kRasterLimit);
  // Pixels of the ellipse inscribed in the inclusive box [l, r] x [t, b].
  static Region ellipse(int l, int t, int r, int b, const RECT& limit = kRasterLimit);

  bool empty() const { return bands_.empty(); }
  bool contains(int x, int y) const;
  bool intersects(const RECT& rc) const;
  RECT box() const;
  int complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  void offset(int dx, int dy);
  const std::vector<Band>& bands() const { return bands_; }
  bool operator==(const Region& o) const;

  static Region combine(const Region& a, const Region& b, int mode);
  Region operator&(const Region& o) const { return combine(*this, o, RGN_AND); }
  Region operator|(const Region& o) const { return combine(*this, o, RGN_OR); }
  Region operator-(const Region& o) const { return combine(*this, o, RGN_DIFF); }

  // Appends rows as spans [x0, x1) at y; rows must come in increasing y, each once.
  void push_row(int y, const std::vector<int>& xs);

 private:
  std::vector<Band> bands_;
  const Band* band_at(int y) const;
  void coalesce_last();
};

}  // namespace gdi
