// Canvas scroll bars in world units, shared by the POSX/POSY setters, the scroll handlers and
// the wheel.
#ifndef ZOPWINSCROLL_H
#define ZOPWINSCROLL_H

#include <win32/user.h>

struct Zhandle;

// One bar over 1..30000: the page (1..30000; DX 0 counts as 1.0), the line step (a tenth of the
// page, at least 1) and the thumb of the current position (rounded, 1..30000). An empty or
// unreadable world range gives the whole bar as page, thumb 1 and world positions at the minimum.
struct ZopwinScrollBar {
  double min, range;
  int page, line, thumb;
};
ZopwinScrollBar zopwinScrollBarOf(Zhandle* canvas, bool vertical);
// The world position of bar position p.
double zopwinScrollWorld(const ZopwinScrollBar& bar, int p);

void zopwinHScroll(Zhandle* canvas, WPARAM wParam);
void zopwinVScroll(Zhandle* canvas, WPARAM wParam);
// The wheel without WHEEL_CB: the vertical bar moves by a tenth of its page per notch, through
// the thumb-track path; the new position is stored as POSY.
void zopwinWheelScroll(Zhandle* canvas, int delta);
void zopwinScroll(Zhandle* canvas, WPARAM wParam, bool vertical, bool fromWheel);

#endif
