// Colours and brushes: colour attributes read as system colour names or RGB texts, the
// process-wide cache of solid brushes, and a dialog's class background brush.
#include <cstring>

#include "win/zopwinattr.h"

namespace {

// The order is that of the Windows colour indexes, because the position found is passed straight
// to GetSysColor: "COLOR_WINDOW" is entry 5, "COLOR_BTNFACE" entry 15.
constexpr const char* kSystemColors[] = {
    "COLOR_SCROLLBAR",   "COLOR_BACKGROUND",     "COLOR_ACTIVECAPTION", "COLOR_INACTIVECAPTION",
    "COLOR_MENU",        "COLOR_WINDOW",         "COLOR_WINDOWFRAME",   "COLOR_MENUTEXT",
    "COLOR_WINDOWTEXT",  "COLOR_CAPTIONTEXT",    "COLOR_ACTIVEBORDER",  "COLOR_INACTIVEBORDER",
    "COLOR_APPWORKSPACE", "COLOR_HIGHLIGHT",     "COLOR_HIGHLIGHTTEXT", "COLOR_BTNFACE",
    "COLOR_BTNSHADOW",   "COLOR_GRAYTEXT",       "COLOR_BTNTEXT",       "COLOR_INACTIVECAPTIONTEXT",
    "COLOR_BTNHIGHLIGHT",
};
// Guards the literal 21 in the search loop of zopwinSystemColorIndex.
static_assert(sizeof kSystemColors / sizeof kSystemColors[0] == 21);

constexpr int kBrushSlots = 256;

struct BrushSlot {
  bool free;
  HBRUSH brush;
  COLORREF colour;
};
// Zeroed slots read as taken, not free, so the table is usable only after zopwinBrushCacheInit;
// ensureBrushes sees to that.
BrushSlot brushes[kBrushSlots] = {};
bool brushesReady = false;

void ensureBrushes() {
  if (!brushesReady) zopwinBrushCacheInit();
}

}  // namespace

int zopwinSystemColorIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < 21; ++i)
    if (std::strcmp(kSystemColors[i], name) == 0) return i;
  return -1;
}

// System names are tried before RGB texts. On a result of 0, colour is left unset and must not be
// read.
int zopwinColorFromAttr(Zhandle* element, const char* name, COLORREF* colour) {
  const char* value = ZopGetAttribute(element, name);
  if (!value) return 0;
  int index = zopwinSystemColorIndex(value);
  if (index >= 0) {
    *colour = GetSysColor(index);
    return 1;
  }
  unsigned char r, g, b;
  // A text that gives no colour counts as no colour.
  if (!zopAttribGetRGB(element, name, &r, &g, &b)) return 0;
  *colour = RGB(r, g, b);
  return 1;
}

// Marks the slots free without deleting brushes, so a filled cache has to go through
// zopwinBrushCacheFree first or its handles are lost.
void zopwinBrushCacheInit() {
  for (BrushSlot& slot : brushes) slot = {true, nullptr, 0};
  brushesReady = true;
}

// Brushes handed out earlier become invalid here; the next lookup starts an empty cache.
void zopwinBrushCacheFree() {
  for (BrushSlot& slot : brushes) {
    if (!slot.free && slot.brush) DeleteObject(slot.brush);
    slot = {true, nullptr, 0};
  }
  brushesReady = false;
}

// Each colour gets one brush, shared by its users and owned by the cache, so callers must not
// delete it.
int zopwinBrushIndex(COLORREF colour) {
  ensureBrushes();
  for (int i = 0; i < kBrushSlots; ++i)
    if (!brushes[i].free && brushes[i].colour == colour) return i;
  for (int i = 0; i < kBrushSlots; ++i) {
    if (!brushes[i].free) continue;
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return 0;
    brushes[i] = {false, brush, colour};
    return i;
  }
  return 0;
}

// Gives NULL for a slot out of range or still free, as slot 0 is when the very first brush could
// not be created; callers test for it.
HBRUSH zopwinBrushAt(int slot) {
  if (slot < 0 || slot >= kBrushSlots) return nullptr;
  ensureBrushes();
  return brushes[slot].free ? nullptr : brushes[slot].brush;
}

void zopwinSetDialogBrush(Zhandle* dialog) {
  HWND window = zopwinWindowOf(dialog);
  COLORREF colour;
  if (!window || !zopwinColorFromAttr(dialog, "BGCOLOR", &colour)) return;
  HBRUSH brush = zopwinBrushAt(zopwinBrushIndex(colour));
  if (brush) SetClassLongPtrA(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
}
