// Banded regions and their boolean operations.
#include "region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gdi {

// Represents an area as bands of rows, sorted from top to bottom, whose xs lists the sorted x
// positions where the area starts and stops. Rows and spans are half-open, so a band from 0 to 10
// covers rows 0 to 9. Boolean operations cut two regions into common bands and merge their spans,
// while polygons and ellipses are built row by row. Both paths join equal neighbouring bands as
// they go, which keeps the form compact and lets regions be compared band by band.
Region Region::rect(int l, int t, int r, int b) {
  l = clamp_coord(l);
  t = clamp_coord(t);
  r = clamp_coord(r);
  b = clamp_coord(b);
  // Corners may come in either order. A rectangle without width or height gives an empty region
  // with no bands.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Region g;
  if (l < r && t < b) g.bands_.push_back({t, b, {l, r}});
  return g;
}

Region Region::from_rects(const std::vector<RECT>& rects) {
  Region g;
  for (const RECT& rc : rects) g = g | rect(rc.left, rc.top, rc.right, rc.bottom);
  return g;
}

// Rows 0-1 and 1-2 with the same cut points become 0-2. Checking the last pair is enough because
// bands are appended one at a time.
void Region::coalesce_last() {
  size_t n = bands_.size();
  if (n >= 2 && bands_[n - 2].y1 == bands_[n - 1].y0 && bands_[n - 2].xs == bands_[n - 1].xs) {
    bands_[n - 2].y1 = bands_[n - 1].y1;
    bands_.pop_back();
  }
}

// Rows must be pushed in increasing y, since the band list is searched as a sorted one. An empty
// row adds nothing and so leaves a gap.
void Region::push_row(int y, const std::vector<int>& xs) {
  if (xs.empty()) return;
  bands_.push_back({y, y + 1, xs});
  coalesce_last();
}

// One sweep over both lists' cut points in order, noting where the combined state changes.
void merge_spans(const int* a, size_t na, const int* b, size_t nb, int mode, std::vector<int>& out) {
  auto keep = [mode](bool ia, bool ib) {
    return mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
  };
  // The output is cleared before the inputs are read, so it must not be one of them.
  out.clear();
  size_t i = 0, j = 0;
  bool ia = false, ib = false, in = false;
  while (i < na || j < nb) {
    // The nearer of the two next cuts. Both loops below consume all cuts at x before the state is
    // judged, so OR turns {0, 5} and {5, 10} into {0, 10} with no cut at 5.
    int x = i < na && (j >= nb || a[i] <= b[j]) ? a[i] : b[j];
    for (; i < na && a[i] == x; i++) ia = !ia;
    for (; j < nb && b[j] == x; j++) ib = !ib;
    bool now = keep(ia, ib);
    // For {0, 10} and {5, 15}, AND gives {5, 10} and XOR gives {0, 5, 10, 15}.
    if (now != in) {
      out.push_back(x);
      in = now;
    }
  }
}

std::vector<int> merge_spans(const std::vector<int>& a, const std::vector<int>& b, int mode) {
  std::vector<int> out;
  merge_spans(a.data(), a.size(), b.data(), b.size(), mode, out);
  return out;
}

Region Region::combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  // Between two neighbouring values in this list neither region changes, so one span merge serves
  // the whole strip. Rows 0-10 and 5-15 give the strips 0-5, 5-10 and 10-15.
  std::vector<int> ys;
  for (const Band& bd : a.bands_) ys.insert(ys.end(), {bd.y0, bd.y1});
  for (const Band& bd : b.bands_) ys.insert(ys.end(), {bd.y0, bd.y1});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  static const std::vector<int> none;
  // Both cursors just move forward, as strips and bands are in the same order.
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < ys.size(); i++) {
    int y0 = ys[i], y1 = ys[i + 1];
    while (ia < a.bands_.size() && a.bands_[ia].y1 <= y0) ia++;
    while (ib < b.bands_.size() && b.bands_[ib].y1 <= y0) ib++;
    // A strip in a gap of one region, or past its end, merges with an empty list.
    const std::vector<int>& sa = ia < a.bands_.size() && a.bands_[ia].y0 <= y0 ? a.bands_[ia].xs : none;
    const std::vector<int>& sb = ib < b.bands_.size() && b.bands_[ib].y0 <= y0 ? b.bands_[ib].xs : none;
    std::vector<int> xs = merge_spans(sa, sb, mode);
    if (xs.empty()) continue;
    out.bands_.push_back({y0, y1, std::move(xs)});
    out.coalesce_last();
  }
  return out;
}

const Band* Region::band_at(int y) const {
  // Finds the first band that ends below y. Since gaps are allowed, the next test must check that
  // the band has also started.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                             [](int v, const Band& b) { return v < b.y1; });
  if (it == bands_.end() || it->y0 > y) return nullptr;
  return &*it;
}

bool Region::contains(int x, int y) const {
  const Band* b = band_at(y);
  if (!b) return false;
  auto it = std::upper_bound(b->xs.begin(), b->xs.end(), x);
  // An odd number of cuts at or before x means inside. With {2, 5, 8, 10}, x = 5 has passed two
  // and is outside, while x = 8 has passed three and is inside.
  return ((it - b->xs.begin()) & 1) != 0;
}

bool Region::intersects(const RECT& rc) const {
  return !(*this & rect(rc.left, rc.top, rc.right, rc.bottom)).empty();
}

RECT Region::box() const {
  if (bands_.empty()) return RECT{0, 0, 0, 0};
  // Bands are sorted by y, so top and bottom come from the ends, but any band may hold the
  // leftmost or rightmost cut.
  RECT r{INT_MAX, bands_.front().y0, INT_MIN, bands_.back().y1};
  for (const Band& b : bands_) {
    r.left = std::min<LONG>(r.left, b.xs.front());
    r.right = std::max<LONG>(r.right, b.xs.back());
  }
  return r;
}

int Region::complexity() const {
  if (bands_.empty()) return NULLREGION;
  return bands_.size() == 1 && bands_[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::offset(int dx, int dy) {
  for (Band& b : bands_) {
    // The sum is formed in long long, so it can't overflow before it is clamped.
    b.y0 = clamp_coord((long long)b.y0 + dy);
    b.y1 = clamp_coord((long long)b.y1 + dy);
    for (int& x : b.xs) x = clamp_coord((long long)x + dx);
  }
  // far offsets clamp at the coordinate limit, which can empty a band
  Region keep;
  for (Band& b : bands_) {
    std::vector<int> xs;
    for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
      if (b.xs[i] < b.xs[i + 1]) xs.insert(xs.end(), {b.xs[i], b.xs[i + 1]});
    // Bands flattened by the clamp are dropped, and the rest must still follow one another without
    // overlap.
    if (b.y0 < b.y1 && !xs.empty() && (keep.bands_.empty() || keep.bands_.back().y1 <= b.y0)) {
      keep.bands_.push_back({b.y0, b.y1, std::move(xs)});
      keep.coalesce_last();
    }
  }
  bands_ = std::move(keep.bands_);
}

bool Region::operator==(const Region& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); i++)
    if (bands_[i].y0 != o.bands_[i].y0 || bands_[i].y1 != o.bands_[i].y1 ||
        bands_[i].xs != o.bands_[i].xs)
      return false;
  return true;
}

PolygonRows::PolygonRows(const POINT* pts, const int* counts, int polys, int mode, const RECT& limit)
    : mode_(mode), limit_(limit) {
  const POINT* p = pts;
  for (int k = 0; k < polys; k++) {
    int n = counts[k];
    for (int i = 0; i < n; i++) {
      // The modulo joins the last point to the first, closing each polygon.
      POINT a = p[i], b = p[(i + 1) % n];
      // A horizontal edge has no crossing with a row; its neighbours bound the area.
      if (a.y == b.y) continue;
      // The original direction is remembered because edges are stored top to bottom; winding mode
      // needs it.
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      // rows [a.y, b.y) within the limit: top end in, bottom end out
      if (b.y <= limit.top || a.y >= limit.bottom) continue;
      edges_.push_back({(double)a.x, (double)a.y, (double)b.x, (double)b.y, dir});
    }
    p += n;
  }
  // Sorting by top lets next take edges in with one forward cursor.
  std::stable_sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  y_ = edges_.empty() ? 0 : std::max<int>((int)edges_.front().y0, limit.top);
  end_ = limit.bottom;
}

// Yields the next row that has spans and returns false when none are left. *xs points at a buffer
// that the following call reuses, so the caller must copy it or finish with it first.
bool PolygonRows::next(int* y, const std::vector<int>** xs) {
  for (; y_ < end_; y_++) {
    if (active_.empty()) {  // skip to the next edge's top
      if (entered_ == edges_.size()) return false;
      // Jumps over the empty rows between polygons.
      y_ = std::max<int>(y_, (int)edges_[entered_].y0);
      if (y_ >= end_) return false;
    }
    const int row = y_;
    // An edge is gone on the row of its bottom end, where the one below it enters, so a shared
    // vertex isn't counted twice.
    std::erase_if(active_, [&](int e) { return edges_[(size_t)e].y1 <= row; });
    for (; entered_ < edges_.size() && edges_[entered_].y0 <= row; entered_++)
      if (edges_[entered_].y1 > row) active_.push_back((int)entered_);
    if (active_.empty()) continue;
    hits_.clear();
    for (int i : active_) {
      const Edge& e = edges_[(size_t)i];
      // The crossing at this row's y: an edge from (0, 0) to (10, 4) crosses row 2 at x = 5.
      hits_.push_back({e.x0 + (e.x1 - e.x0) * (row - e.y0) / (e.y1 - e.y0), e.dir, i});
    }
    // the order changes only where edges cross, so an insertion sort is near one pass
    for (size_t i = 1; i < hits_.size(); i++) {
      Hit h = hits_[i];
      size_t j = i;
      for (; j > 0 && hits_[j - 1].x > h.x; j--) hits_[j] = hits_[j - 1];
      hits_[j] = h;
    }
    // The sorted order is kept for the next row, where it is nearly right again.
    for (size_t i = 0; i < hits_.size(); i++) active_[i] = hits_[i].edge;
    xs_.clear();
    auto add = [&](double xl, double xr) {
      xl = std::clamp(xl, (double)limit_.left, (double)limit_.right);
      xr = std::clamp(xr, (double)limit_.left, (double)limit_.right);
      // Takes the whole pixels from xl up to but not including xr. The small offset absorbs
      // rounding noise, so a crossing at 5.0000000001 still starts at 5 instead of 6.
      int x0 = (int)std::ceil(xl - 1e-9), x1 = (int)std::ceil(xr - 1e-9);  // [x0, x1)
      if (x0 >= x1) return;
      // Spans that touch or overlap after rounding are joined, keeping the cuts strictly
      // increasing.
      if (!xs_.empty() && xs_.back() >= x0) xs_.back() = std::max(xs_.back(), x1);
      else {
        xs_.push_back(x0);
        xs_.push_back(x1);
      }
    };
    if (mode_ == WINDING) {
      // Directions +1, +1, -1, -1 give counts 1, 2, 1, so all three gaps are filled; the alternate
      // mode below would leave the middle one open.
      int wind = 0;
      for (size_t i = 0; i + 1 < hits_.size(); i++) {
        wind += hits_[i].dir;
        if (wind != 0) add(hits_[i].x, hits_[i + 1].x);
      }
    } else {
      for (size_t i = 0; i + 1 < hits_.size(); i += 2) add(hits_[i].x, hits_[i + 1].x);
    }
    if (xs_.empty()) continue;
    *y = y_++;
    *xs = &xs_;
    return true;
  }
  return false;
}

Region Region::polygon(const POINT* pts, const int* counts, int polys, int mode, const RECT& limit) {
  Region out;
  PolygonRows rows(pts, counts, polys, mode, limit);
  int y;
  const std::vector<int>* xs;
  while (rows.next(&y, &xs)) out.push_row(y, *xs);
  return out;
}

Region Region::ellipse(int l, int t, int r, int b, const RECT& limit) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Region out;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  // The right and bottom edges count as pixels here, hence the extra half. For 0 to 4 both ways
  // the centre is 2 and the radius 2.5; on row 0, half is 1.5, covering pixels 1 to 3.
  double rx = (r - l) / 2.0 + 0.5, ry = (b - t) / 2.0 + 0.5;
  int y0 = std::max<int>(t, limit.top), y1 = std::min<int>(b, limit.bottom - 1);
  for (int y = y0; y <= y1; y++) {
    double dy = (y - cy) / ry;
    double q = 1.0 - dy * dy;
    if (q < 0) continue;
    double half = rx * std::sqrt(q);
    int x0 = std::max({l, (int)limit.left, (int)std::ceil(cx - half - 1e-9)});
    int x1 = std::min({r, (int)limit.right - 1, (int)std::floor(cx + half + 1e-9)});
    // x1 is the last pixel covered, so 1 is added to make the end exclusive.
    if (x0 <= x1) out.push_row(y, {x0, x1 + 1});
  }
  return out;
}

}  // namespace gdi
