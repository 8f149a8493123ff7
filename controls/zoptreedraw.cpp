// The tree's drawing, scrolling and navigation: rows with dotted lines, expand boxes, images and
// names into the double buffer; the canvas scroll attributes kept in step with the content; and
// the "VALUE" keywords that move the current node and dispatch the marking operations.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "zopattrib.h"
#include "zoptreeint.h"

namespace {

using zoptreetext::is;

// A scroll attribute of the canvas as a finite number; 0 when missing or not finite.
double readScroll(const TreeData* d, const char* name) {
  const char* text = ZopGetAttribute(d->canvas, name);
  double v = text ? std::strtod(text, nullptr) : 0;
  return std::isfinite(v) ? v : 0;
}
// A visible fraction: one that is not above 0 counts as everything visible.
double readFraction(const TreeData* d, const char* name) {
  double v = readScroll(d, name);
  return v > 0 ? v : 1;
}

// Truncates a row coordinate into a range no drawing reaches but 64-bit sums cannot leave.
long long toCoord(double v) {
  constexpr double kLimit = 1e15;
  if (std::isnan(v)) return 0;  // an endless quotient times a zero extent
  return static_cast<long long>(std::clamp(v, -kLimit, kLimit));
}

void setPosY(TreeData* d, double v) { ZopSetfAttribute(d->canvas, "POSY", "%f", v); }

double pageRows(const TreeData* d) { return d->ymax / static_cast<double>(kTreeRow); }

// ---- primitives clipped to the canvas -----------------------------------------------------

const vekColor kGrey = vekEncodeColor(128, 128, 128);
const vekColor kWhite = vekEncodeColor(255, 255, 255);

// Draws the calls of a frame; every call is clipped to the canvas as the rows expect. The dotted
// lines skip their pixels outside the area drawn (xmin..xmax, ymin..ymax).
struct Painter {
  const TreeData* d;
  long long xmin = 0, xmax = d->xmax, ymin = 0, ymax = d->ymax;
  bool inside(long long x, long long y) const {
    return x >= xmin && y >= ymin && x <= xmax && y <= ymax;
  }
  void pixel(long long x, long long y, vekColor c) const {
    if (inside(x, y)) vekPixel(static_cast<int>(x), static_cast<int>(y), c);
  }
  // Grey at t + c and white at t + 1 - c for t = a, a + 2, ... below b; with phase 1 a last white
  // pixel at b when the steps end there. Only the steps that can reach the canvas are taken.
  template <typename Plot>
  void run(long long a, long long b, int c, long long size, Plot plot) const {
    long long t = a;
    if (t < -2) t += ((-2 - t) / 2) * 2;
    long long stop = std::min(b, size + 2);
    for (; t < stop; t += 2) {
      plot(t + c, kGrey);
      plot(t + 1 - c, kWhite);
    }
    if (t < b) t += ((b - t + 1) / 2) * 2;
    if (c == 1 && t == b) plot(b, kWhite);
  }
  void hline(long long x1, long long x2, long long y, int c) const {
    if (y < ymin || y > ymax) return;
    run(x1, x2, c, d->xmax, [&](long long t, vekColor k) { pixel(t, y, k); });
  }
  void vline(long long x, long long y1, long long y2, int c) const {
    if (x < xmin || x > xmax) return;
    run(y1, y2, c, d->ymax, [&](long long t, vekColor k) { pixel(x, t, k); });
  }
  void draw(const TreeOp& op, long long top) const {
    switch (op.kind) {
      case TreeOp::HLINE: hline(op.x1, op.x2, op.y1 + top, op.c); break;
      case TreeOp::VLINE: vline(op.x1, op.y1 + top, op.y2 + top, op.c); break;
      case TreeOp::BOX:
        vekForeground(op.color);
        vekBox(static_cast<int>(op.x1), static_cast<int>(op.x2), static_cast<int>(op.y1 + top),
               static_cast<int>(op.y2 + top));
        break;
      case TreeOp::IMAGE:
        vekPutImageRectMap(op.c, op.c, op.index, op.colors, static_cast<int>(op.x1),
                           static_cast<int>(op.y1 + top), op.c, op.c, 0, op.c - 1, 0, op.c - 1);
        break;
      case TreeOp::TEXT:
        vekForeground(op.color);
        vekText(static_cast<int>(op.x1), static_cast<int>(op.y1 + top), op.text.c_str());
        break;
    }
  }
};

// A rectangle of canvas pixels, inclusive; empty while x1 > x2.
struct Area {
  long long x1 = 1, x2 = 0, y1 = 1, y2 = 0;
  bool empty() const { return x1 > x2 || y1 > y2; }
  void add(const Area& a) {
    if (a.empty()) return;
    if (empty()) {
      *this = a;
      return;
    }
    x1 = std::min(x1, a.x1);
    x2 = std::max(x2, a.x2);
    y1 = std::min(y1, a.y1);
    y2 = std::max(y2, a.y2);
  }
  bool meets(const Area& a) const {
    return !empty() && !a.empty() && a.x1 <= x2 && x1 <= a.x2 && a.y1 <= y2 && y1 <= a.y2;
  }
  Area within(long long xmax, long long ymax) const {
    Area a{std::max(x1, 0LL), std::min(x2, xmax), std::max(y1, 0LL), std::min(y2, ymax)};
    return a;
  }
};

// The changed pixels as a few areas apart from each other: areas that meet or touch are one.
struct Dirty {
  std::vector<Area> parts;
  void add(Area a) {
    if (a.empty()) return;
    for (size_t i = 0; i < parts.size();) {
      Area grown{parts[i].x1 - 1, parts[i].x2 + 1, parts[i].y1 - 1, parts[i].y2 + 1};
      if (!grown.meets(a)) {
        ++i;
        continue;
      }
      a.add(parts[i]);
      parts.erase(parts.begin() + static_cast<long>(i));
      i = 0;
    }
    parts.push_back(a);
  }
  long long size() const {
    long long n = 0;
    for (const Area& a : parts) n += (a.x2 - a.x1 + 1) * (a.y2 - a.y1 + 1);
    return n;
  }
};

// Every pixel a call can set, with the view's top at top.
Area reach(const TreeOp& op, long long top) {
  constexpr long long kFar = 1LL << 40;
  switch (op.kind) {
    case TreeOp::HLINE: return {op.x1 - 1, op.x2 + 1, op.y1 + top, op.y1 + top};
    case TreeOp::VLINE: return {op.x1, op.x1, op.y1 + top - 1, op.y2 + top + 1};
    case TreeOp::BOX: return {op.x1, op.x2, op.y1 + top, op.y2 + top};
    case TreeOp::IMAGE: return {op.x1 - 1, op.x1 + op.c, op.y1 + top - 1, op.y1 + top + op.c};
    case TreeOp::TEXT:
      // Glyphs keep within two text heights of where they are placed, at any alignment.
      return {-kFar, kFar, op.y1 + top - 2 * op.c - 2, op.y1 + top + 2 * op.c + 2};
  }
  return {};
}

size_t mix(size_t h, unsigned long long v) {
  return (h ^ static_cast<size_t>(v)) * 0x100000001b3ULL + (h >> 29);
}

// Records the calls of a repaint into d->next.
struct Recorder {
  TreeData* d;
  long long top;
  vekColor fg = 0;
  bool inside(long long x, long long y) const {
    return x >= 0 && y >= 0 && x <= d->xmax && y <= d->ymax;
  }
  void add(TreeOp op) {
    size_t h = mix(0xcbf29ce484222325ULL, op.kind);
    for (long long v : {static_cast<long long>(op.c), op.x1, op.x2, op.y1, op.y2})
      h = mix(h, static_cast<unsigned long long>(v));
    h = mix(h, op.color);
    if (op.kind == TreeOp::TEXT) h = mix(h, std::hash<std::string>{}(op.text));
    if (op.kind == TreeOp::IMAGE) {
      const vekColor* px = d->next.pixels.data() + op.pixels;
      for (int i = 0; i < op.c * op.c; ++i) h = mix(h, px[i]);
    }
    op.hash = h;
    d->next.ops.push_back(std::move(op));
  }
  void foreground(vekColor c) {
    fg = c;
    d->next.hasForeground = true;
    d->next.foreground = c;
  }
  void hline(long long x1, long long x2, long long y, int c = 0) {
    if (y < 0 || y > d->ymax) return;
    TreeOp op;
    op.kind = TreeOp::HLINE;
    op.x1 = x1, op.x2 = x2, op.y1 = y - top, op.c = c;
    add(std::move(op));
  }
  void vline(long long x, long long y1, long long y2, int c = 0) {
    if (x < 0 || x > d->xmax) return;
    TreeOp op;
    op.kind = TreeOp::VLINE;
    op.x1 = x, op.y1 = y1 - top, op.y2 = y2 - top, op.c = c;
    add(std::move(op));
  }
  void focus(long long x1, long long x2, long long y1, long long y2) {
    int f = x1 != x2 && y1 != y2 ? 1 : 0;
    hline(x1, x2, y1, 0);
    vline(x2, y1, y2, f);
    hline(x1, x2, y2, f);
    vline(x1, y1, y2, 0);
  }
  int clampX(long long x) const { return static_cast<int>(std::clamp<long long>(x, -2, d->xmax + 2)); }
  int clampY(long long y) const { return static_cast<int>(std::clamp<long long>(y, -2, d->ymax + 2)); }
  void box(long long x1, long long x2, long long y1, long long y2) {
    if (x2 < 0 || x1 > d->xmax || y2 < 0 || y1 > d->ymax) return;
    TreeOp op;
    op.kind = TreeOp::BOX;
    op.x1 = clampX(x1), op.x2 = clampX(x2), op.y1 = clampY(y1) - top, op.y2 = clampY(y2) - top;
    op.color = fg;
    add(std::move(op));
  }
  void image(long long x, long long y, int w, const unsigned char* index, const vekColor* colors) {
    if (x + w < 0 || x > d->xmax) return;
    TreeOp op;
    op.kind = TreeOp::IMAGE;
    op.x1 = static_cast<int>(x), op.y1 = static_cast<int>(y) - top, op.c = w;
    op.index = index;
    op.colors = colors;
    std::vector<vekColor>& pool = d->next.pixels;
    op.pixels = pool.size();
    for (int i = 0; i < w * w; ++i) pool.push_back(colors[index[i]]);
    add(std::move(op));
  }
  void text(long long x, long long y, int height, const std::string& name) {
    TreeOp op;
    op.kind = TreeOp::TEXT;
    op.x1 = static_cast<int>(x), op.y1 = static_cast<int>(y) - top, op.c = height;
    op.color = fg;
    op.text = name;
    add(std::move(op));
  }
};

// The 9x9 expand boxes: a frame of two greys, a white inside, and the sign in black.
enum { BOX_EMPTY, BOX_MINUS, BOX_PLUS };
struct ExpandBoxes {
  unsigned char pixels[3][81];
  ExpandBoxes() {
    for (int kind = 0; kind < 3; ++kind)
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
          unsigned char v = 2;
          if (x == 0 || y == 0 || x == 8 || y == 8) v = static_cast<unsigned char>((x + y) % 2);
          else if (kind != BOX_EMPTY && y == 4 && x >= 2 && x <= 6) v = 3;
          else if (kind == BOX_PLUS && x == 4 && y >= 2 && y <= 6) v = 3;
          pixels[kind][y * 9 + x] = v;
        }
  }
};
const ExpandBoxes kBoxes;
const vekColor kBoxColors[4] = {vekEncodeColor(136, 136, 136), vekEncodeColor(119, 119, 119),
                                vekEncodeColor(255, 255, 255), vekEncodeColor(0, 0, 0)};

// The ancestor lines of the rows of one drawing. For each depth asked about, the first node (from
// the row that asked on) that decides it is kept: rows below that row and above that node need
// not look again.
struct LineScan {
  std::vector<char> found, decided;
  std::vector<std::pair<long long, size_t>> deciders;  // depth, deciding node (the count: none)
  void keep(long long depth, size_t at) {
    for (auto& [t, j] : deciders)
      if (t == depth) {
        j = at;
        return;
      }
    deciders.emplace_back(depth, at);
  }
};

// For the levels i in [from, to] of a row, whether a node of depth depth - i follows (from the
// row's node on) before a branch of depth depth - i - 1; rows are asked about in list order.
void levelLines(const TreeData* d, size_t node, long long from, long long to, LineScan& s) {
  std::vector<char>& found = s.found;
  found.assign(static_cast<size_t>(std::max<long long>(0, to - from + 1)), 0);
  if (found.empty()) return;
  std::vector<char>& decided = s.decided;
  decided.assign(found.size(), 0);
  size_t open = found.size(), count = d->nodes.size();
  long long depth = d->nodes[node]->depth;
  for (const auto& [t, at] : s.deciders) {
    long long i = depth - t;
    if (i < from || i > to || at < node || decided[i - from]) continue;
    decided[i - from] = 1;
    found[i - from] = at < count && d->nodes[at]->depth == t ? 1 : 0;
    --open;
  }
  for (size_t j = node; j < count && open > 0; ++j) {
    const TreeNode& n = *d->nodes[j];
    long long i = depth - n.depth;  // the level this node closes with a line
    if (i >= from && i <= to && !decided[i - from]) {
      decided[i - from] = 1;
      found[i - from] = 1;
      --open;
      s.keep(n.depth, j);
    }
    long long k = depth - n.depth - 1;  // the level a branch of this depth ends without a line
    if (n.kind == TREE_BRANCH && k >= from && k <= to && !decided[k - from]) {
      decided[k - from] = 1;
      --open;
      s.keep(depth - k, j);
    }
  }
  for (long long i = from; open > 0 && i <= to; ++i)
    if (!decided[i - from]) s.keep(depth - i, count);
}

// The levels whose line x = x - 20 i - 13 can fall on the canvas, within [first, last].
void levelRange(const TreeData* d, long long x, long long first, long long last, long long* from,
                long long* to) {
  long long hi = (x - 13 + 1) / kTreeIndent + 1;
  long long lo = (x - 13 - (d->xmax + 1)) / kTreeIndent - 1;
  *from = std::max(first, lo);
  *to = std::min(last, hi);
}

void drawName(const TreeData* d, Recorder& pt, const TreeNode& n, bool current, long long x,
              long long y, long long* w) {
  int tw = 0, th = 0;
  vekTextSize(n.name.c_str(), &tw, &th);
  int dy = 2 + (th < 16 ? (16 - th) / 2 : 0) + (th > 12 ? (th - 12) / 2 : 0);
  int dx = th < 10 ? 2 : 0;
  pt.foreground(n.color);
  if (n.marked) {
    pt.box(x + 16, x + tw + 26, y - 1, y + 16);
    pt.foreground(kWhite);
  }
  if (x + 21 - dx <= d->xmax && x + tw + 26 >= 0) pt.text(x + 21 - dx, y + dy, th, n.name);
  *w = std::max(*w, static_cast<long long>(n.depth) * kTreeIndent + tw + 15);
  if (current) pt.focus(x + 16, x + tw + 26, y - 1, y + 16);
}

void drawBranch(const TreeData* d, Recorder& pt, size_t i, long long x, long long y,
                LineScan& lines) {
  const TreeNode& n = *d->nodes[i];
  if (n.visible && i != 0) {
    bool children = i + 1 < d->nodes.size() && d->nodes[i + 1]->depth > n.depth;
    int kind = !children ? BOX_EMPTY : n.collapsed ? BOX_PLUS : BOX_MINUS;
    pt.image(x - 17, y + 3, 9, kBoxes.pixels[kind], kBoxColors);
    pt.vline(x - 13, y + 11, y + 16);
    for (size_t j = i + 1; j < d->nodes.size(); ++j) {
      if (!d->nodes[j]->visible) continue;
      if (d->nodes[j]->depth == n.depth) pt.vline(x - 13, y - 1, y + 1);
      break;
    }
    pt.hline(x - 8, x, y + 6);
    long long from, to;
    levelRange(d, x, 1, static_cast<long long>(n.depth) - 1, &from, &to);
    levelLines(d, i, from, to, lines);
    for (long long k = from; k <= to; ++k)
      if (lines.found[k - from]) pt.vline(x - kTreeIndent * k - 13, y - 1, y + 19);
  }
  if (n.visible) {
    const TreeImage& img = zopTreeNodeImage(d, n);
    pt.image(x, y, 16, img.index, n.marked ? img.marked : img.normal);
  }
}

void drawLeaf(const TreeData* d, Recorder& pt, size_t i, long long x, long long y, int p,
              LineScan& lines) {
  const TreeNode& n = *d->nodes[i];
  long long from, to;
  levelRange(d, x, 0, static_cast<long long>(n.depth) - 1, &from, &to);
  levelLines(d, i, from, to, lines);
  for (long long k = from; k <= to; ++k) {
    if (!lines.found[k - from]) continue;
    long long lx = x - kTreeIndent * k - 13;
    pt.vline(lx, k == 0 ? y + 7 : y - 1, y + 24 - 8 * p);
    if (k > 0) pt.vline(lx, y + 25 - 8 * p, y + 27 - 8 * p);
  }
  if (i + 1 < d->nodes.size() && d->nodes[i + 1]->kind == TREE_BRANCH &&
      d->nodes[i + 1]->depth >= n.depth)
    pt.vline(x - 13, y - 1, y + 7);
  pt.hline(x - 13, x - 2, y + 7);
  const TreeImage& img = zopTreeNodeImage(d, n);
  pt.image(x, y, 16, img.index, n.marked ? img.marked : img.normal);
}

void updateScrollbars(TreeData* d, long long w, size_t shown) {
  float dy = std::min(1.0f, static_cast<float>(pageRows(d) / (shown + 0.3)));
  float dx = w > 0 ? std::min(1.0f, static_cast<float>(d->xmax - 20) / static_cast<float>(w)) : 1.0f;
  ZopSetfAttribute(d->canvas, "DY", "%f", std::max(0.0f, dy));
  ZopSetfAttribute(d->canvas, "DX", "%f", std::max(0.0f, dx));
}

void clampScroll(TreeData* d) {
  for (auto [pos, fraction] : {std::pair{"POSY", "DY"}, std::pair{"POSX", "DX"}}) {
    const char* text = ZopGetAttribute(d->canvas, pos);
    if (readScroll(d, pos) < 0 || zopIntOf(ZopGetAttribute(d->canvas, fraction)) == 1) {
      ZopSetAttribute(d->canvas, pos, "0");
    } else if (text) {
      std::string again = text;
      ZopStoreAttribute(d->canvas, pos, again.c_str());
    }
  }
}

// ---- scroll steps -------------------------------------------------------------------------

void scrollLineDown(TreeData* d) {
  if (d->currentRowY < 27) setPosY(d, readScroll(d, "POSY") + readFraction(d, "DY") / pageRows(d));
}
void scrollLineUp(TreeData* d) {
  if (d->currentRowY > d->ymax - 36)
    setPosY(d, readScroll(d, "POSY") - readFraction(d, "DY") / pageRows(d));
}
void scrollPageUp(TreeData* d) {
  setPosY(d, std::max(0.0, readScroll(d, "POSY") - readFraction(d, "DY")));
}
void scrollPageDown(TreeData* d) {
  double dy = readFraction(d, "DY");
  setPosY(d, std::min(readScroll(d, "POSY") + dy, 1 - dy));
}
void scrollEnd(TreeData* d) { setPosY(d, 1 - readFraction(d, "DY")); }
void scrollTop(TreeData* d) { ZopSetAttribute(d->canvas, "POSY", "0.0"); }
void scrollSync(TreeData* d) {
  double visible = static_cast<double>(std::max<size_t>(1, zopTreeVisibleCount(d)));
  double id = static_cast<double>(d->current);
  if (d->currentRowY > d->ymax) setPosY(d, id / visible);
  else if (d->currentRowY < 0) setPosY(d, (id - (pageRows(d) - 1)) / visible);
}

bool sameOp(const TreeFrame& fa, const TreeOp& a, const TreeFrame& fb, const TreeOp& b) {
  if (a.hash != b.hash || a.kind != b.kind || a.c != b.c || a.x1 != b.x1 || a.x2 != b.x2 ||
      a.y1 != b.y1 || a.y2 != b.y2 || a.color != b.color || a.text != b.text)
    return false;
  if (a.kind != TreeOp::IMAGE) return true;
  return std::equal(fa.pixels.begin() + static_cast<long>(a.pixels),
                    fa.pixels.begin() + static_cast<long>(a.pixels + a.c * a.c),
                    fb.pixels.begin() + static_cast<long>(b.pixels));
}

// Where the recorded calls differ from those the buffer holds once its pixels are moved by the
// scroll between the two: the calls left out and the calls added (matched in order, so that
// the calls kept overlap as before), and the rows the scroll exposes. False when the buffer
// cannot be reused or the area is most of the view.
bool changedArea(const TreeData* d, Dirty* dirty) {
  const TreeFrame& was = d->frame;
  const TreeFrame& now = d->next;
  if (!was.valid || was.xmax != now.xmax || was.ymax != now.ymax || was.font != now.font ||
      was.background != now.background)
    return false;
  long long delta = now.top - was.top, xmax = d->xmax, ymax = d->ymax;
  if (delta > ymax || -delta > ymax) return false;
  if (delta > 0) dirty->add(Area{0, xmax, 0, delta - 1});
  else if (delta < 0) dirty->add(Area{0, xmax, ymax + delta + 1, ymax});
  auto add = [&](const TreeOp& op) { dirty->add(reach(op, now.top).within(xmax, ymax)); };
  // Each call added is matched with the first equal call after the last one matched.
  std::unordered_multimap<size_t, size_t> at;
  at.reserve(was.ops.size());
  for (size_t i = 0; i < was.ops.size(); ++i) at.emplace(was.ops[i].hash, i);
  std::vector<char> kept(was.ops.size(), 0);
  size_t next = 0;
  for (const TreeOp& op : now.ops) {
    size_t best = was.ops.size();
    auto [from, to] = at.equal_range(op.hash);
    for (auto it = from; it != to; ++it)
      if (it->second >= next && it->second < best && sameOp(was, was.ops[it->second], now, op))
        best = it->second;
    if (best == was.ops.size()) {
      add(op);
      continue;
    }
    kept[best] = 1;
    next = best + 1;
  }
  for (size_t i = 0; i < was.ops.size(); ++i)
    if (!kept[i]) add(was.ops[i]);
  return dirty->size() * 2 <= (xmax + 1) * (ymax + 1);
}

// Paints the recorded calls into the active buffer: all of them on a cleared view, or on a
// move, when the buffer holds the last frame, the scrolled pixels and the calls that reach the
// changed area, clipped to it.
void paintFrame(TreeData* d, bool move, const char* font) {
  TreeFrame& now = d->next;
  now.xmax = d->xmax;
  now.ymax = d->ymax;
  now.font = font ? font : "";
  now.background = vekBackground(VEK_QUERY);
  Dirty dirty;
  if (move && zopTreeIncremental && changedArea(d, &dirty)) {
    long long delta = now.top - d->frame.top;
    if (delta != 0) vekScrollArea(0, d->xmax, 0, d->ymax, 0, static_cast<int>(delta));
    int mode = vekClip(VEK_QUERY), cx1 = 0, cx2 = 0, cy1 = 0, cy2 = 0;
    vekGetClipArea(&cx1, &cx2, &cy1, &cy2);
    for (const Area& area : dirty.parts) {
      int x1 = static_cast<int>(area.x1), x2 = static_cast<int>(area.x2);
      int y1 = static_cast<int>(area.y1), y2 = static_cast<int>(area.y2);
      vekClipArea(x1, x2, y1, y2);
      vekClip(VEK_CLIPAREA);
      int style = vekInteriorStyle(VEK_SOLID), write = vekWriteMode(VEK_REPLACE);
      vekForeground(now.background);
      vekBox(x1, x2, y1, y2);
      vekInteriorStyle(style);
      vekWriteMode(write);
      Painter pt{d, area.x1, area.x2, area.y1, area.y2};
      for (const TreeOp& op : now.ops)
        if (area.meets(reach(op, now.top))) pt.draw(op, now.top);
    }
    if (!dirty.parts.empty()) {
      vekClipArea(cx1, cx2, cy1, cy2);
      vekClip(mode);
    }
  } else {
    vekClear();
    Painter pt{d};
    for (const TreeOp& op : now.ops) pt.draw(op, now.top);
  }
  if (now.hasForeground) vekForeground(now.foreground);
  std::swap(d->frame, d->next);
  d->frame.valid = true;
}

void repaint(TreeData* d, bool scrolled, bool move = false) {
  TreeCanvasKeeper keep(d, false);
  if (d->buffer && vekActivate(d->buffer) == VEK_OK) {
    // The buffer follows the window's client area: its size is the one to draw in, also when a
    // resize report carried another.
    int w = 0, h = 0;
    vekGetCanvasSize(&w, &h, nullptr, nullptr);
    d->xmax = w - 1;
    d->ymax = h - 1;
    const char* font = ZopGetAttribute(d->canvas, "FONT");
    std::string copy = font ? font : "";
    if (font) vekNativeFont(copy.c_str());
    zopTreeUpdateVisibility(d);
    // Unscrolled, a first pass sets the scroll fractions that the clamp and the drawing use.
    if (!scrolled) {
      zopTreeDraw(d, false);
      clampScroll(d);
    }
    zopTreeDraw(d, true);
    paintFrame(d, move, font ? copy.c_str() : nullptr);
    vekFlush();
  }
  if (d->current < d->nodes.size() && !d->nodes[d->current]->visible)
    zopTreeSetValue(d, "PREVIOUS", scrolled ? 0 : 1);
}

}  // namespace

long long zopTreeTopY(const TreeData* d) {
  return toCoord((readScroll(d, "POSY") / readFraction(d, "DY") + 1) * d->ymax);
}

long long zopTreeScrollOffsetY(const TreeData* d) {
  return toCoord(readScroll(d, "POSY") / readFraction(d, "DY") * d->ymax);
}

long long zopTreeOriginX(const TreeData* d) {
  return toCoord(2 - (d->xmax - 20) * readScroll(d, "POSX") / readFraction(d, "DX"));
}

void zopTreeDraw(TreeData* d, bool paint) {
  long long y = zopTreeTopY(d), origin = zopTreeOriginX(d), w = 0;
  Recorder pt{d, y};
  int p = 1;
  if (paint) {
    d->next.clear();
    d->next.top = y;
  }
  LineScan lines;
  const size_t shown = d->shownCount;
  const long long low = -kTreeRow, high = d->ymax + kTreeRow;
  // The walk ends below the view once the current node is behind.
  for (size_t i = 0; i < d->nodes.size(); ++i) {
    const TreeNode& n = *d->nodes[i];
    if (n.visible) y -= kTreeRow;
    bool current = i == d->current;
    bool inView = y >= low && y < high;
    if (y < low && i > d->current) break;
    if (!inView && !current) continue;
    long long depth20 = static_cast<long long>(n.depth) * kTreeIndent;
    long long x = origin + depth20;
    if (!paint) {
      // Measuring only: the rows' extent, for the scroll fractions.
      if (n.hasName && n.visible && inView) {
        int tw = 0, th = 0;
        vekTextSize(n.name.c_str(), &tw, &th);
        w = std::max(w, depth20 + tw + 15);
      }
      if (current) d->currentRowY = y;
      continue;
    }
    if (inView) {
      if (n.hasName && n.visible) drawName(d, pt, n, current, x, y, &w);
      if (n.kind == TREE_BRANCH) {
        drawBranch(d, pt, i, x, y, lines);
        p = 1;
      } else if (n.visible) {
        drawLeaf(d, pt, i, x, y, p, lines);
        p = 0;
      }
    }
    if (current) {
      d->currentRowY = y;
      if (!n.hasName) pt.focus(x - 1, x + 16, y - 1, y + 16);
    }
  }
  if (shown > 0) w = std::max(w, static_cast<long long>(d->shownDeepest) * kTreeIndent + 5);
  d->contentWidth = w;
  updateScrollbars(d, w, shown);
}

bool zopTreeIncremental = true;

int zopTreeRepaint(Zhandle* element) {
  if (TreeData* d = zopTreeOf(element)) repaint(d, false);
  return ZOP_DEFAULT;
}

void zopTreeRepaintMove(TreeData* d) { repaint(d, false, true); }

int zopTreeScroll(Zhandle* element) {
  TreeData* d = zopTreeOf(element);
  if (!d) return ZOP_DEFAULT;
  zopTreeRenameApply(d);
  if (zopTreeAlive(d)) repaint(d, true);
  return ZOP_DEFAULT;
}

int zopTreeResize(Zhandle* element, int width, int height) {
  TreeData* d = zopTreeOf(element);
  if (!d) return ZOP_DEFAULT;
  zopTreeRenameApply(d);
  if (zopTreeAlive(d) && d->buffer) {
    d->xmax = width - 1;
    d->ymax = height - 1;
    d->frame.valid = false;
  }
  return ZOP_DEFAULT;
}

int zopTreeSetValue(TreeData* d, const char* v, int callbacks) {
  if (!v) return 0;
  size_t count = d->nodes.size();
  if (is(v, "ROOT")) {
    d->current = 0;
    ZopSetAttribute(d->canvas, "POSY", "0.0");
    zopTreeSelectNode(d, 0, 1);
  } else if (is(v, "LAST")) {
    d->current = count - 1;
    scrollEnd(d);
    zopTreeSelectNode(d, d->current, 1);
  } else if (is(v, "PGUP") || is(v, "PGDN")) {
    bool up = is(v, "PGUP");
    long long n = static_cast<long long>(pageRows(d));
    long long id = static_cast<long long>(d->current);
    if (up) {
      while (id >= 0 && static_cast<size_t>(id) < count && n > 0 && id > 0) {
        if (d->nodes[id]->visible) --n;
        --id;
      }
    } else {
      while (static_cast<size_t>(id) < count && n > 0) {
        if (d->nodes[id]->visible) --n;
        ++id;
      }
      if (static_cast<size_t>(id) >= count) {
        id = static_cast<long long>(count) - 1;
      } else {
        while (static_cast<size_t>(id) < count && !d->nodes[id]->visible) ++id;
        if (static_cast<size_t>(id) >= count) id = static_cast<long long>(count) - 1;
      }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", id);
    zopTreeSetValue(d, text, callbacks);
    if (!zopTreeAlive(d)) return 0;
    if (up) scrollPageUp(d);
    else scrollPageDown(d);
    scrollSync(d);
  } else if (is(v, "NEXT")) {
    size_t i = d->current + 1;
    while (i < count && !d->nodes[i]->visible) ++i;
    if (i >= count) {
      scrollEnd(d);
    } else {
      d->current = i;
      scrollLineDown(d);
      if (i == count - 1) scrollEnd(d);
      scrollSync(d);
      repaint(d, false, true);
      if (!zopTreeAlive(d)) return 0;
      zopTreeSelectNode(d, d->current, 1);
    }
  } else if (is(v, "PREVIOUS")) {
    size_t i = d->current;
    while (i > 0 && !d->nodes[i - 1]->visible) --i;
    if (i == 0) {
      scrollTop(d);
    } else {
      d->current = i - 1;
      zopTreeSelectNode(d, d->current, 1);
      if (!zopTreeAlive(d)) return 0;
      scrollLineUp(d);
      if (d->current == 0) scrollTop(d);
      scrollSync(d);
      repaint(d, false, true);
    }
  } else if (is(v, "BLOCK")) {
    zopTreeMarkBlock(d);
  } else if (is(v, "CLEARALL")) {
    zopTreeMarkAll(d, 0, callbacks);
  } else if (is(v, "MARKALL")) {
    zopTreeMarkAll(d, 1, callbacks);
  } else if (is(v, "INVERTALL")) {
    zopTreeMarkAll(d, -1, callbacks);
  } else if (std::strncmp(v, "INVERT", 6) == 0) {
    zopTreeInvertNode(d, v + 6, callbacks);
  } else {
    long i = zopTreeFindNode(d, v);
    if (i >= 0) {
      d->current = static_cast<size_t>(i);
      zopTreeSelectNode(d, d->current, 1);
    }
  }
  return zopTreeAlive(d) && d->current < d->nodes.size() ? 1 : 0;
}

void zopTreeSetValueAttr(TreeData* d, const char* value) {
  if (!value) return;
  std::string v = value;  // the text may be a node's name or the table's copy
  if (zopTreeCtrlMode == 0 && v.compare(0, 6, "INVERT") != 0) zopTreeMarkAll(d, 0, 0);
  zopTreeSetValue(d, v.c_str(), 0);
  if (zopTreeAlive(d) && zopTreeShiftMode == 1 && v != "CLEARALL") zopTreeSetValue(d, "BLOCK", 0);
}
