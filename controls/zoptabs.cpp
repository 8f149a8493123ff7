// The tabs control: class methods (sizes, position, map, attributes), the visible range of the
// strip, drawing of the page, the tab cells and the buttons into an off-screen image, and the
// mouse, key and list callbacks that change the current page.
#include "zoptabs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "vek.h"
#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zopdraw.h"
#include "zophandle.h"
#include "zoprecords.h"

namespace {

constexpr char kRecordName[] = "TABS_DATA";
enum { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
constexpr vekColor kUnset = 0xFFFFFFFFu;
constexpr vekColor kGrey = 0x808080;
constexpr vekColor kBlack = 0;
constexpr int kMargin = 10;     // around the pages box; text margin of horizontal tabs
constexpr int kVMargin = 2;     // text margin of vertical tabs
constexpr int kButtons = 51;    // three buttons of 17
constexpr int kButton = 17;
constexpr int kGap = 7;         // between the last cell and the buttons
constexpr int kPartial = 8;     // kept for a partly visible tab at a cut end
constexpr int kExtentLimit = 1 << 20;  // text extents from attributes: far beyond any window
enum { kNext = 1, kList = 2, kPrevious = 3 };

struct Tab {
  Zhandle* page;
  int text;  // the text extent measured at the last natural-size pass
};

struct TabsData {
  int type = kTop;
  vekCanvas* canvas = nullptr;
  vekCanvas* bufferCanvas = nullptr;
  vekImage* bufferImage = nullptr;
  Zhandle* pages = nullptr;
  Zhandle* element = nullptr;
  int current = 0;
  int first = 0, last = -1;
  int press = 0;
  std::vector<Tab> tabs;
  std::vector<int> extents;
  bool buttons = false, partialBefore = false, partialAfter = false, squeezed = false;
  int remaining = 0, beforeExtent = 0, afterExtent = 0;
  int T = 0;
  int charHeight = 0;
  long long total = 0;
  int W = 0, H = 0;
  vekColor background = kUnset, text = kBlack;
  vekColor light = 0xFFFFFF, mid = 0xC0C0C0, dark = 0x808080;
  std::optional<std::string> font, activeFont, inactiveFont;
  bool laying = false;  // the map callback is laying the dialog out
};

int nameCounter = 0;  // names of unnamed pages, process-wide

TabsData* recordOf(Zhandle* element) {
  return zopKnownRecord<TabsData>(zopAttribGetLocal(element, kRecordName));
}

// The record of an element that still exists: callbacks may destroy the control.
TabsData* liveRecord(Zhandle* element) {
  return zopHandleIsAlive(element) ? recordOf(element) : nullptr;
}

bool horizontal(const TabsData* d) { return d->type == kTop || d->type == kBottom; }
int length(const TabsData* d) { return horizontal(d) ? d->W : d->H; }
int count(const TabsData* d) { return static_cast<int>(d->tabs.size()); }

bool exactly(const char* value, const char* text) { return value && std::strcmp(value, text) == 0; }

// The pages box, while it is still the control's child.
Zhandle* pagesOf(const TabsData* d) {
  return zopHandleIsAlive(d->pages) && d->pages->parent == d->element ? d->pages : nullptr;
}

// The pages are the pages box's children: destroyed or moved pages leave the array, and the
// current page stays current while it is there. True when the array changed.
bool syncPages(TabsData* d) {
  std::vector<Zhandle*> now;
  if (Zhandle* box = pagesOf(d))
    for (Zhandle* c = ZopGetNextChild(box, nullptr); c; c = ZopGetNextChild(box, c)) now.push_back(c);
  bool same = now.size() == d->tabs.size();
  for (size_t i = 0; same && i < now.size(); ++i) same = now[i] == d->tabs[i].page;
  if (same) return false;
  Zhandle* shown = d->current >= 0 && d->current < count(d) ? d->tabs[d->current].page : nullptr;
  std::vector<Tab> tabs;
  for (Zhandle* page : now) {
    int text = 0;
    for (const Tab& t : d->tabs)
      if (t.page == page) text = t.text;
    tabs.push_back({page, text});
  }
  d->tabs = std::move(tabs);
  int n = count(d);
  int index = -1;
  for (int i = 0; i < n; ++i)
    if (d->tabs[i].page == shown) index = i;
  d->current = index >= 0 ? index : std::clamp(d->current, 0, std::max(n - 1, 0));
  d->first = std::clamp(d->first, 0, std::max(n - 1, 0));
  d->last = std::min(d->last, n - 1);
  // The shown page is gone: the pages box shows the page that is current now.
  Zhandle* box = pagesOf(d);
  const char* name = n && index < 0 ? ZopGetName(d->tabs[d->current].page) : nullptr;
  if (box && name) {
    std::string copy = name;
    ZopStoreAttribute(box, "VALUE", copy.c_str());
  }
  return true;
}

int indexOf(const TabsData* d, const Zhandle* page) {
  for (int i = 0; i < count(d); ++i)
    if (d->tabs[i].page == page) return i;
  return -1;
}

int readExtent(const char* text) {
  int n = 0;
  if (!text || !zopReadInt(text, &n)) return 0;
  return std::clamp(n, 0, kExtentLimit);
}

const char* titleOf(Zhandle* page) {
  const char* title = zopAttribGetInherited(page, "TABTITLE");
  return title ? title : "   ";
}

// Tab extents along the strip, from the text extents and the current tab.
void computeExtents(TabsData* d) {
  int n = count(d);
  d->extents.assign(n, 0);
  d->total = 0;
  for (int i = 0; i < n; ++i) {
    int b = 2;
    if (i == d->current - 1 || i == d->current + 1) b = 1;
    else if (i == d->current) b = (i == 0 || i == n - 1) ? 2 : 3;
    d->extents[i] = horizontal(d) ? d->tabs[i].text + 2 * kMargin + b : d->charHeight + 2 * kVMargin + b;
    d->total += d->extents[i];
  }
}

// ---- the visible range -------------------------------------------------------------------------

// One fill of the strip from `first` with the space A; returns the last tab reached.
int fill(TabsData* d, long long& A, long long A0) {
  const int n = count(d);
  const std::vector<int>& ext = d->extents;
  int i = d->first;
  // Every restart moves `first`; the bound only keeps a surprise from hanging a repaint.
  for (int guard = 0; guard < 4 * n + 8; ++guard) {
    while (d->first < d->current && ext[d->first] > A) ++d->first;
    i = d->first;
    bool ranPast = true;
    while (i < n) {
      if (ext[i] <= A) {
        A -= ext[i];
        d->squeezed = false;
        ++i;
        continue;
      }
      if (i > d->current) {
        --i;
        ranPast = false;
        break;
      }
      // Give tabs back from the front until tab i fits.
      while (i > d->first && ext[i] > A) {
        A += ext[d->first];
        if (d->first == 0) {
          A -= kPartial;
          d->partialBefore = true;
        }
        ++d->first;
      }
      if (ext[i] <= A) {
        A -= ext[i];
        d->squeezed = false;
        ++i;
        continue;
      }
      d->squeezed = true;
      ranPast = false;
      break;
    }
    if (ranPast) i = n - 1;
    if (i < d->current) continue;
    if (d->first > 0 && !d->squeezed && ext[d->first - 1] < A - kPartial) {
      --d->first;
      A = A0;
      continue;
    }
    break;
  }
  return i;
}

void computeRange(TabsData* d) {
  const int n = count(d);
  d->buttons = d->partialBefore = d->partialAfter = d->squeezed = false;
  d->remaining = d->beforeExtent = d->afterExtent = 0;
  if (n == 0) {
    d->extents.clear();
    d->total = 0;
    d->first = 0;
    d->last = -1;
    return;
  }
  d->current = std::clamp(d->current, 0, n - 1);
  d->first = std::clamp(d->first, 0, n - 1);
  computeExtents(d);
  if (d->current < d->first) d->first = d->current;
  const long long L = length(d);
  if (d->total <= L) {
    d->first = 0;
    d->last = n - 1;
    return;
  }
  d->buttons = true;
  long long A = L - (horizontal(d) ? kButtons : kButton) - kGap;
  const long long A0 = A;
  int i = fill(d, A, A0);
  if (d->first == 0) {
    d->partialBefore = false;
  } else {
    d->partialBefore = true;
    A = A0 - kPartial;
    i = fill(d, A, A0);
  }
  long long remaining = A + (d->partialBefore ? kPartial : 0);
  const std::vector<int>& ext = d->extents;
  if (d->squeezed && d->first == i) {
    d->last = d->first;
    d->partialBefore = d->partialAfter = false;
  } else {
    d->last = i;
    d->squeezed = false;
    if (d->last < n - 1) {
      d->partialAfter = true;
      if (A < kPartial) {
        if (d->first == d->last) {
          d->squeezed = true;
          d->partialBefore = d->partialAfter = false;
          remaining += ext[d->first];
        } else if (d->current == d->last) {
          remaining += ext[d->first];
          ++d->first;
          d->partialBefore = true;
        } else {
          remaining += ext[d->last];
          --d->last;
        }
      }
    } else {
      d->partialAfter = false;
    }
  }
  remaining = std::clamp<long long>(remaining, -kExtentLimit, kExtentLimit);
  d->remaining = static_cast<int>(remaining);
  if (d->partialBefore && d->partialAfter) {
    d->beforeExtent = static_cast<int>((remaining + 1) / 2);
    d->afterExtent = static_cast<int>(remaining / 2);
  } else if (d->partialBefore) {
    d->beforeExtent = d->remaining;
  } else if (d->partialAfter) {
    d->afterExtent = d->remaining;
  }
  if (d->first == 0) d->partialBefore = false;
}

// ---- drawing -----------------------------------------------------------------------------------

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
  if (std::abs(x2 - x1) + std::abs(y2 - y1) < 2) return;
  line(d->mid, x1 + dx + ix, y1 + dy + iy, x2 - dx + ix, y2 - dy + iy);
}

void box(vekColor c, int x1, int y1, int x2, int y2) {
  int xmin = std::min(x1, x2), xmax = std::max(x1, x2), ymin = std::min(y1, y2), ymax = std::max(y1, y2);
  vekForeground(c);
  vekBox(xmin, xmax, ymin, ymax);
  vekRect(xmin, xmax, ymin, ymax);
}

void selectFont(TabsData* d, const std::optional<std::string>& font) {
  if (font) {
    vekNativeFont(font->c_str());
  } else if (const char* own = ZopGetAttribute(d->element, "FONT")) {
    std::string copy = own;
    vekNativeFont(copy.c_str());
  } else {
    vekFont(3, 0, 8);
  }
}

void titleFont(TabsData* d) { selectFont(d, d->font); }

// The page's edge toward the strip, from along a to along b.
void pageEdge(const TabsData* d, int a, int b) {
  const int W = d->W, H = d->H, T = d->T;
  switch (d->type) {
    case kTop: edge(d, false, a, H - T - 2, b, H - T - 2, 0, 0); break;
    case kBottom: edge(d, true, a, T, b, T, 0, 1); break;
    case kLeft: edge(d, false, T, H - 1 - a, T, H - 1 - b, 0, 0); break;
    default: edge(d, true, W - T - 2, H - 1 - a, W - T - 2, H - 1 - b, -1, 0); break;
  }
}

void drawPage(TabsData* d) {
  const int W = d->W, H = d->H, T = d->T;
  vekBackground(zopDrawEncodeColor(zopDrawParentBgColor(d->element)));
  vekClear();
  switch (d->type) {
    case kTop:
      box(d->background, 0, 0, W - 1, H - T - 2);
      edge(d, false, 0, 0, 0, H - T - 2, 0, 0);
      edge(d, true, 0, 0, W - 1, 0, 0, 1);
      edge(d, true, W - 1, 0, W - 1, H - T - 2, -1, 0);
      break;
    case kBottom:
      box(d->background, 0, T, W - 1, H - 1);
      edge(d, false, 0, T, 0, H - 1, 0, 0);
      edge(d, false, 0, H - 1, W - 1, H - 1, 0, 0);
      edge(d, true, W - 1, T, W - 1, H - 1, -1, 0);
      break;
    case kLeft:
      box(d->background, T, 0, W - 1, H - 1);
      edge(d, false, T, H - 1, W - 1, H - 1, 0, 0);
      edge(d, true, W - 1, 0, W - 1, H - 1, -1, 0);
      edge(d, true, T, 0, W - 1, 0, 0, 1);
      break;
    default:
      box(d->background, 0, 0, W - T - 2, H - 1);
      edge(d, false, 0, H - 1, W - T - 2, H - 1, 0, 0);
      edge(d, false, 0, 0, 0, H - 1, 0, 0);
      edge(d, true, 0, 0, W - T - 2, 0, 0, 1);
      break;
  }
}

enum CellKind { kWhole, kPartialBefore, kPartialAfter, kSqueezed };

struct Point {
  int x, y;
};

// Strip coordinates of a cell: s along the strip, u across it from the inner line (0) out.
Point at(const TabsData* d, int s, int u) {
  switch (d->type) {
    case kTop: return {s, d->H - d->T - 1 + u};
    case kBottom: return {s, d->T - 1 - u};
    case kLeft: return {d->T - 1 - u, d->H - 1 - s};
    default: return {d->W - d->T - 1 + u, d->H - 1 - s};
  }
}

// The canvas vector one step toward smaller s, or toward smaller u.
Point backAlong(const TabsData* d) {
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
  Point corner = at(d, s, u), along = at(d, s + inward, u), across = at(d, s, u - 1);
  vekPixel(corner.x, corner.y, d->background);
  vekPixel(along.x, along.y, d->background);
  vekPixel(across.x, across.y, d->background);
  Point a = at(d, s + 2 * inward, u), b = at(d, s, u - 2);
  line(c, a.x, a.y, b.x, b.y);
}

void drawCell(TabsData* d, CellKind kind, int index, int p, int e) {
  if (e <= 0 || index < 0 || index >= count(d)) return;
  Zhandle* page = d->tabs[index].page;
  const bool current = index == d->current;
  const int notcur = current ? 0 : 1;
  const int h = d->T - notcur;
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
  const bool endCut = kind == kWhole || (kind == kPartialBefore && horizontal(d));
  if (startCut) cutCorner(d, s1, h - 1, 1, outerDark ? d->dark : d->light);
  if (endCut) cutCorner(d, s2, h - 1, -1, d->dark);

  // Title.
  const bool active = exactly(ZopGetAttribute(page, "ACTIVE"), "YES");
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
    horizontal(d) ? (cx1 += 2) : (cy2 -= 2);
  } else {
    horizontal(d) ? (cx2 -= 2) : (cy1 += 2);
  }
  vekClip(1);
  vekClipArea(cx1, cx2, cy1, cy2);
  int x = (xmin + xmax) / 2, y = (ymin + ymax) / 2, alignment = 8;
  if (kind == kPartialBefore) {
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
  int bx, by;
  switch (d->type) {
    case kTop: bx = p, by = d->H - d->T; break;
    case kBottom: bx = p, by = d->T - 18; break;
    case kLeft: bx = d->T - 52, by = d->H - p - 17; break;
    default: bx = d->W - d->T, by = d->H - p - 17; break;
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
  if (horizontal(d)) left(x0), right(x2);
  else if (d->type == kLeft) up(x0), down(x2);
  else down(x0), up(x2);
}

void drawStrip(TabsData* d) {
  const int n = count(d);
  const int L = length(d);
  if (n == 0) {
    pageEdge(d, 0, L - 1);
    return;
  }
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
        if (d->current != 0) pageEdge(d, 0, p);
        drawCell(d, kWhole, i, p + s, e - s);
        p += e;
        pageEdge(d, horizontal(d) ? p - 1 : p, L - 1);
        currentDrawn = true;
      } else {
        drawCell(d, kWhole, i, p + s, e - s);
        p += e;
      }
    }
  } else {
    if (d->current != 0) pageEdge(d, 0, p);
    drawCell(d, kSqueezed, d->current, p, d->remaining);
    p += d->remaining;
    pageEdge(d, p, L - 1);
    currentDrawn = true;
  }
  if (!currentDrawn) pageEdge(d, 0, L - 1);
  if (d->partialAfter) {
    drawCell(d, kPartialAfter, d->last + 1, p, d->afterExtent);
    p += d->afterExtent;
  }
  if (d->buttons) drawButtons(d, p + kGap);
}

void repaint(TabsData* d) {
  if (!d->canvas) return;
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

// Repaints and shows the current page in the pages box.
void zopTabsShow(TabsData* d) {
  repaint(d);
  Zhandle* box = pagesOf(d);
  if (!box || d->current < 0 || d->current >= count(d)) return;
  if (const char* name = ZopGetName(d->tabs[d->current].page)) {
    std::string copy = name;
    ZopStoreAttribute(box, "VALUE", copy.c_str());
  }
}

// -1 refuses the change to the new page; any other code lets it happen.
int zopTabsChange(Zhandle* element, Zhandle* page, Zhandle* old) {
  if (exactly(ZopGetAttribute(page, "ACTIVE"), "NO")) return ZOP_IGNORE;
  const char* name = zopAttribGetInherited(element, "TABCHANGE_CB");
  Zcallback f = name ? ZopGetFunction(name) : nullptr;
  if (!f) return ZOP_DEFAULT;
  typedef int (*TabChangeCb)(Zhandle*, Zhandle*, Zhandle*);
  return zopCallbackCast<TabChangeCb>(f)(element, page, old);
}

// Changes to tab `index` unless refused, then shows it. The callback may change or destroy the
// control.
void changeTo(Zhandle* element, int index) {
  TabsData* d = liveRecord(element);
  if (!d || index < 0 || index >= count(d) || index == d->current) return;
  Zhandle* page = d->tabs[index].page;
  int rc = zopTabsChange(element, page, d->tabs[d->current].page);
  if (!(d = liveRecord(element))) return;
  syncPages(d);
  if (rc == ZOP_IGNORE) return;
  int now = indexOf(d, page);
  if (now < 0) return;
  d->current = now;
  zopTabsShow(d);
}

void step(Zhandle* element, TabsData* d, int by) {
  int n = count(d);
  if (n == 0) return;
  changeTo(element, ((d->current + by) % n + n) % n);
}

// ---- the tab list ------------------------------------------------------------------------------

int onMenu(Zhandle* item, int) {
  TabsData* d = zopHandleIsAlive(item) ? recordOf(item) : nullptr;
  const char* id = zopHandleIsAlive(item) ? zopAttribGetLocal(item, "ZOPTABS_ID") : nullptr;
  int index = 0;
  if (!d || !id || !zopReadInt(id, &index)) return ZOP_DEFAULT;
  syncPages(d);
  if (index != d->current) changeTo(d->element, index);
  return ZOP_DEFAULT;
}

void showList(TabsData* d) {
  Zhandle* menu = ZopMenu(nullptr);
  if (!menu) return;
  ZopSetFunction("zoptabs_popup_menu", zopCallbackCast<Zcallback>(onMenu));
  for (int i = 0; i < count(d); ++i) {
    const char* title = ZopGetAttribute(d->tabs[i].page, "TABTITLE");
    if (!title) continue;
    Zhandle* item = ZopItem(title, "zoptabs_popup_menu");
    if (!item) continue;
    ZopSetfAttribute(item, "ZOPTABS_ID", "%4d", i);
    zopAttribSet(item, kRecordName, d);
    if (i == d->current) ZopSetAttribute(item, "VALUE", "ON");
    ZopAppend(menu, item);
  }
  ZopPopup(menu, ZOP_MOUSEPOS, ZOP_MOUSEPOS);
  if (zopHandleIsAlive(menu)) ZopDestroy(menu);
}

// ---- callbacks ---------------------------------------------------------------------------------

int onRepaint(Zhandle* element, double, double) {
  if (TabsData* d = recordOf(element)) repaint(d);
  return ZOP_DEFAULT;
}

void mapCanvas(Zhandle* element) {
  TabsData* d = recordOf(element);
  if (!d || d->canvas || d->laying) return;
  if (ZopGetAttribute(element, "WID")) {
    d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
    d->press = 0;
  }
  Zhandle* dialog = ZopGetDialog(element);
  if (!dialog) return;
  d->laying = true;
  zopLayoutCompute(dialog);
  zopwinApplyLayout(dialog);
  if ((d = liveRecord(element))) d->laying = false;
}

int onMap(Zhandle* element) {
  mapCanvas(element);
  return ZOP_DEFAULT;
}

int onResize(Zhandle* element, int, int) {
  mapCanvas(element);
  return ZOP_DEFAULT;
}

int onFocus(Zhandle*) { return ZOP_DEFAULT; }
int onKillFocus(Zhandle*, int) { return ZOP_DEFAULT; }

int onKey(Zhandle* element, int key) {
  TabsData* d = recordOf(element);
  if (!d) return ZOP_CONTINUE;
  int next = horizontal(d) ? 333 : 336, previous = horizontal(d) ? 331 : 328;
  if (key != next && key != previous) return ZOP_CONTINUE;
  syncPages(d);
  if (count(d) == 0) return ZOP_CONTINUE;
  step(element, d, key == next ? 1 : -1);
  return ZOP_IGNORE;
}

// The button hit at strip point (along, across), or 0.
int buttonAt(const TabsData* d, int along, int across) {
  if (!d->buttons) return 0;
  const int L = length(d);
  int v;
  if (horizontal(d)) {
    if (across > kButton) return 0;
    v = along - (L - kButtons);
  } else {
    if (L - 1 - along > kButton) return 0;
    v = 49 - across;
  }
  if (v <= 0) return 0;
  return v > 34 ? kNext : v > 17 ? kList : kPrevious;
}

// The tab at strip point (along, across) as the strip is drawn, or -1.
int tabAt(const TabsData* d, int along, int across) {
  if (across > d->T - 2) return -1;
  const int n = count(d);
  long long p = d->current != 0 ? 1 : 0;
  auto hit = [&](long long e) { return p <= along && along <= p + e - 1; };
  if (d->partialBefore) {
    if (hit(d->beforeExtent)) return d->first - 1;
    p += d->beforeExtent;
  }
  for (int i = d->first; i <= d->last && i < n && i < static_cast<int>(d->extents.size()); ++i) {
    if (hit(d->extents[i])) return i;
    p += d->extents[i];
  }
  if (d->partialAfter && hit(d->afterExtent)) return d->last + 1;
  return -1;
}

int onButton(Zhandle* element, int button, int pressed, int x, int y, const char*) {
  TabsData* d = recordOf(element);
  if (!d) return ZOP_DEFAULT;
  if (button == ZOP_BUTTON1 && !pressed && d->press >= kNext && d->press <= kPrevious) d->press += 3;
  if (button != ZOP_BUTTON1) return ZOP_DEFAULT;
  // The strip as last drawn, unless the pages changed since (or it was never drawn).
  if (syncPages(d) || d->extents.size() != d->tabs.size()) computeRange(d);
  if (count(d) == 0) return ZOP_DEFAULT;
  const int W = d->W, H = d->H, T = d->T, L = length(d);
  int along, across;
  switch (d->type) {
    case kTop: along = x, across = T - 1 - y; break;
    case kBottom: along = x, across = y - (H - T); break;
    case kLeft: along = y, across = T - 1 - x; break;
    default: along = y, across = x - (W - T); break;
  }
  if (along < 0 || along > L - 1 || across < 0 || across > T - 1) {
    if (!pressed) d->press = 0;
    return ZOP_DEFAULT;
  }
  if (int b = buttonAt(d, along, across)) {
    if (pressed) {
      d->press = b;
    } else if (d->press == b + 3) {
      if (b == kNext) step(element, d, 1);
      else if (b == kPrevious) step(element, d, -1);
      else showList(d);
    }
    return ZOP_DEFAULT;
  }
  if (!pressed && d->press) {
    d->press = 0;
    zopTabsShow(d);
    return ZOP_DEFAULT;
  }
  int tab = tabAt(d, along, across);
  if (tab >= 0 && tab != d->current) changeTo(element, tab);
  return ZOP_DEFAULT;
}

// ---- class methods -----------------------------------------------------------------------------

void killBuffer(TabsData* d) {
  if (!d->bufferCanvas && !d->bufferImage) return;
  vekCanvas* previous = vekActiveCanvas();
  if (previous == d->bufferCanvas) previous = nullptr;
  if (d->canvas) vekActivate(d->canvas);
  if (d->bufferCanvas) vekKillCanvas(d->bufferCanvas);
  if (d->bufferImage) vekKillImage(d->bufferImage);
  d->bufferCanvas = nullptr;
  d->bufferImage = nullptr;
  vekActivate(previous);
}

void makeBuffer(TabsData* d) {
  killBuffer(d);
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->canvas);
  d->bufferImage = vekCreateImage(d->W, d->H);
  if (d->bufferImage) d->bufferCanvas = vekCreateCanvas(vekContextServerImage(), d->bufferImage);
  if (d->bufferImage && !d->bufferCanvas) {
    vekKillImage(d->bufferImage);
    d->bufferImage = nullptr;
  }
  if (d->bufferCanvas) {
    vekActivate(d->bufferCanvas);
    vekBackOpacity(1);
    titleFont(d);
  }
  vekActivate(previous);
}

int naturalSize(Zhandle* element) {
  TabsData* d = recordOf(element);
  if (!d) return zopClassDefaultSetNaturalSize(element);
  syncPages(d);
  Zhandle* box = pagesOf(d);
  int w = 0, h = 0;
  if (box) {
    zopMethodSetNaturalSize(box);
    w = zopGetNaturalWidth(box);
    h = zopGetNaturalHeight(box);
  }
  const int n = count(d);
  int charHeight = 0;
  zopwinGetCharSize(n ? d->tabs[0].page : element, nullptr, &charHeight);
  d->charHeight = std::clamp(charHeight, 0, kExtentLimit);
  const int controlSize = readExtent(ZopGetAttribute(element, "TABSIZE"));
  int widest = 0;
  for (Tab& t : d->tabs) {
    if (!zopAttribGetInherited(t.page, "TABTITLE")) zopAttribStore(t.page, "TABTITLE", "   ");
    int text = 0;
    zopwinGetTextWidth(t.page, titleOf(t.page), &text);
    text = std::clamp(text, 0, kExtentLimit);
    int own = readExtent(zopAttribGetInherited(t.page, "TABSIZE"));
    if (own > text) text = own;
    else if (controlSize > text) text = controlSize;
    t.text = text;
    widest = std::max(widest, text);
  }
  computeExtents(d);
  if (horizontal(d)) d->T = d->charHeight + 2 * 1 + 2 * kVMargin + 1;
  else d->T = std::max(widest + 2 * 1 + 2 * kMargin, kButtons) + 1;
  long long nw = horizontal(d) ? w + 20LL : w + d->T + 20LL;
  long long nh = horizontal(d) ? h + d->T + 20LL : h + 20LL;
  zopSetNaturalWidth(element, static_cast<int>(std::min<long long>(nw, 1 << 24)));
  zopSetNaturalHeight(element, static_cast<int>(std::min<long long>(nh, 1 << 24)));
  return 3;
}

void currentSize(Zhandle* element, int w, int h) {
  TabsData* d = recordOf(element);
  if (!d) return zopClassDefaultSetCurrentSize(element, w, h);
  d->W = w;
  d->H = h;
  zopSetCurrentWidth(element, w);
  zopSetCurrentHeight(element, h);
  if (Zhandle* box = pagesOf(d)) {
    if (horizontal(d)) zopMethodSetCurrentSize(box, w - 20, h - d->T - 20);
    else zopMethodSetCurrentSize(box, w - d->T - 20, h - 20);
  }
  if (d->canvas) makeBuffer(d);
}

void position(Zhandle* element, int x, int y) {
  TabsData* d = recordOf(element);
  if (!d) return zopClassDefaultSetPosition(element, x, y);
  zopSetPositionX(element, x);
  zopSetPositionY(element, y);
  Zhandle* box = pagesOf(d);
  if (!box) return;
  int px = 10, py = 10;
  if (d->type == kTop) py = d->T + 10;
  else if (d->type == kLeft) px = d->T + 10;
  zopMethodSetPosition(box, px, py);
  zopwinApplyLayout(box);
}

Zhandle* create(Zclass*, void** arguments) {
  Zhandle* element = ZopCanvas("");
  Zhandle* box = ZopZbox(nullptr);
  if (!element || !box) {
    if (element) ZopDestroy(element);
    if (box) ZopDestroy(box);
    return nullptr;
  }
  auto* d = new TabsData;
  d->element = element;
  d->pages = box;
  ZopAppend(element, box);
  for (void** a = arguments; a && *a; ++a) {
    Zhandle* child = static_cast<Zhandle*>(*a);
    if (!zopHandleIsAlive(child)) continue;
    if (!ZopGetName(child)) {
      char name[40];
      std::snprintf(name, sizeof name, "##$$@TABSNAME%d", nameCounter++);
      ZopSetHandle(name, child);
    }
    ZopAppend(box, child);
  }
  syncPages(d);
  struct Callback {
    const char* attribute;
    const char* name;
    Zcallback function;
  } callbacks[] = {
      {"ACTION", "zoptabs_repaint_cb", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onRepaint))},
      {"MAP_CB", "zoptabs_map_cb", onMap},
      {"RESIZE_CB", "zoptabs_resize_cb", zopCallbackCast<Zcallback>(static_cast<ZopResizeCb>(onResize))},
      {"BUTTON_CB", "zoptabs_button_cb", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onButton))},
      {"GETFOCUS_CB", "zoptabs_getfocus_cb", onFocus},
      {"KILLFOCUS_CB", "zoptabs_killfocus_cb", zopCallbackCast<Zcallback>(onKillFocus)},
      {"K_ANY", "zoptabs_k_any_cb", zopCallbackCast<Zcallback>(onKey)},
  };
  for (const Callback& c : callbacks) zopAttribSet(element, c.attribute, c.name);
  for (const Callback& c : callbacks) ZopSetFunction(c.name, c.function);
  zopLiveRecords<TabsData>().insert(d);
  zopAttribSet(element, kRecordName, d);
  return element;
}

void destroy(Zhandle* element) {
  TabsData* d = zopOwnRecord<TabsData>(element);
  if (!d) return;
  killBuffer(d);
  if (d->canvas) vekKillCanvas(d->canvas);
  d->canvas = nullptr;
  if (recordOf(element) == d) zopAttribSet(element, kRecordName, nullptr);
  zopLiveRecords<TabsData>().erase(d);
  delete d;
}

void map(Zhandle* element, Zhandle* parent) {
  TabsData* d = recordOf(element);
  if (!d) return zopClassDefaultMap(element, parent);
  if (d->background == kUnset) {
    d->background = zopDrawEncodeColor(zopDrawBgColor(element));
    zopDrawShadowColors(d->background, &d->light, &d->mid, &d->dark);
  }
  const char* own = zopAttribGetInherited(element, "BGCOLOR");
  std::optional<std::string> remembered;
  if (own) remembered = own;
  if (!own) zopAttribStore(element, "BGCOLOR", zopDrawParentBgColor(element));
  zopAttribSet(element, "BORDER", "NO");
  zopClassDefaultMap(element, parent);
  if (!(d = liveRecord(element))) return;
  zopAttribStore(element, "BGCOLOR", remembered ? remembered->c_str() : nullptr);
  zopAttribSet(element, "BORDER", nullptr);
  if (Zhandle* box = pagesOf(d)) zopMethodMap(box, element);
}

std::optional<std::string> fontText(const char* value, bool predefined, bool* known) {
  *known = true;
  if (!predefined) return value ? std::optional<std::string>(value) : std::nullopt;
  const char* mapped = value ? ZopMapFont(value) : nullptr;
  if (!mapped) *known = false;
  return mapped ? std::optional<std::string>(mapped) : std::nullopt;
}

void setAttr(Zhandle* element, const char* name, const char* value) {
  TabsData* d = recordOf(element);
  if (!d || !name) return zopClassDefaultSetAttr(element, name, value);
  struct FontName {
    const char* name;
    std::optional<std::string> TabsData::*field;
    bool predefined;
  };
  static const FontName fonts[] = {
      {"FONT", &TabsData::font, true},          {"FONT_ACTIVE", &TabsData::activeFont, true},
      {"FONT_INACTIVE", &TabsData::inactiveFont, true}, {"WIN_FONT", &TabsData::font, false},
      {"WIN_FONT_ACTIVE", &TabsData::activeFont, false},
      {"WIN_FONT_INACTIVE", &TabsData::inactiveFont, false}};
  for (const FontName& f : fonts) {
    if (std::strcmp(name, f.name) != 0) continue;
    bool known;
    std::optional<std::string> text = fontText(value, f.predefined, &known);
    if (known) d->*f.field = text;
    return;
  }
  if (std::strcmp(name, "TABTYPE") == 0) {
    d->type = exactly(value, "BOTTOM") ? kBottom : exactly(value, "LEFT") ? kLeft
            : exactly(value, "RIGHT")  ? kRight  : kTop;
    // The strip moves to another side: the dialog is laid out again and its windows follow.
    if (ZopGetAttribute(element, "WID")) {
      if (Zhandle* dialog = ZopGetDialog(element)) {
        zopLayoutCompute(dialog);
        zopwinApplyLayout(dialog);
      }
      if ((d = liveRecord(element))) repaint(d);
    }
  } else if (std::strcmp(name, "VALUE") == 0) {
    if (!value) return zopClassDefaultSetAttr(element, name, value);
    syncPages(d);
    int index = indexOf(d, ZopGetHandle(value));
    if (index < 0) return;
    d->current = index;
    zopTabsShow(d);
  } else if (std::strcmp(name, "ALIGNMENT") == 0) {
    if (Zhandle* box = pagesOf(d)) ZopStoreAttribute(box, "ALIGNMENT", value);
    zopClassDefaultSetAttr(element, name, value);
  } else if (std::strcmp(name, "ACTION") == 0) {
    if (value) zopAttribSet(element, "ACTION", "zoptabs_repaint_cb");
  } else if (std::strcmp(name, "BGCOLOR") == 0) {
    d->background = zopDrawEncodeColor(value);
    zopDrawShadowColors(d->background, &d->light, &d->mid, &d->dark);
  } else if (std::strcmp(name, "FGCOLOR") == 0) {
    d->text = zopDrawEncodeColor(value);
  } else if (std::strcmp(name, "REPAINT") == 0) {
    if (exactly(value, "YES")) zopTabsShow(d);
  } else {
    zopClassDefaultSetAttr(element, name, value);
  }
}

char* getAttr(Zhandle* element, const char* name) {
  TabsData* d = recordOf(element);
  if (d && name && std::strcmp(name, "VALUE") == 0) {
    syncPages(d);
    Zhandle* box = pagesOf(d);
    return box ? ZopGetAttribute(box, "VALUE") : nullptr;
  }
  return zopClassDefaultGetAttr(element, name);
}

}  // namespace

void zopTabsOpen() {
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("tabs", "C");
  zopClassSetMethods(cls, {.setNaturalSize = naturalSize,
                           .setCurrentSize = currentSize,
                           .setPosition = position,
                           .create = create,
                           .destroy = destroy,
                           .map = map,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
}

Zhandle* ZopTabsv(Zhandle** children) {
  return ZopCreateWithChildArray("tabs", reinterpret_cast<void**>(children));
}

Zhandle* ZopTabs(Zhandle* first, ...) {
  std::vector<Zhandle*> children;
  va_list args;
  va_start(args, first);
  for (Zhandle* c = first; c; c = va_arg(args, Zhandle*)) children.push_back(c);
  va_end(args);
  children.push_back(nullptr);
  return ZopTabsv(children.data());
}
