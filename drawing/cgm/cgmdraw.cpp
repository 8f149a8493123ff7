// CGM element drawing: the VDC-to-pixel transform with checked conversions, culling, the maps
// from CGM attributes to canvas attributes, and every primitive drawn on the active canvas.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgmplay.h"

namespace {

// Draws CGM primitives on the canvas from VDC coordinates and the attributes held in the shared
// state that S() returns. cgmDrawDefaults resets that state and, through cgmApplyVdcExtent, fixes
// the window, the scales and the visible bounds, which must be in place before anything is drawn.
// A primitive then tests its bounding box against those bounds, maps its CGM attributes to canvas
// attributes and sends its points through cgmToCanvasX and cgmToCanvasY. Circles, arcs and
// ellipses first become point lists. Text is held back in the state until its last piece arrives,
// and then drawn in one call.
constexpr double kTurn = 6.2831862;
// One 32nd of a full turn, so a complete circle is approximated by about 32 chords whatever its
// radius.
constexpr double kStep = 0.19634954084936207;
constexpr double kPi = 3.141592653589793, kTwoPi = 6.283185307179586;
constexpr double kCoordLimit = 1 << 28;  // well inside what vekCheckBox accepts
constexpr int kMaxDestination = 16384;   // cell-array destinations, pixels each way

cgmPlayState& S() { return *cgmState; }

// NaN becomes 0 and large or infinite values are clamped before the cast, because converting a
// double outside the range of int is undefined behaviour.
int toPixel(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -kCoordLimit, kCoordLimit);
  return int(v);
}
// Larger canvas side, held within 1 to 4096; it serves as the upper limit for line widths, marker
// sizes and font points, so a huge attribute value can't ask for a stroke wider than that.
int canvasCap() {
  int w = 0, h = 0;
  vekGetCanvasSize(&w, &h, nullptr, nullptr);
  return std::clamp(std::max(w, h), 1, 4096);
}

// Bounds are compared in VDC, before any pixel conversion. A box that merely touches the edge of
// the visible area still counts as visible.
bool culled(double xmin, double ymin, double xmax, double ymax) {
  const cgmPlayState& s = S();
  return xmin > s.vxmax || xmax < s.vxmin || ymin > s.vymax || ymax < s.vymin;
}
bool culledPoints(const cgmPoint* p, size_t n) {
  // An empty list counts as culled, which keeps p[0] below from being read and lets callers return
  // on the same test.
  if (!n) return true;
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (size_t i = 1; i < n; i++)
    x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x), y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
  return culled(x0, y0, x1, y1);
}

// Maps 0..max onto 0..255 with truncation: c = 512 with max = 1023 gives 130560 / 1023 = 127. A
// value above max saturates at 255, and a max of 0 is taken as 255 to avoid dividing by zero.
unsigned long scaled(unsigned long c, unsigned long max) {
  if (max == 0) max = 255;
  unsigned long long v = (unsigned long long)c * 255ULL / max;
  return v > 255 ? 255 : (unsigned long)v;
}

void setLineStyle(long type) {
  // CGM types count from 1 and canvas styles from 0. Another type leaves the style set by the
  // previous call in force.
  if (type >= 1 && type <= 5) vekLineStyle(int(type - 1));
}
int widthPixels(double w, int mode) {
  // With a nonzero mode the width is already a pixel count and is rounded, so 2.5 becomes 3; with
  // mode 0 it is a VDC length and goes through the transform. The inner clamp keeps the cast to
  // int in range, the outer one guarantees at least one pixel.
  int px = mode ? int(std::clamp(std::floor(w + 0.5), -1.0, 1e6)) : cgmLengthToPixels(w);
  return std::clamp(px, 1, canvasCap());
}
void setMarkerType(long type) {
  // Indexed by type - 1; types 1 and 3 share the star.
  static const int kMarks[] = {VEK_STAR, VEK_PLUS, VEK_STAR, VEK_CIRCLE, VEK_X};
  if (type >= 1 && type <= 5) vekMarkType(kMarks[type - 1]);
}
void setMarkerSize() {
  const cgmPlayState& s = S();
  // In the scaled mode half the size is passed on: 5 gives floor(2.5) = 2, while 1 gives 0 and is
  // lifted to 1 by the clamp below.
  int px = s.marker_size_mode ? int(std::clamp(std::floor(s.marker_size * 0.5), 0.0, 1e6))
                              : cgmLengthToPixels(s.marker_size);
  vekMarkSize(std::clamp(px, 1, canvasCap()));
}

// Sets the canvas interior for a fill; the polygon mode, or -1 when nothing is filled (empty).
int mapInterior() {
  const cgmPlayState& s = S();
  switch (s.interior) {
    case 0: return VEK_CLOSED_LINES;  // hollow: the outline
    case 1: vekInteriorStyle(VEK_SOLID); return VEK_FILL;
    case 2: {
      for (const auto& p : s.patterns)
        if (p.index == s.pattern_index) {
          std::vector<vekColor> cells(p.cells.size());
          // Cell colours are resolved at fill time, so a pattern drawn after a colour table change
          // picks up the new entries.
          for (size_t i = 0; i < cells.size(); i++) cells[i] = cgmMapColour(p.cells[i]);
          vekPattern(int(p.nx), int(p.ny), cells.data());
          return VEK_FILL;
        }
      vekInteriorStyle(VEK_SOLID);  // no such pattern: solid
      return VEK_FILL;
    }
    case 3:
      // Hatch indices 1 to 6 select canvas hatches 0 to 5; other indices fall back to the general
      // hatch style.
      if (s.hatch_index >= 1 && s.hatch_index <= 6) vekHatch(int(s.hatch_index - 1));
      else vekInteriorStyle(VEK_HATCH);
      return VEK_FILL;
    default: return -1;  // empty
  }
}

void polygon(int mode, const cgmPoint* p, size_t n) {
  vekBegin(mode);
  for (size_t i = 0; i < n; i++) vekVertex(cgmToCanvasX(p[i].x), cgmToCanvasY(p[i].y));
  vekEnd();
}

// Foreground, line style and line width are single canvas settings shared by fills, lines and
// edges. Callers therefore set and draw the fill first, and call this just before the edge.
void setEdge() {
  vekForeground(cgmMapColour(S().edge_colour));
  setLineStyle(S().edge_type);
  vekLineWidth(widthPixels(S().edge_width, S().edge_width_mode));
}
void setFill() {
  vekForeground(cgmMapColour(S().fill_colour));
  setLineStyle(S().line_type);
  vekLineWidth(widthPixels(S().line_width, S().line_width_mode));
}
void setLine() {
  vekForeground(cgmMapColour(S().line_colour));
  setLineStyle(S().line_type);
  vekLineWidth(widthPixels(S().line_width, S().line_width_mode));
}

// Direction of a vector as a non-negative angle, counter-clockwise from the x axis. A vector of
// practically zero length gives 0.
double angleOf(double dx, double dy) {
  if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) return 0.0;
  double a = std::atan2(dy, dx);
  return a < 0 ? kTurn - std::fabs(a) : a;
}

// Points of a circular arc from a0 to a1 by the fixed step.
std::vector<cgmPoint> arcPoints(cgmPoint c, double r, double a0, double a1) {
  std::vector<cgmPoint> out;
  double cs = std::cos(kStep), sn = std::sin(kStep);
  double x = r * std::cos(a0), y = r * std::sin(a0);
  size_t limit = 4096;
  // The limit bounds the list even when a1 is infinite or far from a0. An arc from 0 to 1.0 takes
  // six points here, at 0, 0.196 and so on to 0.982, and its end point makes seven.
  for (double a = a0; a < a1 && out.size() < limit; a += kStep) {
    out.push_back({c.x + x, c.y + y});
    // Rotates the previous offset by one step, which saves a sine and cosine per point. The new x
    // goes into nx first because the y formula still needs the old x.
    double nx = cs * x - sn * y;
    y = sn * x + cs * y, x = nx;
  }
  // The end point is computed directly from a1, so neither the step size nor accumulated rounding
  // shifts the arc's end.
  out.push_back({c.x + r * std::cos(a1), c.y + r * std::sin(a1)});
  return out;
}

void arcPolygon(int mode, cgmPoint c, double r, double a0, double a1, int close) {
  auto pts = arcPoints(c, r, a0, a1);
  // close 0 makes a pie slice by starting at the centre. For other values the polygon's own
  // closing edge joins the arc's ends as a chord.
  if (close == 0) pts.insert(pts.begin(), c);
  polygon(mode, pts.data(), pts.size());
}

void arcOutline(cgmPoint c, double r, double a0, double a1, int close) {
  auto pts = arcPoints(c, r, a0, a1);
  // Separate lines don't close themselves, so the closing points are added by hand: the centre at
  // both ends for a pie (0), the first point again for a chord (1). With -1 the arc stays open.
  if (close == 0) pts.insert(pts.begin(), c), pts.push_back(c);
  else if (close == 1) pts.push_back(pts.front());
  for (size_t i = 1; i < pts.size(); i++)
    vekLine(cgmToCanvasX(pts[i - 1].x), cgmToCanvasY(pts[i - 1].y), cgmToCanvasX(pts[i].x), cgmToCanvasY(pts[i].y));
}

// A closed arc: the fill (or the hollow outline), then the edges.
void closedArc(cgmPoint c, double r, double a0, double a1, int close) {
  if (S().interior != 4) {
    int mode = mapInterior();
    setFill();
    if (mode >= 0) arcPolygon(mode, c, r, a0, a1, close);
  }
  if (S().edge_visibility) {
    setEdge();
    arcOutline(c, r, a0, a1, close);
  }
}

// Converts a direction theta, measured from the ellipse's first axis, to the parameter t for which
// (a cos t, b sin t) lies in that direction. With a = 2, b = 1 and theta at 45 degrees, atan2(2,
// 1) gives t = 1.107 and the point (0.894, 0.894), which is indeed on the diagonal.
double ellipseParameter(double a, double b, double theta) {
  double ys = a * std::sin(theta), xs = b * std::cos(theta);
  double t = (std::fabs(ys) < 1e-99 && std::fabs(xs) < 1e-99) ? 0.0 : std::atan2(ys, xs);
  // atan2 returns values within half a turn of zero, so the turn that theta had beyond that is put
  // back. Without it the end parameter could drop below the start.
  if (theta > kPi) t += kTwoPi;
  else if (theta < -kPi) t -= kTwoPi;
  return t;
}

}  // namespace

void cgmDrawDefaults() {
  cgmPlayState& s = S();
  s.first_picture = 1;
  s.vdc_type = 0, s.scaling_mode = 0, s.factor = 1.0, s.client_scaled = 0, s.colour_mode = 0;
  s.line_width_mode = s.marker_size_mode = s.edge_width_mode = 1;
  s.max_colour_index = 63;
  s.value_max[0] = s.value_max[1] = s.value_max[2] = 255;
  // The table gets 64 black entries to match max_colour_index 63, and entry 0 is then made white.
  // The default attribute colour below is index 1, hence black.
  s.table.assign(64, cgmColour{1, {0, 0, 0}});
  s.table[0] = {1, {255, 255, 255}};
  s.background[0] = s.background[1] = s.background[2] = 0;
  s.transparency = 1, s.clip_indicator = 1;
  s.clip[0] = s.clip[1] = 0, s.clip[2] = s.clip[3] = 32767;
  const cgmColour one = {0, {1, 0, 0}};
  s.line_type = 1, s.line_width = 1.0, s.line_colour = one;
  s.marker_type = 1, s.marker_size = 1.0, s.marker_colour = one;
  s.font_index = 1, s.typeface = 0, s.font_style = 0, s.text_colour = one, s.char_height = 1.0;
  s.align_h = s.align_v = 0;
  s.interior = 0, s.fill_colour = one, s.hatch_index = 1, s.pattern_index = 1;
  s.edge_type = 1, s.edge_width = 1.0, s.edge_colour = one, s.edge_visibility = 0;
  vekLineWidth(1);
  // The default extent applies until the first VDC EXTENT.
  s.extent[0] = s.extent[1] = 0, s.extent[2] = s.extent[3] = 32767;
  // Needs the canvas rectangle cxmin..cymax to be filled in already. If that rectangle is
  // unusable, unit scales keep the divisions by sx and sy in cgmComputeVisibleBounds from hitting
  // zero.
  if (!cgmApplyVdcExtent(0, 0, 32767, 32767)) s.sx = s.sy = 1.0;
}

// Fits the extent into the canvas rectangle with equal scales on both axes by widening the shorter
// direction around its middle. Corners may come in any order. An empty or non-finite extent, or an
// empty canvas rectangle, returns false and leaves the state as it was.
bool cgmApplyVdcExtent(double x1, double y1, double x2, double y2) {
  cgmPlayState& s = S();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  double cw = double(s.cxmax) - s.cxmin, ch = double(s.cymax) - s.cymin;
  double ew = x2 - x1, eh = y2 - y1;
  if (!(cw > 0 && ch > 0 && ew > 0 && eh > 0) || !std::isfinite(ew) || !std::isfinite(eh)) return false;
  double aspect = cw / ch;
  if (aspect > ew / eh) {
    // x2 is built from the x1 just updated. For a 200 by 100 canvas and an extent of 0..100 both
    // ways, x1 becomes -50 and x2 becomes 150, so both scales come out as 1.
    x1 = x1 - (eh * aspect - ew) / 2, x2 = x1 + eh * aspect;
  } else {
    y1 = y1 - (ew / aspect - eh) / 2, y2 = y1 + ew / aspect;
  }
  if (!(x2 > x1 && y2 > y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  s.wx1 = x1, s.wx2 = x2, s.wy1 = y1, s.wy2 = y2;
  s.sx = cw / (x2 - x1), s.sy = ch / (y2 - y1);
  int w = 0, h = 0;
  double wmm = 0, hmm = 0;
  vekGetCanvasSize(&w, &h, &wmm, &hmm);
  s.ppmm_x = wmm > 0 ? w / wmm : 1.0, s.ppmm_y = hmm > 0 ? h / hmm : 1.0;
  // Must follow the window and scale assignments above, which it inverts; the clip area below also
  // relies on them through cgmToCanvasX and cgmToCanvasY.
  cgmComputeVisibleBounds();
  vekClipArea(cgmToCanvasX(x1), cgmToCanvasX(x2), cgmToCanvasY(y1), cgmToCanvasY(y2));
  vekClip(VEK_CLIPOFF);
  return true;
}

void cgmComputeVisibleBounds() {
  cgmPlayState& s = S();
  if (!s.client_scaled) {
    // Inverse of cgmToCanvasX without the rounding: with cxmin = 10, sx = 0.5 and wx1 = 0, pixel
    // 110 maps back to 200. The scales must be nonzero.
    auto vx = [&](int p) { return (p - s.cxmin) / s.sx + s.wx1; };
    auto vy = [&](int p) { return (p - s.cymin) / s.sy + s.wy1; };
    s.vxmin = vx(s.vxmin_px), s.vxmax = vx(s.vxmax_px), s.vymin = vy(s.vymin_px), s.vymax = vy(s.vymax_px);
  } else {
    s.vxmin = s.wx1 * s.factor, s.vxmax = s.wx2 * s.factor, s.vymin = s.wy1 * s.factor, s.vymax = s.wy2 * s.factor;
  }
}

// Rounds to the nearest pixel with halves going up, for negative values too, so adjoining shapes
// that share a coordinate also share a pixel. With wx1 = 0, sx = 0.5 and cxmin = 10, x = 41 gives
// 20.5, then 21, then pixel 31. In client scaling the pixels per millimetre and the factor replace
// sx, and cxmin is not added.
int cgmToCanvasX(double x) {
  const cgmPlayState& s = S();
  if (s.client_scaled) return toPixel(std::floor((x - s.wx1) * s.ppmm_x * s.factor + s.wx1 * s.factor + 0.5));
  return toPixel(std::floor((x - s.wx1) * s.sx + 0.5) + s.cxmin);
}
int cgmToCanvasY(double y) {
  const cgmPlayState& s = S();
  if (s.client_scaled) return toPixel(std::floor((y - s.wy1) * s.ppmm_y * s.factor + s.wy1 * s.factor + 0.5));
  return toPixel(std::floor((y - s.wy1) * s.sy + 0.5) + s.cymin);
}
// Transforms both ends of the length and subtracts, so the window offset cancels and either
// scaling mode works. It measures along x, which stands for both axes while sx and sy are equal.
int cgmLengthToPixels(double length) { return cgmToCanvasX(S().wx1 + length) - cgmToCanvasX(S().wx1); }

vekColor cgmMapColour(const cgmColour& c) {
  const cgmPlayState& s = S();
  const unsigned long* rgb = c.c;
  if (!c.direct) {
    // An index beyond the declared maximum or the table's end falls back to entry 1, so the table
    // must hold at least two entries.
    unsigned long i = c.c[0] <= s.max_colour_index && c.c[0] < s.table.size() ? c.c[0] : 1;
    rgb = s.table[i].c;
  }
  return vekEncodeColor(int(scaled(rgb[0], s.value_max[0])), int(scaled(rgb[1], s.value_max[1])),
                        int(scaled(rgb[2], s.value_max[2])));
}

void cgmSelectFont() {
  const cgmPlayState& s = S();
  double px = cgmLengthToPixels(s.char_height);
  // Pixels to millimetres to points, at 0.353 mm per point: 40 pixels at 4 pixels per millimetre
  // are 10 mm, which gives 28 points. An unusable resolution counts as 1.
  double points = std::floor(px / (s.ppmm_y > 0 ? s.ppmm_y : 1.0) / 0.353 + 0.5);
  points = std::clamp(points, 1.0, double(canvasCap()));
  vekFont(s.typeface, s.font_style, int(points));
}

void cgmSetTextAlignment(int horizontal, int vertical) {
  // Rows are the vertical alignment and columns the horizontal one, so vertical 4 with horizontal
  // 1 selects 7. Values outside the table leave the current alignment alone.
  static const int kTable[6][4] = {{8, 3, 8, 2}, {0, 5, 0, 4}, {0, 5, 0, 4}, {8, 3, 8, 2}, {1, 7, 1, 6}, {1, 7, 1, 6}};
  if (horizontal < 0 || horizontal > 3 || vertical < 0 || vertical > 5) return;
  vekTextAlignment(kTable[vertical][horizontal]);
}

// The background is held as direct components and never goes through the colour table, but it does
// depend on value_max, so a change to either takes effect at the next call.
void cgmApplyBackground() {
  const cgmPlayState& s = S();
  vekBackground(vekEncodeColor(int(scaled(s.background[0], s.value_max[0])),
                               int(scaled(s.background[1], s.value_max[1])),
                               int(scaled(s.background[2], s.value_max[2]))));
}

// Corners may be stored in any order. The pixels depend on the current transform, and
// cgmApplyVdcExtent sets the clip area to its own window, so this has to run again after an extent
// change. It sets the area without switching clipping on.
void cgmApplyClipRectangle() {
  const double* c = S().clip;
  vekClipArea(cgmToCanvasX(std::min(c[0], c[2])), cgmToCanvasX(std::max(c[0], c[2])),
              cgmToCanvasY(std::min(c[1], c[3])), cgmToCanvasY(std::max(c[1], c[3])));
}

void cgmDrawPolyline(const cgmPoint* p, size_t n) {
  if (culledPoints(p, n)) return;
  setLine();
  polygon(VEK_OPEN_LINES, p, n);
}

void cgmDrawDisjointPolyline(const cgmPoint* p, size_t n) {
  if (n < 2 || culledPoints(p, n)) return;
  setLine();
  // Points are taken in pairs; with five points the segments are 0-1 and 2-3, and the last point
  // is ignored.
  for (size_t i = 0; i + 1 < n; i += 2)
    vekLine(cgmToCanvasX(p[i].x), cgmToCanvasY(p[i].y), cgmToCanvasX(p[i + 1].x), cgmToCanvasY(p[i + 1].y));
}

void cgmDrawPolymarker(const cgmPoint* p, size_t n) {
  if (culledPoints(p, n)) return;
  setMarkerType(S().marker_type);
  setMarkerSize();
  vekForeground(cgmMapColour(S().marker_colour));
  for (size_t i = 0; i < n; i++) vekMark(cgmToCanvasX(p[i].x), cgmToCanvasY(p[i].y));
}

// Colour, font and size are read here and not when the text was stored, so a pending string takes
// the attributes in force at the flush.
void cgmFlushText() {
  cgmPlayState& s = S();
  if (!s.text_pending) return;
  s.text_pending = false;
  vekForeground(cgmMapColour(s.text_colour));
  cgmSelectFont();
  vekText(cgmToCanvasX(s.text_x), cgmToCanvasY(s.text_y), s.text.c_str());
}

void cgmDrawText(double x, double y, const std::string& text, bool final_piece) {
  cgmPlayState& s = S();
  // An earlier string still waiting for its last piece is drawn before its position and text are
  // overwritten.
  cgmFlushText();
  s.text_pending = true;
  s.text_x = x, s.text_y = y, s.text = text;
  if (final_piece) cgmFlushText();
}

void cgmAppendText(const std::string& text, bool final_piece) {
  cgmPlayState& s = S();
  if (!s.text_pending) return;  // nothing to append to
  // The length is checked before appending, so the piece that crosses 65536 is still added whole
  // and later ones are dropped. A final piece flushes the text either way.
  if (s.text.size() < 65536) s.text += text;
  if (final_piece) cgmFlushText();
}

void cgmDrawPolygon(const cgmPoint* p, size_t n) {
  if (culledPoints(p, n)) return;
  const cgmPlayState& s = S();
  if (s.interior != 4) {
    int mode = mapInterior();
    vekForeground(cgmMapColour(s.fill_colour));
    vekLineWidth(widthPixels(s.line_width, s.line_width_mode));
    if (mode >= 0) polygon(mode, p, n);
  }
  // Edges come after the fill so that they lie on top, and they are drawn even when the interior
  // is empty.
  if (s.edge_visibility) {
    setEdge();
    polygon(VEK_CLOSED_LINES, p, n);
  }
}

// Draws several sub-polygons from one point list. Flags 2 and 3 end a sub-polygon at that point;
// flags 1 and 3 make the edge leaving the point visible. flags must hold n entries.
void cgmDrawPolygonSet(const cgmPoint* p, const int* flags, size_t n) {
  if (culledPoints(p, n)) return;
  const cgmPlayState& s = S();
  if (s.interior != 4) {
    int mode = mapInterior();
    vekForeground(cgmMapColour(s.fill_colour));
    if (mode >= 0) {
      vekBegin(mode);
      size_t start = 0;
      for (size_t i = 0; i < n; i++) {
        vekVertex(cgmToCanvasX(p[i].x), cgmToCanvasY(p[i].y));
        if (flags[i] == 2 || flags[i] == 3) {
          // All sub-polygons go into one vertex list, so each is closed by repeating its first
          // vertex. With flags 1 1 3 1 1 3, p[0] is repeated after p[2] and p[3] after p[5], eight
          // vertices in all.
          vekVertex(cgmToCanvasX(p[start].x), cgmToCanvasY(p[start].y));
          start = i + 1;
        }
      }
      vekEnd();
    }
  }
  if (s.edge_visibility) {
    // Each visible edge on its own; a closing flag's edge runs back to its sub-polygon's start.
    setEdge();
    size_t start = 0;
    for (size_t i = 0; i < n; i++) {
      bool closing = flags[i] == 2 || flags[i] == 3;
      size_t next = closing ? start : i + 1;
      bool visible = flags[i] == 1 || flags[i] == 3;
      // The next < n test covers a last point without a closing flag, whose edge would otherwise
      // read past the array.
      if (visible && next < n)
        vekLine(cgmToCanvasX(p[i].x), cgmToCanvasY(p[i].y), cgmToCanvasX(p[next].x), cgmToCanvasY(p[next].y));
      if (closing) start = i + 1;
    }
  }
}

// Draws an nx by ny grid of colours into the rectangle with opposite corners P and Q. R is the
// third corner: cells run along P to R within a row, and rows advance from R to Q. cells must hold
// at least nx * ny entries.
void cgmDrawCellArray(const cgmPoint* pqr, long nx, long ny, const std::vector<cgmColour>& cells) {
  if (culled(std::min(pqr[0].x, pqr[1].x), std::min(pqr[0].y, pqr[1].y), std::max(pqr[0].x, pqr[1].x),
             std::max(pqr[0].y, pqr[1].y)))
    return;
  int px = cgmToCanvasX(pqr[0].x), py = cgmToCanvasY(pqr[0].y);
  int qx = cgmToCanvasX(pqr[1].x), qy = cgmToCanvasY(pqr[1].y);
  int rx = cgmToCanvasX(pqr[2].x), ry = cgmToCanvasY(pqr[2].y);
  bool pr_h = py == ry && px != rx, pr_v = px == rx && py != ry;
  bool rq_h = qy == ry && qx != rx, rq_v = qx == rx && qy != ry;
  if (!((pr_h && rq_v) || (pr_v && rq_h))) return;  // oblique or degenerate: nothing drawn
  // Both end pixels belong to the destination, hence the + 1: 10 to 19 is 10 pixels wide. The
  // subtraction is done in long long so that it can't overflow.
  long long dw = std::llabs((long long)qx - px) + 1, dh = std::llabs((long long)qy - py) + 1;
  if (dw > kMaxDestination || dh > kMaxDestination) return;
  // With P to R vertical the image is transposed: a grid with nx = 3 and ny = 2 becomes 2 pixels
  // wide and 3 high.
  long iw = pr_h ? nx : ny, ih = pr_h ? ny : nx;
  std::vector<unsigned char> r(size_t(iw) * size_t(ih)), g(r.size()), b(r.size());
  bool row_rev = pr_h ? rx < px : ry < py;  // P->R runs towards decreasing coordinates
  bool col_rev = pr_h ? qy < ry : qx < rx;
  for (long i = 0; i < ny; i++)
    for (long j = 0; j < nx; j++) {
      long col = pr_h ? j : i, row = pr_h ? i : j;
      if (row_rev) col = iw - 1 - col;  // along P->R
      if (col_rev) row = ih - 1 - row;  // along R->Q
      if (!pr_h) {
        // P->R vertical: image rows are the cell columns
        col = i, row = j;
        if (row_rev) row = ih - 1 - row;
        if (col_rev) col = iw - 1 - col;
      }
      vekColor c = cgmMapColour(cells[size_t(i) * size_t(nx) + size_t(j)]);
      unsigned char cr, cg, cb;
      vekDecodeColor(c, &cr, &cg, &cb);
      size_t k = size_t(row) * size_t(iw) + size_t(col);
      r[k] = cr, g[k] = cg, b[k] = cb;
    }
  // The destination starts at the smaller coordinates; the reversals above have already put the
  // cells in increasing canvas order.
  vekPutImageRectRgb(int(iw), int(ih), r.data(), g.data(), b.data(), std::min(px, qx), std::min(py, qy), int(dw),
                     int(dh), 0, 0, 0, 0);
}

void cgmDrawRectangle(cgmPoint a, cgmPoint b) {
  if (culled(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))) return;
  const cgmPoint p[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
  // An empty interior needs no separate test here, since mapInterior returns -1 for it.
  int mode = mapInterior();
  if (mode >= 0) {
    vekForeground(cgmMapColour(S().fill_colour));
    polygon(mode, p, 4);
  }
  if (S().edge_visibility) {
    setEdge();
    polygon(VEK_CLOSED_LINES, p, 4);
  }
}

void cgmDrawCircle(cgmPoint c, double r) {
  r = std::fabs(r);
  if (culled(c.x - r, c.y - r, c.x + r, c.y + r)) return;
  // kTurn slightly exceeds two pi, so the last points overlap the first and rounding leaves no gap
  // in the outline.
  closedArc(c, r, 0, kTurn, 1);
}

// Finds the circle through three points by solving two linear equations for the centre relative to
// p[0]. For (0,0), (1,1), (2,0) det is -8, u = 1 and v = 0, so the centre is (1,0) and the radius
// 1. A negative close draws an open line arc; 0 or 1 draws a filled shape.
void cgmDrawArc3Point(const cgmPoint* p, int close) {
  double x1 = p[0].x, y1 = p[0].y;
  double a1x = 2 * (p[1].x - x1), a1y = 2 * (p[1].y - y1), b1 = (p[1].x - x1) * (p[1].x - x1) + (p[1].y - y1) * (p[1].y - y1);
  double a2x = 2 * (p[2].x - x1), a2y = 2 * (p[2].y - y1), b2 = (p[2].x - x1) * (p[2].x - x1) + (p[2].y - y1) * (p[2].y - y1);
  double det = a1x * a2y - a1y * a2x;
  // Set before the collinear test because the straight-line case uses these attributes as well.
  if (close < 0) setLine();
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) {
    // Collinear: a straight line from the first point to the third.
    if (close < 0) vekLine(cgmToCanvasX(p[0].x), cgmToCanvasY(p[0].y), cgmToCanvasX(p[2].x), cgmToCanvasY(p[2].y));
    return;
  }
  double u = (b1 * a2y - b2 * a1y) / det, v = (a1x * b2 - a2x * b1) / det;
  cgmPoint c = {x1 + u, y1 + v};
  double r = vekHypot(u, v);
  if (culled(c.x - r, c.y - r, c.x + r, c.y + r)) return;
  double a1 = angleOf(p[0].x - c.x, p[0].y - c.y), a2 = angleOf(p[1].x - c.x, p[1].y - c.y),
         a3 = angleOf(p[2].x - c.x, p[2].y - c.y);
  // Counter-clockwise from a1 to a3 when that passes a2, else from a3 to a1.
  auto ccw = [](double from, double to) { return std::fmod(to - from + 2 * kTwoPi, kTwoPi); };
  double start = a1, end = a3;
  // In the example above a1 is pi, a2 is pi/2 and a3 is 0. The sweep to a2 is 3pi/2, longer than
  // the sweep of pi to a3, so the ends are swapped and the arc runs from 0 to pi through a2.
  if (ccw(a1, a2) > ccw(a1, a3)) start = a3, end = a1;
  if (end < start) end += kTwoPi;
  if (close < 0)
    arcOutline(c, r, start, end, -1);
  else
    closedArc(c, r, start, end, close);
}

void cgmDrawArcCentre(cgmPoint c, double dx1, double dy1, double dx2, double dy2, double r, int close) {
  r = std::fabs(r);
  if (culled(c.x - r, c.y - r, c.x + r, c.y + r)) return;
  double a0 = angleOf(dx1, dy1), a1 = angleOf(dx2, dy2);
  // From 350 to 10 degrees the end becomes 370, which leaves a 20 degree arc.
  if (a1 < a0) a1 += kTwoPi;  // counter-clockwise across 0 degrees
  if (close < 0) {
    setLine();
    arcOutline(c, r, a0, a1, -1);
    return;
  }
  const cgmPlayState& s = S();
  if (s.interior != 4) {
    int mode = mapInterior();
    vekForeground(cgmMapColour(s.fill_colour));
    vekLineWidth(widthPixels(s.line_width, s.line_width_mode));
    if (mode >= 0) arcPolygon(mode, c, r, a0, a1, close);
  }
  if (s.edge_visibility) {
    setEdge();
    arcOutline(c, r, a0, a1, close);
  }
}

// Takes the centre and one end point of each axis; the direction of d1 gives the rotation. vectors
// holds the start and end directions as two x, y pairs, or is null for the whole ellipse. close
// means the same as for arcs.
void cgmDrawEllipse(cgmPoint c, cgmPoint d1, cgmPoint d2, const double* vectors, int close) {
  double l1 = vekHypot(d1.x - c.x, d1.y - c.y), l2 = vekHypot(d2.x - c.x, d2.y - c.y);
  if (culled(c.x - l1, c.y - l2, c.x + l1, c.y + l2)) return;
  double rot = std::atan2(d1.y - c.y, d1.x - c.x);
  double th0 = -rot, th1 = kTurn - rot;
  if (vectors) th0 = std::atan2(vectors[1], vectors[0]) - rot, th1 = std::atan2(vectors[3], vectors[2]) - rot;
  double a = l1, b = l2;
  if (!(a > 0 && b > 0)) return;  // degenerate: the recurrence divides by both
  double t0 = ellipseParameter(a, b, th0), t1 = ellipseParameter(a, b, th1);
  // An end parameter at or before the start is moved on by a full turn: t0 = 2 and t1 = 1 give a
  // span of 5.283.
  double span = t1 > t0 ? t1 - t0 : kTwoPi - (t0 - t1);
  const int n = 64;
  double step = span / n;
  int mode = VEK_OPEN_LINES;
  const cgmPlayState& s = S();
  if (close >= 0) {
    mode = mapInterior();
    if (mode >= 0) vekForeground(cgmMapColour(s.fill_colour));
  } else {
    setLineStyle(s.line_type);
    vekLineWidth(std::clamp(int(std::clamp(std::floor(s.line_width + 0.5), 1.0, 1e6)), 1, canvasCap()));
    vekForeground(cgmMapColour(s.line_colour));
  }
  double cr = 1, sr = 0;
  if (std::fabs(rot) > 1e-5) cr = std::cos(rot), sr = std::sin(rot);
  double cs = std::cos(step), sn = std::sin(step);
  double x = a * std::cos(t0), y = b * std::sin(t0);
  std::vector<cgmPoint> pts;
  if (close == 0) pts.push_back(c);
  for (int i = 0; i <= n; i++) {
    pts.push_back({c.x + cr * x - sr * y, c.y + sr * x + cr * y});
    // The circle's rotation step with the axis ratio worked in, so the point stays on the ellipse
    // without a sine and cosine per point. 64 steps give 65 points, both ends included.
    double nx = cs * x - (a / b) * sn * y;
    y = (b / a) * sn * x + cs * y, x = nx;
  }
  if (close >= 0) {
    if (mode >= 0) polygon(mode, pts.data(), pts.size());
    if (s.edge_visibility) {
      setEdge();
      polygon(VEK_CLOSED_LINES, pts.data(), pts.size());
    }
  } else {
    for (size_t i = 1; i < pts.size(); i++)
      vekLine(cgmToCanvasX(pts[i - 1].x), cgmToCanvasY(pts[i - 1].y), cgmToCanvasX(pts[i].x), cgmToCanvasY(pts[i].y));
  }
}
