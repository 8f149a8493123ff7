// The caption's buttons (close, maximise or restore, minimise) in a window's non-client paint,
// in the columns the non-client hit-test gives them: close in the rightmost SM_CXSIZE, then,
// 2 pixels further left, maximise and minimise.
#include "user/window.h"

namespace user {
namespace {

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// One raised button with its glyph, drawn in the button face over `r`.
void button(HDC dc, RECT r, UINT which, bool restore) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (which) {
    case HTCLOSE:
      for (int d = 0; d < 2; ++d) {
        line(dc, cx - 4 + d, cy - 3, cx + 3 + d, cy + 4);
        line(dc, cx + 2 + d, cy - 3, cx - 5 + d, cy + 4);
      }
      break;
    case HTMAXBUTTON:
      if (restore) {
        RECT back{cx - 2, cy - 5, cx + 5, cy + 1}, front{cx - 5, cy - 2, cx + 2, cy + 4};
        FrameRect(dc, &back, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &front, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &front, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        RECT box{cx - 5, cy - 5, cx + 4, cy + 4};
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        line(dc, box.left, box.top + 1, box.right, box.top + 1);
      }
      break;
    default: {  // minimise
      RECT bar{cx - 4, cy + 2, cx + 2, cy + 4};
      FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      break;
    }
  }
  SelectObject(dc, pen);
}

}  // namespace

// `cap` is the caption bar in window DC coordinates.
void draw_caption_buttons(HDC dc, const Window* w, const RECT& cap) {
  if (!(w->style & WS_SYSMENU)) return;
  const bool tool = (w->exstyle & WS_EX_TOOLWINDOW) != 0;
  const int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
  auto column = [&](int right) { return RECT{right - bw + 1, cap.top + 2, right - 1, cap.bottom - 2}; };
  if (cap.bottom - cap.top < 6 || cap.right - cap.left < bw) return;
  button(dc, column(cap.right), HTCLOSE, false);
  if (!(w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) return;
  int x = cap.right - bw - 2;
  button(dc, column(x), HTMAXBUTTON, (w->style & WS_MAXIMIZE) != 0);
  button(dc, column(x - bw), HTMINBUTTON, false);
}

}  // namespace user
