// Owner drawing of buttons, asked for by WM_DRAWITEM. Images need a bitmap made from the image
// element for the item's device context; where none can be made nothing is drawn.
#include <win32/gdi.h>

#include <cstring>
#include <string>

#include "win/zopwinattr.h"

namespace {

bool has(Zhandle* e, const char* name) { return ZopGetAttribute(e, name) != nullptr; }

COLORREF faceColour(Zhandle* e) {
  COLORREF colour;
  return zopwinColorFromAttr(e, "BGCOLOR", &colour) ? colour : GetSysColor(COLOR_BTNFACE);
}

void fillRect(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void drawTitle(Zhandle* e, const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT edge = r;
  DrawEdge(dc, &edge, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT inside = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  fillRect(dc, inside, faceColour(e));

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(item->hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA metrics;
  std::memset(&metrics, 0, sizeof metrics);
  GetTextMetricsA(dc, &metrics);
  COLORREF text = GetSysColor(COLOR_BTNTEXT);
  if (item->itemState & ODS_DISABLED)
    text = GetSysColor(COLOR_GRAYTEXT);
  else
    zopwinColorFromAttr(e, "FGCOLOR", &text);
  SetTextColor(dc, text);
  SetBkMode(dc, TRANSPARENT);
  UINT align = SetTextAlign(dc, TA_CENTER);
  std::string title = ZopGetAttribute(e, "TITLE") ? ZopGetAttribute(e, "TITLE") : "";
  int shift = selected ? 1 : 0;
  TextOutA(dc, r.left + w / 2 + shift, r.top + (h - metrics.tmHeight + 1) / 2 + shift,
           title.c_str(), static_cast<int>(title.size()));
  SetTextAlign(dc, align);
  SelectObject(dc, previous);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &inside);
}

}  // namespace

void zopwinDrawButton(Zhandle* e, const DRAWITEMSTRUCT* item) {
  if (!e || !item || e->className != zopClassName.button) return;
  // The image cases need a bitmap of the image element, which cannot be made here.
  if (has(e, "IMAGE")) return;
  if (has(e, "IMPRESS") && (item->itemState & ODS_SELECTED)) return;
  drawTitle(e, item);
}

void zopwinDrawLabel(Zhandle*, const DRAWITEMSTRUCT*) {}
