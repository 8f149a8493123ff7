// Trace records carried by GDP -4 (header) and -5 (samples): the binary parameters turned into
// the text data record, its parsing, and the wiggle, fill and density drawings of a trace.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cgmplay.h"

namespace {

// Draws traces, rows of samples plotted sideways from a base line, out of the text records handed
// to cgmGdpRecord. A header record fills gHeader and restarts the trace counter. A later sample
// record reads that shared header, moves one trace along, scales its numbers and draws the layers
// chosen by the mode bits, so a header has to come before its samples. The layers work in metafile
// coordinates and go through vertex, which maps them to the canvas.
constexpr long kMaxSamples = 1 << 20;

struct Header {
  cgmPoint p[4] = {};
  double r[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // R1..R6, R7, R8
  long mode = 0, type = 0, count = 0;
  long trace = 0;
};
Header gHeader;  // stays between plays, as the header of the last play

// Numbers of a data record, read one after another in the C locale.
struct Numbers {
  const char* p;
  const char* end;
  // Returns false only at the end of the text and then leaves v untouched, so callers keep their
  // default. A bad word counts as 0, which keeps the numbers after it in their places.
  bool next(double& v) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) p++;
    if (p >= end) return false;
    // from_chars does not accept a leading plus sign.
    if (*p == '+') p++;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !std::isfinite(v)) {
      while (p < end && *p != ' ') p++;  // not a number: skip the word
      v = 0;
      return true;
    }
    p = r.ptr;
    return true;
  }
};

// Divisor that brings the largest sample of a type to 1; an unlisted type is left unscaled.
double fullScale(long type) {
  switch (type) {
    case 0: case 4: return 32767.0;
    case 1: return 2147483647.0;
    case 2: return 3.4028234663852886e38;
    case 3: case 5: return 127.0;
    default: return 1.0;
  }
}

void vertex(double x, double y) { vekVertex(cgmToCanvasX(x), cgmToCanvasY(y)); }

// Linear interpolation of the y at which the segment meets level: values 0 and 10 at y 0 and 1
// meet level 4 at 0.4. The two values must differ.
double crossing(double vi, double vj, double yi, double yj, double level) {
  return ((level - vj) * yi + (vi - level) * yj) / (vi - vj);
}

void colourOf(unsigned long index) {
  cgmColour c{0, {index, 0, 0}};
  vekForeground(cgmMapColour(c));
}

// Draws one open polyline. Where the curve leaves through a limit and returns, its two crossing
// points are joined along that limit.
void wiggle(const std::vector<double>& v, double base, double y0, double dy, double L, double U) {
  vekBegin(VEK_OPEN_LINES);
  auto in = [&](double a) { return L < a && a < U; };
  for (size_t i = 0; i + 1 < v.size(); i++) {
    double a = v[i], b = v[i + 1], yi = y0 + double(i) * dy, yj = yi + dy;
    auto cross = [&](double level) { vertex(base + level, crossing(a, b, yi, yj, level)); };
    if (in(a)) vertex(base + a, yi);
    if (in(a) && b > U) cross(U);
    else if (in(a) && b < L) cross(L);
    else if (a < L && in(b)) cross(L);
    else if (a < L && b > U) cross(L), cross(U);
    else if (a > U && in(b)) cross(U);
    else if (a > U && b < L) cross(U), cross(L);
  }
  // The loop places only the first sample of each pair, so the last one is added here.
  if (!v.empty() && in(v.back())) vertex(base + v.back(), y0 + double(v.size() - 1) * dy);
  vekEnd();
}

// Clips a polygon (x offsets from the base line) to lo <= x <= hi.
std::vector<cgmPoint> clipBand(std::vector<cgmPoint> poly, double lo, double hi) {
  // Each pass cuts against one vertical line and feeds its result to the next pass.
  for (int side = 0; side < 2; side++) {
    std::vector<cgmPoint> out;
    auto inside = [&](const cgmPoint& q) { return side == 0 ? q.x >= lo : q.x <= hi; };
    double edge = side == 0 ? lo : hi;
    for (size_t i = 0; i < poly.size(); i++) {
      const cgmPoint &a = poly[i], &b = poly[(i + 1) % poly.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b) && a.x != b.x) out.push_back({edge, a.y + (edge - a.x) * (b.y - a.y) / (b.x - a.x)});
    }
    poly = std::move(out);
  }
  // Edges that run along a clip line and back enclose nothing: drop their middle vertices.
  for (size_t i = 0; poly.size() >= 3 && i < poly.size();) {
    const cgmPoint& a = poly[(i + poly.size() - 1) % poly.size()];
    const cgmPoint& b = poly[i];
    const cgmPoint& c = poly[(i + 1) % poly.size()];
    if ((a.x == b.x && a.y == b.y) || (a.x == b.x && b.x == c.x)) {
      poly.erase(poly.begin() + long(i));
      // Steps back because the previous vertex now has a new neighbour and may be redundant too.
      i = i ? i - 1 : 0;
    } else {
      i++;
    }
  }
  return poly;
}

// Fills from B to the curve, cut off at M, with one polygon per sample interval in the colour of
// its first sample. Null colours keep the current foreground. B may lie on either side of M.
void fill(const std::vector<double>& v, const std::vector<unsigned long>* colours, double base, double y0, double dy,
          double B, double M) {
  double lo = std::min(B, M), hi = std::max(B, M);
  for (size_t i = 0; i + 1 < v.size(); i++) {
    double yi = y0 + double(i) * dy, yj = yi + dy;
    auto poly = clipBand({{B, yi}, {v[i], yi}, {v[i + 1], yj}, {B, yj}}, lo, hi);
    // An interval wholly outside the band collapses to fewer than three points.
    if (poly.size() < 3) continue;
    if (colours) colourOf((*colours)[i]);
    vekBegin(VEK_FILL);
    for (const auto& q : poly) vertex(base + q.x, q.y);
    vekEnd();
  }
}

void density(const std::vector<double>& v, const std::vector<unsigned long>& colours, double base, double y0, double dy,
             double left, double right) {
  vekInteriorStyle(VEK_SOLID);
  for (size_t i = 0; i < v.size(); i++) {
    double yi = y0 + double(i) * dy;
    colourOf(colours[i]);
    vekBegin(VEK_FILL);
    vertex(base + left, yi), vertex(base + left, yi + dy), vertex(base + right, yi + dy), vertex(base + right, yi);
    vekEnd();
  }
}

// Points or numbers that the record lacks keep the values of the previous header.
void traceHeader(const std::vector<cgmPoint>& points, const std::string& text) {
  Header& h = gHeader;
  for (size_t i = 0; i < 4 && i < points.size(); i++) h.p[i] = points[i];
  Numbers n{text.data(), text.data() + text.size()};
  double v;
  for (int i = 0; i < 6; i++)
    if (n.next(v)) h.r[i] = v;
  long* ints[3] = {&h.mode, &h.type, &h.count};
  for (long* f : ints)
    if (n.next(v)) *f = long(std::clamp(v, -2147483647.0, 2147483647.0));
  for (int i = 6; i < 8; i++)
    if (n.next(v)) h.r[i] = v;
  h.trace = 0;
}

void traceSamples(const std::string& text) {
  Header& h = gHeader;
  // Counted before the checks, so a record that is not drawn still takes its place in the row of
  // traces.
  h.trace++;
  long count = h.count;
  double gx = h.p[2].x;
  if (count <= 0 || count > kMaxSamples || h.mode <= 0 || gx == 0) return;
  // Modes above 7 carry a colour index after each sample, so the numbers are read in pairs.
  bool coloured = h.mode > 7;
  std::vector<double> v(size_t(count), 0.0);
  std::vector<unsigned long> colours(coloured ? size_t(count) : 0, 0);
  Numbers n{text.data(), text.data() + text.size()};
  // A full-scale sample lands at the absolute gx times R2 from the base line.
  double scale = std::fabs(gx) * h.r[1] / fullScale(h.type);
  for (long i = 0; i < count; i++) {
    double x = 0;
    n.next(x);
    v[size_t(i)] = x * scale;
    if (coloured) {
      double c = 0;
      n.next(c);
      colours[size_t(i)] = (unsigned long)std::clamp(c, 0.0, 4294967295.0);
    }
  }
  double dy = h.p[1].y * h.r[0], dxt = h.p[3].x * h.r[2];
  double base = h.p[0].x + double(h.trace - 1) * dxt, y0 = h.p[0].y;
  double R2 = h.r[1], U = h.r[4] * R2, L = h.r[5] * R2;
  const auto* sample_colours = coloured ? &colours : nullptr;
  // Coloured layers come first and the wiggle last, so the curve stays on top.
  if (h.mode & 64) fill(v, sample_colours, base, y0, dy, std::min(h.r[4], 0.0) * R2, L);
  if (h.mode & 32) fill(v, sample_colours, base, y0, dy, std::max(h.r[5], 0.0) * R2, U);
  if ((h.mode & 16) || (h.mode & 8)) {
    if (coloured) density(v, colours, base, y0, dy, h.r[6] * R2 * gx, h.r[7] * R2 * gx);
  }
  if ((h.mode & 4) || (h.mode & 2)) fill(v, nullptr, base, y0, dy, std::max(h.r[5], 0.0) * R2, U);
  if (h.mode & 1) wiggle(v, base, y0, dy, L, U);
}

}  // namespace

void cgmGdpRecord(long id, const std::vector<cgmPoint>& points, const std::string& text) {
  if (id == -4) traceHeader(points, text);
  else if (id == -5) traceSamples(text);
}

// Describes the last header read, or 0 before the first one.
long cgmTraceSampleType() { return gHeader.type; }
long cgmTraceSampleCount() { return gHeader.count; }
