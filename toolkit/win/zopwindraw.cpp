// Owner drawing of buttons and image labels, asked for by WM_DRAWITEM. Buttons draw the bitmap
// cached on their image (the image owns it); labels make a bitmap of their own for the item's
// device context and delete it. Where no bitmap can be made nothing is drawn.
#include <win32/gdi.h>

#include <cstring>
#include <string>

#include "win/zopwinattr.h"
#include "win/zopwinimage.h"

namespace {

// Paints a button or an image label into the device context of a draw request. zopwinDrawButton
// chooses between the inactive, pressed and normal image and the title, and hands the work to
// drawImage or drawTitle. zopwinDrawLabel places its bitmap by ALIGNMENT. Both image paths end in
// blit, which fills the background before copying the bitmap. The background is the element's
// BGCOLOR, or the system's button face colour without one.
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
  // TA_CENTER makes x the middle of the text. For a height of 24 and a font of 16 the top is (24 -
  // 16 + 1) / 2 = 4, and 5 while pressed.
  TextOutA(dc, r.left + w / 2 + shift, r.top + (h - metrics.tmHeight + 1) / 2 + shift,
           title.c_str(), static_cast<int>(title.size()));
  // The alignment and font are put back because the device context belongs to the sender of the
  // draw request.
  SetTextAlign(dc, align);
  SelectObject(dc, previous);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &inside);
}

constexpr UINT kFullDraw = ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS;

SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP info;
  // Cleared first so that a failing GetObject gives a size of 0 by 0, and nothing is copied.
  std::memset(&info, 0, sizeof info);
  GetObjectA(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// Fills `inside` with the face colour and copies the bitmap to x, y of the item; the whole item
// in the face colour when the bitmap cannot be selected.
void blit(const DRAWITEMSTRUCT* item, HBITMAP bitmap, const RECT& inside, int x, int y,
          COLORREF face) {
  HDC dc = item->hDC;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = memory ? SelectObject(memory, bitmap) : nullptr;
  if (!previous) {
    fillRect(dc, item->rcItem, face);
  } else {
    fillRect(dc, inside, face);
    SIZE size = bitmapSize(bitmap);
    BitBlt(dc, item->rcItem.left + x, item->rcItem.top + y, size.cx, size.cy, memory, 0, 0,
           SRCCOPY);
    // The bitmap has to leave the memory context before its owner can delete it, as
    // zopwinDrawLabel does right after blit.
    SelectObject(memory, previous);
  }
  if (memory) DeleteDC(memory);
}

// The bitmap of the inactive image: IMINACTIVE's, else IMAGE's greyed.
HBITMAP inactiveBitmap(Zhandle* e, const std::string& image, const std::string& inactive) {
  if (!inactive.empty()) return zopwinCachedBitmap(inactive.c_str(), e);
  Zhandle* element = ZopGetHandle(image.c_str());
  if (!element || element->className != zopClassName.image) return nullptr;
  // The mark is set only around this one lookup and then removed, so that other users of the same
  // image element get its normal bitmap.
  zopAttribSet(element, "_MAKE_INACTIVE", "1");
  HBITMAP bitmap = zopwinCachedBitmap(image.c_str(), e);
  zopAttribSet(element, "_MAKE_INACTIVE", nullptr);
  return bitmap;
}

// Border width b = 2 (0 without border); the pressed image sits still, the others move by one
// pixel while selected.
void drawImage(Zhandle* e, const DRAWITEMSTRUCT* item, HBITMAP bitmap, bool border,
               bool pressedImage) {
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int W = r.right - r.left, H = r.bottom - r.top;
  const SIZE size = bitmapSize(bitmap);
  const int m = ZopGetInt(e, "IMMARGIN");
  int b = border ? 2 : 0, x = 0, y = 0;
  if (border) {
    // With W = 100, a bitmap 32 wide and margin 2, x is 2 + 2 + (100 - 4 - 32 - 1) / 2 = 35. While
    // selected a normal image moves to 36, but the pressed image stays at 35. Without a border x
    // and y remain 0 and the margin has no effect.
    int s = pressedImage ? b : b + (selected ? 1 : 0);
    x = s + m + (W - 2 * b - size.cx - 1) / 2;
    y = s + m + (H - 2 * b - size.cy - 1) / 2;
    if (!pressedImage) {
      RECT edge = r;
      DrawEdge(dc, &edge, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
    }
  }
  RECT inside = {r.left + b, r.top + b, r.right - b, r.bottom - b};
  blit(item, bitmap, inside, x, y, faceColour(e));
  if (!pressedImage && (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &inside);
}

std::string attribute(Zhandle* e, const char* name) {
  const char* v = ZopGetAttribute(e, name);
  return v ? std::string(v) : std::string();
}

}  // namespace

void zopwinDrawButton(Zhandle* e, const DRAWITEMSTRUCT* item) {
  if (!e || !item || e->className != zopClassName.button) return;
  const std::string image = attribute(e, "IMAGE"), inactive = attribute(e, "IMINACTIVE"),
                    pressed = attribute(e, "IMPRESS");
  // The border goes only when both IMAGE and IMPRESS are given. The order of the tests below
  // matters: an inactive button with an image never shows its pressed image, and an inactive one
  // without IMAGE goes on to the later cases.
  const bool border = image.empty() || pressed.empty();
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool full = (item->itemAction & kFullDraw) != 0;
  if (!image.empty() && zopAttribGetBoolean(e, "ACTIVE") == 0) {
    if (HBITMAP b = inactiveBitmap(e, image, inactive)) drawImage(e, item, b, border, false);
  } else if (!pressed.empty() && selected && full) {
    if (HBITMAP b = zopwinCachedBitmap(pressed.c_str(), e)) drawImage(e, item, b, border, true);
  } else if (!image.empty() && full) {
    if (HBITMAP b = zopwinCachedBitmap(image.c_str(), e)) drawImage(e, item, b, border, false);
  } else {
    drawTitle(e, item);
  }
}

void zopwinDrawLabel(Zhandle* e, const DRAWITEMSTRUCT* item) {
  if (!e || !item) return;
  const char* name = ZopGetAttribute(e, "IMAGE");
  HBITMAP bitmap = zopwinImageBitmap(name ? ZopGetHandle(name) : nullptr, item->hDC, e);
  if (!bitmap) return;
  // A request for a focus change alone draws nothing, but the bitmap made above still has to reach
  // DeleteObject.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const RECT& r = item->rcItem;
    const SIZE size = bitmapSize(bitmap);
    const char* alignment = ZopGetAttribute(e, "ALIGNMENT");
    int x = 0, y = 0;
    // A 32 by 32 bitmap in a 100 by 40 item lands at 68, 8 for ARIGHT, which also means the
    // bottom, and at 34, 4 for ACENTER. Other values leave it at the top left.
    if (zopwinExactly(alignment, "ARIGHT")) {
      x = (r.right - r.left) - size.cx;
      y = (r.bottom - r.top) - size.cy;
    } else if (zopwinExactly(alignment, "ACENTER")) {
      x = ((r.right - r.left) - size.cx) / 2;
      y = ((r.bottom - r.top) - size.cy) / 2;
    }
    blit(item, bitmap, r, x, y, faceColour(e));
  }
  DeleteObject(bitmap);
}
