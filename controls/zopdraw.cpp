// Drawing routines shared by the canvas-drawn controls.
#include "zopdraw.h"

#include <algorithm>
#include <cstdlib>

#include "win32/gdi.h"
#include "zopattrib.h"

// Finds the background colour of an element, derives its shadow shades and draws frames and marks
// with them. The frame and mark routines draw one-pixel lines on whichever canvas is active and
// leave its foreground colour changed. Coordinates have y growing upwards, except that the focus
// rectangle is flipped for GDI. Text that does not parse as a colour becomes black.
vekColor zopDrawEncodeColor(const char* text) {
  unsigned char r = 0, g = 0, b = 0;
  if (!zopParseColor(text, &r, &g, &b)) r = g = b = 0;
  return vekEncodeColor(r, g, b);
}

const char* zopDrawParentBgColor(Zhandle* element) {
  // Tries the parent, then the dialog, then a fixed grey, so the result is never null.
  if (Zhandle* parent = ZopGetParent(element))
    if (const char* c = ZopGetAttribute(parent, "BGCOLOR")) return c;
  if (Zhandle* dialog = ZopGetDialog(element))
    if (const char* c = ZopGetAttribute(dialog, "BGCOLOR")) return c;
  return "128 128 128";
}

const char* zopDrawBgColor(Zhandle* element) {
  if (const char* c = zopAttribGetInherited(element, "BGCOLOR")) return c;
  return zopDrawParentBgColor(element);
}

void zopDrawShadowColors(vekColor face, vekColor* light, vekColor* mid, vekColor* dark) {
  int r = (face >> 16) & 0xFF, g = (face >> 8) & 0xFF, b = face & 0xFF;
  int m = std::max({r, g, b});
  // The lift takes the brightest channel exactly to 255, so none overflows: 100, 80, 60 becomes
  // 255, 235, 215. Under 64 the gain would be slight, and white is used.
  int lift = 255 - m;
  vekColor l = lift < 64 ? vekEncodeColor(255, 255, 255) : vekEncodeColor(r + lift, g + lift, b + lift);
  // A channel of 192 gives dark 64 and mid 128.
  int dr = std::max(r - 128, 0), dg = std::max(g - 128, 0), db = std::max(b - 128, 0);
  if (light) *light = l;
  if (dark) *dark = vekEncodeColor(dr, dg, db);
  if (mid) *mid = vekEncodeColor((r + dr) / 2, (g + dg) / 2, (b + db) / 2);
}

namespace {
void line(vekColor c, int x1, int y1, int x2, int y2) {
  vekForeground(c);
  vekLine(x1, y1, x2, y2);
}
}  // namespace

void zopDrawSunkenRect(int x1, int y1, int x2, int y2, vekColor c1, vekColor c2, vekColor c3) {
  line(c2, x1, y1 + 1, x1, y2);
  // Reuses the colour line has just set, as do the other bare vekLine calls.
  vekLine(x1, y2, x2 - 1, y2);
  line(c3, x1 + 1, y1 + 2, x1 + 1, y2 - 1);
  vekLine(x1 + 1, y2 - 1, x2 - 2, y2 - 1);
  // Drawn last, so c1 takes the corners it shares with c2.
  line(c1, x1, y1, x2, y1);
  vekLine(x2, y1, x2, y2);
}

void zopDrawRaisedRect(int x1, int y1, int x2, int y2, vekColor c1, vekColor c2, vekColor c3) {
  line(c1, x1, y1 + 1, x1, y2);
  vekLine(x1, y2, x2 - 1, y2);
  line(c3, x1, y1, x2, y1);
  vekLine(x2, y1, x2, y2);
  line(c2, x1 + 1, y1 + 1, x2 - 1, y1 + 1);
  vekLine(x2 - 1, y1 + 2, x2 - 1, y2 - 1);
}

void zopDrawVertMark(int x, int y1, int y2, vekColor c1, vekColor c2) {
  line(c2, x - 1, y1, x - 1, y2);
  line(c1, x, y1, x, y2);
}

void zopDrawHorizMark(int x1, int x2, int y, vekColor c1, vekColor c2) {
  line(c2, x1, y + 1, x2, y + 1);
  line(c1, x1, y, x2, y);
}

void zopDrawFocusRect(Zhandle*, int x1, int y1, int x2, int y2) {
  HDC dc = static_cast<HDC>(vekGetAttribute("HDC"));
  // Without a device context there is nothing for GDI to draw on.
  if (!dc) return;
  vekInvertYAxis(&y1);
  vekInvertYAxis(&y2);
  RECT rc;
  // Flipping swaps which y is smaller, so the edges are sorted afterwards.
  rc.left = std::min(x1, x2);
  rc.top = std::min(y1, y2);
  // GDI leaves out the right and bottom edges, hence the 1: columns 3 to 10 need right 11.
  rc.right = rc.left + std::abs(x2 - x1) + 1;
  rc.bottom = rc.top + std::abs(y2 - y1) + 1;
  DrawFocusRect(dc, &rc);
}
