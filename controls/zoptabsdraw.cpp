// Drawing the tabs control into its off-screen image: the page box, each tab cell (whole, cut
// at an end or squeezed), the torn edges and the three buttons.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "vek.h"
#include "zopdraw.h"
#include "zoptabsint.h"

namespace zoptabs {
namespace {

// Repaints the control in one pass: repaint brings the page array up to date, settles the visible
// range, then draws the page box and the strip, off-screen when there is a buffer. drawStrip walks
// the strip with a running position p and hands the tabs to drawCell, while pageEdge closes the
// page's side except under the current tab. Cells are worked out in strip coordinates (s, u) that
// at() turns into canvas points, so one routine serves the four sides; canvas y grows upward.
// Font, clipping and active canvas are shared drawing state, put back after a change.
void line(vekColor c, int x1, int y1, int x2, int y2) {
  vekForeground(c);
  vekLine(x1, y1, x2, y2);
}

int sign(int v) { return (v > 0) - (v < 0); }

// A dark edge: a dark line and a mid line beside it toward (ix, iy), one pixel shorter at each
// end. A light edge is its line alone.
void edge(const TabsData* d, bool dark, int x1, int y1, int x2, int y2, int ix, int iy) {
  line(dark ? d->dark : d->light, x1, y1, x2, y2);
  if (!dark) return;
  int dx = sign(x2 - x1), dy = sign(y2 - y1);
  // The mid line needs three pixels: from 0 to 2 it is the single pixel 1, while from 0 to 1 it
  // would run backwards.
  if (std::abs(x2 - x1) + std::abs(y2 - y1) < 2) return;
  line(d->mid, x1 + dx + ix, y1 + dy + iy, x2 - dx + ix, y2 - dy + iy);
}

// The corners may come in either order. The canvas calls take both x values before both y values.
void box(vekColor c, int x1, int y1, int x2, int y2) {
  int xmin = std::min(x1, x2), xmax = std::max(x1, x2), ymin = std::min(y1, y2), ymax = std::max(y1, y2);
  vekForeground(c);
  vekBox(xmin, xmax, ymin, ymax);
  vekRect(xmin, xmax, ymin, ymax);
}

// Falls back in order: the font given, the element's own FONT, then a fixed standard font.
void selectFont(TabsData* d, const std::optional<std::string>& font) {
  if (font) {
    vekNativeFont(font->c_str());
  } else if (const char* own = ZopGetAttribute(d->element, "FONT")) {
    // Copied first, so the string passed on does not depend on the attribute's storage.
    std::string copy = own;
    vekNativeFont(copy.c_str());
  } else {
    vekFont(3, 0, 8);
  }
}

}  // namespace

void titleFont(TabsData* d) { selectFont(d, d->font); }

namespace {

// The page's edge toward the strip, from along a to along b.
void pageEdge(const TabsData* d, int a, int b) {
  // On vertical strips, along counts down from the top, hence height - 1 - a. The page's top and
  // left sides are light, its bottom and right sides dark with the mid line inside the page.
  const int width = d->width, height = d->height, strip = d->strip;
  switch (d->type) {
    case kTop: edge(d, false, a, height - strip - 2, b, height - strip - 2, 0, 0); break;
    case kBottom: edge(d, true, a, strip, b, strip, 0, 1); break;
    case kLeft: edge(d, false, strip, height - 1 - a, strip, height - 1 - b, 0, 0); break;
    default:
      edge(d, true, width - strip - 2, height - 1 - a, width - strip - 2, height - 1 - b, -1, 0);
      break;
  }
}

void drawPage(TabsData* d) {
  const int width = d->width, height = d->height, strip = d->strip;
  // The parent's colour stays visible in the strip wherever no cell or button is drawn. The box
  // gets three sides here; the one toward the strip is left to drawStrip, since it has to be open
  // under the current tab.
  vekBackground(zopDrawEncodeColor(zopDrawParentBgColor(d->element)));
  vekClear();
  switch (d->type) {
    case kTop:
      box(d->background, 0, 0, width - 1, height - strip - 2);
      edge(d, false, 0, 0, 0, height - strip - 2, 0, 0);
      edge(d, true, 0, 0, width - 1, 0, 0, 1);
      edge(d, true, width - 1, 0, width - 1, height - strip - 2, -1, 0);
      break;
    case kBottom:
      box(d->background, 0, strip, width - 1, height - 1);
      edge(d, false, 0, strip, 0, height - 1, 0, 0);
      edge(d, false, 0, height - 1, width - 1, height - 1, 0, 0);
      edge(d, true, width - 1, strip, width - 1, height - 1, -1, 0);
      break;
    case kLeft:
      box(d->background, strip, 0, width - 1, height - 1);
      edge(d, false, strip, height - 1, width - 1, height - 1, 0, 0);
      edge(d, true, width - 1, 0, width - 1, height - 1, -1, 0);
      edge(d, true, strip, 0, width - 1, 0, 0, 1);
      break;
    default:
      box(d->background, 0, 0, width - strip - 2, height - 1);
      edge(d, false, 0, height - 1, width - strip - 2, height - 1, 0, 0);
      edge(d, false, 0, 0, 0, height - 1, 0, 0);
      edge(d, true, 0, 0, width - strip - 2, 0, 0, 1);
      break;
  }
}

// How a cell is cut: not at all, torn at its start, torn at its end, or torn at both when the
// current tab stands alone.
enum CellKind { kWhole, kPartialBefore, kPartialAfter, kSqueezed };

struct Point {
  int x, y;
};

// Strip coordinates of a cell: s along the strip, u across it from the inner line (0) out.
Point at(const TabsData* d, int s, int u) {
  // The page's edge lies at u = -1: with a top strip of 24 in a height of 200, u = 0 is y = 175
  // and the edge is y = 174. On vertical strips s = 0 is the top row.
  switch (d->type) {
    case kTop: return {s, d->height - d->strip - 1 + u};
    case kBottom: return {s, d->strip - 1 - u};
    case kLeft: return {d->strip - 1 - u, d->height - 1 - s};
    default: return {d->width - d->strip - 1 + u, d->height - 1 - s};
  }
}

// The canvas vector one step toward smaller s, or toward smaller u.
Point backAlong(const TabsData* d) {
  // As a difference of two mapped points the direction follows at() on every side: (-1, 0) for a
  // top strip, (0, 1) for a left one.
  Point a = at(d, 1, 0), b = at(d, 0, 0);
  return {b.x - a.x, b.y - a.y};
}
Point backAcross(const TabsData* d) {
  Point a = at(d, 0, 1), b = at(d, 0, 0);
  return {b.x - a.x, b.y - a.y};
}

// A straight cell edge from p to q (canvas points), dark with its mid line toward `in`.
void cellEdge(const TabsData* d, bool dark, Point p, Point q, Point in) {
  edge(d, dark, p.x, p.y, q.x, q.y, in.x, in.y);
}

// A torn edge from p to q: five parts, the second and fourth shifted across it.
void tornEdge(const TabsData* d, Point p, Point q) {
  bool vertical = p.x == q.x;
  int total = vertical ? std::abs(q.y - p.y) + 1 : std::abs(q.x - p.x) + 1;
  // The remainder falls to the last part: 23 pixels give four parts of 4 and one of 7. Below 5
  // pixels part is 0, the first four pieces are skipped and the fifth draws the whole length
  // straight.
  int part = total / 5;
  int step = vertical ? sign(q.y - p.y) : sign(q.x - p.x);
  auto piece = [&](int k, int shift, vekColor c) {
    int from = k * part, to = k == 4 ? total - 1 : (k + 1) * part - 1;
    if (to < from) return;
    Point a = p, b = p;
    if (vertical) {
      a = {p.x + shift, p.y + step * from};
      b = {p.x + shift, p.y + step * to};
    } else {
      a = {p.x + step * from, p.y + shift};
      b = {p.x + step * to, p.y + shift};
    }
    line(c, a.x, a.y, b.x, b.y);
  };
  piece(1, 0, d->mid);
  piece(3, 0, d->mid);
  piece(0, 0, d->dark);
  piece(1, -1, d->dark);
  piece(2, 0, d->dark);
  piece(3, 1, d->dark);
  piece(4, 0, d->dark);
}

// Cuts an outer corner at (s, u) by a diagonal; `inward` is +1 at a start corner, -1 at an end.
void cutCorner(const TabsData* d, int s, int u, int inward, vekColor c) {
  // Has to run after the edges, as it paints over their pixels. A start corner at (10, 20) covers
  // (10, 20), (11, 20) and (10, 19), then gets a diagonal from (12, 20) to (10, 18).
  Point corner = at(d, s, u), along = at(d, s + inward, u), across = at(d, s, u - 1);
  vekPixel(corner.x, corner.y, d->background);
  vekPixel(along.x, along.y, d->background);
  vekPixel(across.x, across.y, d->background);
  Point a = at(d, s + 2 * inward, u), b = at(d, s, u - 2);
  line(c, a.x, a.y, b.x, b.y);
}

void drawCell(TabsData* d, CellKind kind, int index, int p, int e) {
  // A cell without room or an index outside the array draws nothing, so drawStrip need not test
  // what it passes.
  if (e <= 0 || index < 0 || index >= count(d)) return;
  Zhandle* page = d->tabs[index].page;
  const bool current = index == d->current;
  // A tab that is not current is one pixel less deep, and its start edge begins at u = 1 instead
  // of 0.
  const int notcur = current ? 0 : 1;
  const int h = d->strip - notcur;
  const int s1 = p, s2 = p + e - 1;
  Point c1 = at(d, s1, 0), c2 = at(d, s2, h - 1);
  int xmin = std::min(c1.x, c2.x), xmax = std::max(c1.x, c2.x);
  int ymin = std::min(c1.y, c2.y), ymax = std::max(c1.y, c2.y);
  box(d->background, xmin, ymin, xmax, ymax);
  const bool outerDark = d->type == kBottom || d->type == kRight;
  cellEdge(d, outerDark, at(d, s1, h - 1), at(d, s2, h - 1), backAcross(d));

  // Start edge (light) and end edge (dark), straight or torn.
  const bool vertical = !horizontal(d);
  Point startFrom = at(d, s1, notcur), startTo = at(d, s1, h - 1);
  Point endFrom = at(d, s2, h - 1), endTo = at(d, s2, vertical ? notcur : 0);
  Point back = backAlong(d);
  bool start = true, end = true, startTorn = false, endTorn = false;
  switch (kind) {
    case kWhole:
      // Between the current tab and a neighbour a single edge is drawn, the current tab's own;
      // computeExtents gives the neighbours one border pixel less to match.
      if (index == d->current - 1) end = false;
      if (index == d->current + 1) start = false;
      break;
    case kPartialBefore:
      startTorn = true;
      if (index == d->current - 1) end = false;
      break;
    case kPartialAfter:
      endTorn = true;
      if (index == d->current + 1) start = false;
      break;
    case kSqueezed:
      startTorn = endTorn = true;
      break;
  }
  if (startTorn) tornEdge(d, startFrom, startTo);
  else if (start) cellEdge(d, false, startFrom, startTo, {0, 0});
  if (endTorn) tornEdge(d, endFrom, endTo);
  else if (end) cellEdge(d, true, endFrom, endTo, back);

  // Outer corners.
  const bool startCut = kind == kWhole || (kind == kPartialAfter && horizontal(d));
  // A torn side is not cut. The intact corner of a partial tab is cut on horizontal strips and
  // stays square on vertical ones.
  const bool endCut = kind == kWhole || (kind == kPartialBefore && horizontal(d));
  if (startCut) cutCorner(d, s1, h - 1, 1, outerDark ? d->dark : d->light);
  if (endCut) cutCorner(d, s2, h - 1, -1, d->dark);

  // Title.
  const bool active = exactly(ZopGetAttribute(page, "ACTIVE"), "YES");
  // ACTIVE must read exactly YES; an unset value gives a grey title. The flag makes sure the next
  // cell starts from the usual font again.
  bool fontChanged = false;
  if (!active) {
    vekForeground(kGrey);
    if (d->inactiveFont) selectFont(d, d->inactiveFont), fontChanged = true;
  } else {
    vekForeground(d->text);
    if (current && d->activeFont) selectFont(d, d->activeFont), fontChanged = true;
  }
  int cx1 = xmin, cx2 = xmax, cy1 = ymin, cy2 = ymax;
  if (kind == kWhole || kind == kSqueezed) {
    cx1 += 2, cx2 -= 2, cy1 += 2, cy2 -= 2;
  } else if (kind == kPartialBefore) {
    // The torn side is clipped two pixels in because tornEdge shifts its pieces by up to one
    // pixel.
    horizontal(d) ? (cx1 += 2) : (cy2 -= 2);
  } else {
    horizontal(d) ? (cx2 -= 2) : (cy1 += 2);
  }
  vekClip(1);
  vekClipArea(cx1, cx2, cy1, cy2);
  int x = (xmin + xmax) / 2, y = (ymin + ymax) / 2, alignment = 8;
  if (kind == kPartialBefore) {
    // A cut title is anchored near the intact end, and its other end runs out under the clip at
    // the torn side.
    if (horizontal(d)) x = xmax - 11, alignment = 2;
    else y = ymin + 3, alignment = 1;
  } else if (kind == kPartialAfter) {
    if (horizontal(d)) x = xmin + 11, alignment = 3;
    else y = ymax - 2, alignment = 0;
  }
  vekTextAlignment(alignment);
  const std::string title = titleOf(page);
  vekText(x, y, title.c_str());
  if (fontChanged) titleFont(d);
  vekClip(0);
}

// Like cutCorner, but in canvas coordinates: dx and dy are the steps from the corner into the box.
void cutBoxCorner(const TabsData* d, int cx, int cy, int dx, int dy, vekColor c) {
  vekPixel(cx, cy, d->background);
  vekPixel(cx + dx, cy, d->background);
  vekPixel(cx, cy + dy, d->background);
  line(c, cx + 2 * dx, cy, cx, cy + 2 * dy);
}

void triangle(int x1, int y1, int x2, int y2, int x3, int y3) {
  vekForeground(kBlack);
  vekBegin(0);
  vekVertex(x1, y1);
  vekVertex(x2, y2);
  vekVertex(x3, y3);
  vekEnd();
}

void drawButtons(TabsData* d, int p) {
  // The buttons sit side by side across the canvas for each strip side, so a vertical strip gives
  // up 17 pixels of its length rather than 51; computeRange reserves room on the same terms.
  int bx, by;
  switch (d->type) {
    case kTop: bx = p, by = d->height - d->strip; break;
    case kBottom: bx = p, by = d->strip - 18; break;
    case kLeft: bx = d->strip - 52, by = d->height - p - 17; break;
    default: bx = d->width - d->strip, by = d->height - p - 17; break;
  }
  for (int k = 0; k < 3; ++k) {
    int x1 = bx + k * kButton, x2 = x1 + kButton - 1, y1 = by, y2 = by + kButton - 1;
    box(d->background, x1, y1, x2, y2);
    edge(d, false, x1, y2, x2, y2, 0, 0);
    edge(d, false, x1, y1, x1, y2, 0, 0);
    edge(d, true, x1, y1, x2, y1, 0, 1);
    edge(d, true, x2, y1, x2, y2, -1, 0);
  }
  int x0 = bx, x2 = bx + 2 * kButton, top = by + kButton - 1;
  cutBoxCorner(d, x2 + kButton - 1, top, -1, -1, d->dark);
  cutBoxCorner(d, x2 + kButton - 1, by, -1, 1, d->dark);
  cutBoxCorner(d, x0, top, 1, -1, d->light);
  cutBoxCorner(d, x0, by, 1, 1, d->dark);
  vekForeground(d->mid);
  for (int dot : {2, 7, 12}) vekBox(bx + kButton + dot, bx + kButton + dot + 1, by + 7, by + 8);
  // Arrows with their corners 4 pixels inside the boxes.
  auto left = [&](int x) { triangle(x + 4, by + 8, x + 12, by + 4, x + 12, by + 12); };
  auto right = [&](int x) { triangle(x + 12, by + 8, x + 4, by + 4, x + 4, by + 12); };
  auto up = [&](int x) { triangle(x + 8, by + 12, x + 4, by + 4, x + 12, by + 4); };
  auto down = [&](int x) { triangle(x + 8, by + 4, x + 4, by + 12, x + 12, by + 12); };
  // On both vertical strips the down arrow is the button next to the page.
  if (horizontal(d)) left(x0), right(x2);
  else if (d->type == kLeft) up(x0), down(x2);
  else down(x0), up(x2);
}

void drawStrip(TabsData* d) {
  const int n = count(d);
  const int stripLength = length(d);
  if (n == 0) {
    pageEdge(d, 0, stripLength - 1);
    return;
  }
  // p advances by the full extent even when a cell is drawn one pixel short for the shift, so the
  // cells behind it keep their places.
  int p = 0;
  bool shift = d->current != 0;  // the first cell moves one pixel along
  bool currentDrawn = false;
  if (d->partialBefore) {
    int s = shift ? 1 : 0;
    drawCell(d, kPartialBefore, d->first - 1, p + s, d->beforeExtent - s);
    p += d->beforeExtent;
  }
  if (!d->squeezed) {
    for (int i = d->first; i <= d->last && i < n; ++i) {
      int e = d->extents[i];
      int s = (shift && !d->partialBefore && i == 0) ? 1 : 0;
      if (i == d->current) {
        // The page edge is drawn in two stretches around the current tab; tab 0 starts at the
        // strip's beginning and needs no first stretch.
        if (d->current != 0) pageEdge(d, 0, p);
        drawCell(d, kWhole, i, p + s, e - s);
        p += e;
        pageEdge(d, horizontal(d) ? p - 1 : p, stripLength - 1);
        currentDrawn = true;
      } else {
        drawCell(d, kWhole, i, p + s, e - s);
        p += e;
      }
    }
  } else {
    // The current tab does not fit whole, so it takes the room left and no partial tab is shown
    // beside it.
    if (d->current != 0) pageEdge(d, 0, p);
    drawCell(d, kSqueezed, d->current, p, d->remaining);
    p += d->remaining;
    pageEdge(d, p, stripLength - 1);
    currentDrawn = true;
  }
  if (!currentDrawn) pageEdge(d, 0, stripLength - 1);
  if (d->partialAfter) {
    drawCell(d, kPartialAfter, d->last + 1, p, d->afterExtent);
    p += d->afterExtent;
  }
  // In a horizontal control 300 wide, computeRange leaves 300 - 51 - 7 = 242 for cells; when an
  // end piece fills that up, the buttons take 249 to 299.
  if (d->buttons) drawButtons(d, p + kGap);
}

}  // namespace

void repaint(TabsData* d) {
  if (!d->canvas) return;
  // Has to come before the range and the drawing, which count the tabs and follow their page
  // pointers.
  syncPages(d);
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->bufferCanvas ? d->bufferCanvas : d->canvas);
  computeRange(d);
  vekBackOpacity(1);
  titleFont(d);
  drawPage(d);
  drawStrip(d);
  if (d->bufferCanvas) {
    vekActivate(d->canvas);
    vekPutImageRect(d->bufferImage, 0, 0, 0, 0, 0, 0);
  }
  vekActivate(previous);
}

}  // namespace zoptabs
