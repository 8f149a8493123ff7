// Canvas scroll bars in world units: the page and thumb arithmetic shared by the POSX/POSY
// setters and the scroll handlers, and the handlers of the scroll messages and of the wheel.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zopcanvascb.h"
#include "win/zopwinattr.h"
#include "win/zopwinscroll.h"

namespace {

// Turns a canvas's world range into an integer scroll bar and bar moves back into world positions.
// Scroll messages of both directions, and the wheel posing as a thumb track, end in zopwinScroll.
// It rebuilds the bar from the attributes, finds the new position, moves the native bar, and then
// stores the position, calls SCROLL_CB or repaints, depending on the code. No bar record is kept
// between calls, so a changed attribute counts from the next scroll on.
constexpr int kRange = 30000;

// The text is looked up first so that an unset attribute gives the default instead of being read
// as a number; infinities and NaN give the default too.
double number(Zhandle* e, const char* name, double otherwise) {
  const char* text = ZopGetAttribute(e, name);
  if (!text) return otherwise;
  double v = ZopGetFloat(e, name);
  return std::isfinite(v) ? v : otherwise;
}

struct AxisNames {
  const char *min, *max, *pos, *step;
  int bar;
};
constexpr AxisNames kAxes[2] = {{"XMIN", "XMAX", "POSX", "DX", SB_HORZ},
                                {"YMIN", "YMAX", "POSY", "DY", SB_VERT}};

// The new position of a scroll code; false for codes that do nothing.
bool newPosition(int code, int current, int thumb, const ZopwinScrollBar& b, int* p) {
  // The last position at which a whole page still fits: a page of 7500 gives 22500.
  const int top = kRange - b.page;
  switch (code) {
    case SB_LINEUP: *p = current - b.line; if (*p <= 0) *p = 1; return true;
    case SB_LINEDOWN: *p = current + b.line; if (*p > top) *p = top; return true;
    case SB_PAGEUP: *p = current - b.page; if (*p <= 0) *p = 1; return true;
    case SB_PAGEDOWN: *p = current + b.page; if (*p > top) *p = top; return true;
    case SB_THUMBTRACK: *p = thumb > top ? top : thumb; return true;
    case SB_ENDSCROLL: *p = current > top ? top : current; return true;
    default: return false;
  }
}

int operationOf(int code, bool vertical) {
  static constexpr int kV[] = {ZOP_SBUP, ZOP_SBDN, ZOP_SBPGUP, ZOP_SBPGDN};
  static constexpr int kH[] = {ZOP_SBLEFT, ZOP_SBRIGHT, ZOP_SBPGLEFT, ZOP_SBPGRIGHT};
  // Codes 0 to 3 are line up, line down, page up and page down, which is the order of both arrays.
  if (code >= 0 && code <= 3) return vertical ? kV[code] : kH[code];
  if (code == SB_THUMBTRACK) return vertical ? ZOP_SBDRAGV : ZOP_SBDRAGH;
  return vertical ? ZOP_SBPOSV : ZOP_SBPOSH;
}

}  // namespace

ZopwinScrollBar zopwinScrollBarOf(Zhandle* e, bool vertical) {
  const AxisNames& a = kAxes[vertical ? 1 : 0];
  ZopwinScrollBar b{};
  b.min = number(e, a.min, 0);
  double max = number(e, a.max, 1);
  b.range = max - b.min;
  double d = number(e, a.step, 0.1);
  if (d == 0) d = 1.0;
  double pos = number(e, a.pos, 0);
  double page = 30000.0 * d / b.range;
  if (!std::isfinite(b.range) || b.range == 0 || !std::isfinite(page)) {
    // An empty range shows the whole of it.
    b.range = 0;
    b.page = kRange;
    b.thumb = 1;
  } else {
    // A range of 0 to 1 with a step of 0.25 gives a page of 7500. A reversed range with a positive
    // step gives a negative page, which becomes 1.
    b.page = page >= kRange ? kRange : page < 1 ? 1 : static_cast<int>(page);
    // Rounded, so that a position stored as "%f" gives back the thumb it came from.
    double thumb = std::nearbyint(30000.0 * (pos - b.min) / b.range);
    b.thumb = !(thumb >= 1) ? 1 : thumb > kRange ? kRange : static_cast<int>(thumb);
    if (b.page == kRange) b.thumb = 1;
  }
  b.line = b.page / 10 > 0 ? b.page / 10 : 1;
  return b;
}

double zopwinScrollWorld(const ZopwinScrollBar& b, int p) {
  return b.range == 0 ? b.min : b.min + p * b.range / 30000.0;
}

void zopwinScroll(Zhandle* canvas, WPARAM wParam, bool vertical, bool fromWheel) {
  HWND window = zopwinWindowOf(canvas);
  if (!window) return;
  const AxisNames& a = kAxes[vertical ? 1 : 0];
  ZopwinScrollBar b = zopwinScrollBarOf(canvas, vertical);
  const int code = LOWORD(wParam);
  const int thumb = HIWORD(wParam);
  int p;
  if (!newPosition(code, GetScrollPos(window, a.bar), thumb, b, &p)) return;
  if (code <= SB_PAGEDOWN) SetScrollPos(window, a.bar, p, TRUE);
  if (code == SB_THUMBTRACK) SetScrollPos(window, a.bar, thumb, TRUE);
  const double world = zopwinScrollWorld(b, p);
  Zcallback cb = zopwinCallbackOf(canvas, "SCROLL_CB");
  // Line and page steps only move the bar here; the SB_ENDSCROLL that Windows sends after them
  // stores the position. A drag stores at once when a callback may read it, and so does the wheel,
  // because no end code follows it.
  if (code == SB_ENDSCROLL || (code == SB_THUMBTRACK && (cb || fromWheel))) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", world);
    ZopStoreAttribute(canvas, a.pos, text);
  }
  if (cb) {
    const char* other = vertical ? "POSX" : "POSY";
    float here = static_cast<float>(world), there = ZopGetFloat(canvas, other);
    int r = zopwinCallbackAs<ZopScrollCb>(cb)(canvas, operationOf(code, vertical),
                                               vertical ? there : here, vertical ? here : there);
    // The callback may have destroyed the canvas, so it must be known to be alive before its loop
    // is ended.
    if (r == ZOP_CLOSE && zopHandleIsAlive(canvas)) zopwinEndLoop(window);
  } else if (code == SB_THUMBTRACK || code == SB_ENDSCROLL) {
    InvalidateRect(window, nullptr, FALSE);
  }
}

void zopwinHScroll(Zhandle* canvas, WPARAM wParam) { zopwinScroll(canvas, wParam, false, false); }
void zopwinVScroll(Zhandle* canvas, WPARAM wParam) { zopwinScroll(canvas, wParam, true, false); }

void zopwinWheelScroll(Zhandle* canvas, int delta) {
  HWND window = zopwinWindowOf(canvas);
  if (!window) return;
  ZopwinScrollBar b = zopwinScrollBarOf(canvas, true);
  // One notch is a delta of 120: with a page of 7500 it moves the bar by 750, and a positive delta
  // lowers the position, so 15000 becomes 14250.
  double step = b.page * 0.1 * delta / 120.0;
  int p = GetScrollPos(window, SB_VERT) - static_cast<int>(step);
  if (p < 1) p = 1;
  // This limit is applied last, so a page that fills the bar gives position 0, not 1.
  if (p > kRange - b.page) p = kRange - b.page;
  zopwinScroll(canvas, MAKEWPARAM(SB_THUMBTRACK, p < 0 ? 0 : p), true, true);
}
