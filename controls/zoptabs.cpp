// The tabs control's class: its methods (sizes, position, map, attributes), the pages kept in
// step with the pages box, and the mouse, key and list callbacks that change the current page.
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
#include "zoptabsint.h"

using namespace zoptabs;

namespace {

// Runs a tab strip on a canvas whose child, the pages box, holds the pages. TabsData mirrors those
// pages as a list with text widths, a current index and the range of tabs shown; code that works
// on indexes calls syncPages first, since the box can change behind it. A mouse, key or list
// choice goes through changeTo, which asks the application, and zopTabsShow then repaints and
// names the page to the box. Application code and layouts may destroy the control, so the record
// is fetched again through liveRecord after them.
int nameCounter = 0;  // names of unnamed pages, process-wide

TabsData* recordOf(Zhandle* element) {
  return zopKnownRecord<TabsData>(zopAttribGetLocal(element, kRecordName));
}

// The record of an element that still exists: callbacks may destroy the control.
TabsData* liveRecord(Zhandle* element) {
  return zopHandleIsAlive(element) ? recordOf(element) : nullptr;
}

// The pages box, while it is still the control's child.
Zhandle* pagesOf(const TabsData* d) {
  return zopHandleIsAlive(d->pages) && d->pages->parent == d->element ? d->pages : nullptr;
}

}  // namespace

namespace zoptabs {

// Returns true when the list had to be rebuilt, which tells onButton that the drawn range is out
// of date. The current tab follows its page: with A, B, C and B current at 1, a page put in front
// moves current to 2. If B is removed instead, current stays 1, which is now C, and the box is
// told to show C.
bool syncPages(TabsData* d) {
  std::vector<Zhandle*> now;
  if (Zhandle* box = pagesOf(d))
    for (Zhandle* c = ZopGetNextChild(box, nullptr); c; c = ZopGetNextChild(box, c)) now.push_back(c);
  bool same = now.size() == d->tabs.size();
  for (size_t i = 0; same && i < now.size(); ++i) same = now[i] == d->tabs[i].page;
  if (same) return false;
  // Remembered by handle, because the indexes lose their meaning once the list is replaced.
  Zhandle* shown = d->current >= 0 && d->current < count(d) ? d->tabs[d->current].page : nullptr;
  std::vector<Tab> tabs;
  for (Zhandle* page : now) {
    // Pages that stay keep their measured width; new ones have 0 until naturalSize measures them.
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
  // With no pages first becomes 0 and last at most -1, so loops over the range do nothing. current
  // is 0 then as well, so count has to be checked before it is used as an index.
  d->first = std::clamp(d->first, 0, std::max(n - 1, 0));
  d->last = std::min(d->last, n - 1);
  // The shown page is gone: the pages box shows the page that is current now.
  Zhandle* box = pagesOf(d);
  const char* name = n && index < 0 ? ZopGetName(d->tabs[d->current].page) : nullptr;
  if (box && name) {
    // The name's text is not owned here; the copy stays valid while the box stores its new value.
    std::string copy = name;
    ZopStoreAttribute(box, "VALUE", copy.c_str());
  }
  return true;
}

// Three blanks give an untitled tab some width.
const char* titleOf(Zhandle* page) {
  const char* title = zopAttribGetInherited(page, "TABTITLE");
  return title ? title : "   ";
}

}  // namespace zoptabs

namespace {

int indexOf(const TabsData* d, const Zhandle* page) {
  for (int i = 0; i < count(d); ++i)
    if (d->tabs[i].page == page) return i;
  return -1;
}

// NULL, unreadable and negative text all give 0, and larger values stop at kExtentLimit, which
// bounds the sums made from them.
int readExtent(const char* text) {
  int n = 0;
  if (!text || !zopReadInt(text, &n)) return 0;
  return std::clamp(n, 0, kExtentLimit);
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
  // An inactive page is refused before the application is asked.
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
  // An index out of range and the tab already current are ignored, so the application hears of
  // real changes only.
  TabsData* d = liveRecord(element);
  if (!d || index < 0 || index >= count(d) || index == d->current) return;
  // Kept as a handle, since the callback may add or remove pages and shift the indexes.
  Zhandle* page = d->tabs[index].page;
  int rc = zopTabsChange(element, page, d->tabs[d->current].page);
  // The old record pointer may be dangling after the callback, so it is not touched before this
  // lookup.
  if (!(d = liveRecord(element))) return;
  syncPages(d);
  if (rc == ZOP_IGNORE) return;
  // The page is found again at its present index; if the callback removed it, the change is
  // dropped.
  int now = indexOf(d, page);
  if (now < 0) return;
  d->current = now;
  zopTabsShow(d);
}

void step(Zhandle* element, TabsData* d, int by) {
  int n = count(d);
  if (n == 0) return;
  // Wraps at both ends. The extra + n is needed because % keeps the sign: from tab 0 of 3 a step
  // of -1 gives -1, then 2; from tab 2 a step of 1 gives 0.
  changeTo(element, ((d->current + by) % n + n) % n);
}

// ---- the tab list ------------------------------------------------------------------------------

int onMenu(Zhandle* item, int) {
  // The item carries the record's pointer, and recordOf checks it against the live set, so a
  // control destroyed while the list was open gives NULL here.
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
    // Pages without a title are left out, but each item stores its tab index and not its place in
    // the menu, so the gaps do no harm.
    if (!title) continue;
    Zhandle* item = ZopItem(title, "zoptabs_popup_menu");
    if (!item) continue;
    ZopSetfAttribute(item, "ZOPTABS_ID", "%4d", i);
    zopAttribSet(item, kRecordName, d);
    if (i == d->current) ZopSetAttribute(item, "VALUE", "ON");
    ZopAppend(menu, item);
  }
  ZopPopup(menu, ZOP_MOUSEPOS, ZOP_MOUSEPOS);
  // A choice in the menu may have destroyed the control or the menu, so d is not used after the
  // popup and the menu is tested before it is destroyed.
  if (zopHandleIsAlive(menu)) ZopDestroy(menu);
}

// ---- callbacks ---------------------------------------------------------------------------------

int onRepaint(Zhandle* element, double, double) {
  if (TabsData* d = recordOf(element)) repaint(d);
  return ZOP_DEFAULT;
}

void mapCanvas(Zhandle* element) {
  TabsData* d = recordOf(element);
  // The layout below can send another resize, which leads back here; laying stops that recursion,
  // and an existing canvas means the work is done.
  if (!d || d->canvas || d->laying) return;
  if (ZopGetAttribute(element, "WID")) {
    d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
    d->press = 0;
  }
  Zhandle* dialog = ZopGetDialog(element);
  if (!dialog) return;
  // currentSize makes the drawing buffer only when there is a canvas, so the dialog is laid out
  // again after the canvas is created.
  d->laying = true;
  zopLayoutCompute(dialog);
  zopwinApplyLayout(dialog);
  // If the layout destroyed the control, there is no flag left to reset.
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
  // The pair of key codes depends on the direction of the strip. A matching key is used up with
  // ZOP_IGNORE, even if the change is then refused, and others are passed on.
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
  const int stripLength = length(d);
  int v;
  if (horizontal(d)) {
    if (across > kButton) return 0;
    // v counts pixels into the button area: 1 to 17 is previous, 18 to 34 the list, and 35 and up
    // next.
    v = along - (stripLength - kButtons);
  } else {
    if (stripLength - 1 - along > kButton) return 0;
    // On a vertical strip the three buttons lie side by side across it, counted from the far side:
    // across 10 gives 39, which is next, and across 40 gives 9, which is previous.
    v = 49 - across;
  }
  if (v <= 0) return 0;
  return v > 34 ? kNext : v > 17 ? kList : kPrevious;
}

// The tab at strip point (along, across) as the strip is drawn, or -1.
int tabAt(const TabsData* d, int along, int across) {
  if (across > d->strip - 2) return -1;
  const int n = count(d);
  // Must follow the same positions as the drawing. The row starts at 0 when the first tab is
  // current and at 1 otherwise: with current 0, first 0 and extents 40 and 60, points 0 to 39 hit
  // tab 0 and 40 to 99 tab 1. The sum is a long long so that many wide tabs cannot overflow it.
  long long p = d->current != 0 ? 1 : 0;
  auto hit = [&](long long e) { return p <= along && along <= p + e - 1; };
  // A cut-off tab in front of the range takes up room too; leaving it out would shift the hits on
  // all tabs after it.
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
  // A release moves the held button's code up by 3. The test further down for b + 3 therefore
  // holds only when press and release fell on the same button.
  if (button == ZOP_BUTTON1 && !pressed && d->press >= kNext && d->press <= kPrevious) d->press += 3;
  if (button != ZOP_BUTTON1) return ZOP_DEFAULT;
  // The strip as last drawn, unless the pages changed since (or it was never drawn).
  if (syncPages(d) || d->extents.size() != d->tabs.size()) computeRange(d);
  if (count(d) == 0) return ZOP_DEFAULT;
  const int width = d->width, height = d->height, strip = d->strip, stripLength = length(d);
  int along, across;
  // Turns the point into strip coordinates so the hit tests need not know the side. across is 0
  // next to the pages and grows outwards: with a strip of 24 at the top, y 20 gives 3 and y 0
  // gives 23; at the bottom of a height of 200, y 176 gives 0.
  switch (d->type) {
    case kTop: along = x, across = strip - 1 - y; break;
    case kBottom: along = x, across = y - (height - strip); break;
    case kLeft: along = y, across = strip - 1 - x; break;
    default: along = y, across = x - (width - strip); break;
  }
  if (along < 0 || along > stripLength - 1 || across < 0 || across > strip - 1) {
    // Releasing outside the strip lets go of a held button without acting.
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
  // A button was pressed but the release came over the tabs: the press is cancelled and redrawn,
  // and the tab below is not chosen.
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
  // The buffer canvas is about to be killed and must not be made active again at the end.
  if (previous == d->bufferCanvas) previous = nullptr;
  // Moves the active canvas off the buffer first; the canvas then goes before the image it draws
  // on.
  if (d->canvas) vekActivate(d->canvas);
  if (d->bufferCanvas) vekKillCanvas(d->bufferCanvas);
  if (d->bufferImage) vekKillImage(d->bufferImage);
  d->bufferCanvas = nullptr;
  d->bufferImage = nullptr;
  vekActivate(previous);
}

void makeBuffer(TabsData* d) {
  killBuffer(d);
  // Read after killBuffer, so it cannot be the canvas just killed. The caller has checked that
  // d->canvas exists.
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->canvas);
  d->bufferImage = vekCreateImage(d->width, d->height);
  if (d->bufferImage) d->bufferCanvas = vekCreateCanvas(vekContextServerImage(), d->bufferImage);
  // An image without a canvas is of no use, so buffer image and canvas are either both there or
  // both NULL.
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
  // The first page gives the character height of the whole strip; without pages the control itself
  // does.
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
    // Sizes only widen a tab, and the page's own is tried first. For a text of 30, a page size of
    // 50 with a control size of 80 gives 50; a page size of 20 gives 80; with both below 30 the
    // text decides.
    if (own > text) text = own;
    else if (controlSize > text) text = controlSize;
    t.text = text;
    widest = std::max(widest, text);
  }
  computeExtents(d);
  if (horizontal(d)) d->strip = d->charHeight + 2 * 1 + 2 * kVMargin + 1;
  else d->strip = std::max(widest + 2 * 1 + 2 * kMargin, kButtons) + 1;
  // The 20 is a margin of 10 on both sides of the pages, as position places them: pages of 300x200
  // under a strip of 24 need 320x244. The sums are long long so they cannot overflow before the
  // cap.
  long long nw = horizontal(d) ? w + 20LL : w + d->strip + 20LL;
  long long nh = horizontal(d) ? h + d->strip + 20LL : h + 20LL;
  zopSetNaturalWidth(element, static_cast<int>(std::min<long long>(nw, 1 << 24)));
  zopSetNaturalHeight(element, static_cast<int>(std::min<long long>(nh, 1 << 24)));
  return 3;
}

void currentSize(Zhandle* element, int w, int h) {
  TabsData* d = recordOf(element);
  if (!d) return zopClassDefaultSetCurrentSize(element, w, h);
  d->width = w;
  d->height = h;
  zopSetCurrentWidth(element, w);
  zopSetCurrentHeight(element, h);
  if (Zhandle* box = pagesOf(d)) {
    // Takes off what naturalSize added, so 320x244 with a strip of 24 gives the box 300x200 again.
    if (horizontal(d)) zopMethodSetCurrentSize(box, w - 20, h - d->strip - 20);
    else zopMethodSetCurrentSize(box, w - d->strip - 20, h - 20);
  }
  // The image has a fixed size, so it is remade for each new one. Before mapping there is no
  // canvas, and mapCanvas brings the layout back here later.
  if (d->canvas) makeBuffer(d);
}

void position(Zhandle* element, int x, int y) {
  TabsData* d = recordOf(element);
  if (!d) return zopClassDefaultSetPosition(element, x, y);
  zopSetPositionX(element, x);
  zopSetPositionY(element, y);
  Zhandle* box = pagesOf(d);
  if (!box) return;
  // Bottom and right strips lie beyond the pages, so only top and left ones push the box further
  // in.
  int px = 10, py = 10;
  if (d->type == kTop) py = d->strip + 10;
  else if (d->type == kLeft) px = d->strip + 10;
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
  // The array ends with NULL, and a NULL array means no pages. Handles no longer alive are passed
  // over.
  for (void** a = arguments; a && *a; ++a) {
    Zhandle* child = static_cast<Zhandle*>(*a);
    if (!zopHandleIsAlive(child)) continue;
    // The pages box is told by name which page to show, so each page needs one; the process-wide
    // counter keeps the generated names apart.
    if (!ZopGetName(child)) {
      char name[40];
      std::snprintf(name, sizeof name, "##$$@TABSNAME%d", nameCounter++);
      ZopSetHandle(name, child);
    }
    ZopAppend(box, child);
  }
  // Fills the empty list from the box, which also picks the current page and names it to the box.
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
  // Found by element and not through the attribute, so the record is freed even if something else
  // was stored there.
  TabsData* d = zopOwnRecord<TabsData>(element);
  if (!d) return;
  // The buffer goes first because killBuffer activates the window canvas, which must still exist
  // then.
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
  // The shades are worked out here only if no BGCOLOR was set before mapping.
  if (d->background == kUnset) {
    d->background = zopDrawEncodeColor(zopDrawBgColor(element));
    zopDrawShadowColors(d->background, &d->light, &d->mid, &d->dark);
  }
  const char* own = zopAttribGetInherited(element, "BGCOLOR");
  std::optional<std::string> remembered;
  // Copied because the attribute is stored again below, which may release the text that own points
  // at.
  if (own) remembered = own;
  // Without a background of its own the control borrows its parent's for the default mapping. It
  // is removed again afterwards, like the BORDER set here.
  if (!own) zopAttribStore(element, "BGCOLOR", zopDrawParentBgColor(element));
  zopAttribSet(element, "BORDER", "NO");
  zopClassDefaultMap(element, parent);
  if (!(d = liveRecord(element))) return;
  zopAttribStore(element, "BGCOLOR", remembered ? remembered->c_str() : nullptr);
  zopAttribSet(element, "BORDER", nullptr);
  if (Zhandle* box = pagesOf(d)) zopMethodMap(box, element);
}

// known turns false only when a predefined font name is NULL or has no mapping; setAttr then
// leaves the field as it was. A native name is taken as given, and NULL clears the field.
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
  // FONT and WIN_FONT variants share a field, so whichever is set last counts.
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
    // NULL and any unlisted text mean the top side.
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
    // Set from code, the change skips TABCHANGE_CB. A name that belongs to no page of this control
    // gives -1 and is ignored.
    int index = indexOf(d, ZopGetHandle(value));
    if (index < 0) return;
    d->current = index;
    zopTabsShow(d);
  } else if (std::strcmp(name, "ALIGNMENT") == 0) {
    if (Zhandle* box = pagesOf(d)) ZopStoreAttribute(box, "ALIGNMENT", value);
    zopClassDefaultSetAttr(element, name, value);
  } else if (std::strcmp(name, "ACTION") == 0) {
    // The control draws itself through ACTION, so whatever function is given, its own repaint
    // callback is put back.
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
    // Synced first, so that if the shown page was removed the box already names its successor.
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
  // The first NULL ends the list, so callers must close it with one; a NULL first argument gives a
  // control without pages.
  for (Zhandle* c = first; c; c = va_arg(args, Zhandle*)) children.push_back(c);
  va_end(args);
  // create walks the array up to this NULL.
  children.push_back(nullptr);
  return ZopTabsv(children.data());
}
