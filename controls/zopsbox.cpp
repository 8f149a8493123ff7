// The sbox: its class methods (sizes, position, map), attributes, and the bar's button, motion
// and focus callbacks that drag its size.
#include "zopsbox.h"

#include <win32/user.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zoprecords.h"

namespace {

// Makes a container that the user resizes by dragging a 5-pixel bar. The element is a canvas
// holding a horizontal box with the child and a second canvas as the bar, and one SboxData per
// element ties the three together. The size methods compute into that record and position reads
// the offsets currentSize left there. A drag writes a new width or height into the record and lays
// the dialog out again, so the same methods apply it. The drag state is shared by all sboxes.
constexpr char kRecordName[] = "sbox_internal_data";
// Bits, so that one mask tests a pair of sides; setAttr stores just one of them at a time, which
// is what oneSide asks for.
enum { kNorth = 1, kSouth = 2, kWest = 4, kEast = 8 };

struct SboxData {
  Zhandle* bar = nullptr;
  Zhandle* box = nullptr;
  Zhandle* sbox = nullptr;
  // -1 stands for no size chosen yet: the std::max calls in naturalSize then yield the minimum.
  int width = -1, height = -1;
  int childWidth = 0, childHeight = 0;
  int childX = 0, childY = 0;
  int minWidth = 0, minHeight = 0;
  int direction = kEast;
  bool cursorSaved = false;
  std::string savedCursor;  // a copy: the bar's table may free its own at the next store
  bool savedCursorNone = true;
};

// One drag at a time, over all sboxes.
struct Drag {
  // Non-null while a drag runs. The other fields keep the cursor and the size at the press, and
  // each motion is measured from them.
  Zhandle* bar = nullptr;
  int x = 0, y = 0;
  int width = 0, height = 0;
} drag;

// The attribute is stored on the sbox alone, so the bar's callbacks have to find it by
// inheritance. The class methods look locally, which keeps an sbox inside another from picking up
// the outer one's record.
SboxData* recordOf(Zhandle* element, bool inherited) {
  return zopKnownRecord<SboxData>(inherited ? zopAttribGetInherited(element, kRecordName)
                                                  : zopAttribGetLocal(element, kRecordName));
}

bool horizontal(const SboxData* d) { return d->direction & (kWest | kEast); }
bool vertical(const SboxData* d) { return d->direction & (kNorth | kSouth); }
// The width the bar takes away from the child: 5 for a west or east bar, 0 for a north or south
// one.
int hbar(const SboxData* d) { return (d->direction & kWest ? 5 : 0) + (d->direction & kEast ? 5 : 0); }
int vbar(const SboxData* d) { return (d->direction & kNorth ? 5 : 0) + (d->direction & kSouth ? 5 : 0); }
bool oneSide(const SboxData* d) {
  return d->direction == kNorth || d->direction == kSouth || d->direction == kWest ||
         d->direction == kEast;
}

void relayout(SboxData* d) {
  Zhandle* dialog = ZopGetDialog(d->sbox);
  if (!dialog) return;
  zopLayoutCompute(dialog);
  zopwinApplyLayout(dialog);
}

// Reads text such as "640x480" into 640 and 480. On failure x and y stay unset, so callers must
// test the result before using them.
bool cursorPos(int* x, int* y) {
  int v[2];
  const char* text = ZopGetGlobal("CURSORPOS");
  if (!text || zopReadInts(text, "x", v) != 2) return false;
  *x = v[0];
  *y = v[1];
  return true;
}

int naturalSize(Zhandle* element) {
  SboxData* d = recordOf(element, false);
  if (!d) return zopClassDefaultSetNaturalSize(element);
  zopMethodSetNaturalSize(d->box);
  zopSetNaturalWidth(d->bar, 5);
  zopSetNaturalHeight(d->bar, 5);
  d->minWidth = zopGetNaturalWidth(d->box) + hbar(d);
  d->minHeight = zopGetNaturalHeight(d->box) + vbar(d);
  // The axis the bar drags keeps its size but never drops below the child's; the other axis
  // follows the child. With a child of 100x40, an east bar and width -1, minWidth is 105 and the
  // sbox becomes 105x40; after a drag to 160 it stays 160 and the box gets 155.
  d->width = horizontal(d) ? std::max(d->width, d->minWidth) : d->minWidth;
  d->height = vertical(d) ? std::max(d->height, d->minHeight) : d->minHeight;
  if (horizontal(d)) {
    zopSetNaturalWidth(d->bar, 5);
    zopSetNaturalHeight(d->bar, d->height);
  } else {
    zopSetNaturalWidth(d->bar, d->width);
    zopSetNaturalHeight(d->bar, 5);
  }
  zopSetNaturalWidth(d->box, d->width - hbar(d));
  zopSetNaturalHeight(d->box, d->height - vbar(d));
  zopSetNaturalWidth(element, d->width);
  zopSetNaturalHeight(element, d->height);
  return 0;
}

void currentSize(Zhandle* element, int w, int h) {
  SboxData* d = recordOf(element, false);
  if (!d) return zopClassDefaultSetCurrentSize(element, w, h);
  // On the drag axis the record wins over the size handed in, or the layout would undo the drag.
  // An east bar with width 160 that is given 300x80 ends at 160x80, with 155x80 for the child.
  if (horizontal(d)) w = d->width;
  if (vertical(d)) h = d->height;
  d->width = w;
  d->height = h;
  d->childWidth = w - hbar(d);
  d->childHeight = h - vbar(d);
  d->childX = d->direction & kWest ? 5 : 0;
  d->childY = d->direction & kNorth ? 5 : 0;
  zopSetCurrentWidth(element, w);
  zopSetCurrentHeight(element, h);
  zopLayoutCurrentSize(d->box, d->childWidth, d->childHeight);
  zopSetCurrentWidth(d->bar, vertical(d) ? w : 5);
  zopSetCurrentHeight(d->bar, vertical(d) ? 5 : h);
}

void position(Zhandle* element, int, int) {
  SboxData* d = recordOf(element, false);
  if (!d) return;
  // An east or south bar sits at the far edge, at x 155 for a width of 160. A west or north bar
  // sits at 0, and childX or childY has moved the child 5 pixels to make room.
  zopLayoutPosition(d->bar, d->direction == kEast ? d->width - 5 : 0,
                    d->direction == kSouth ? d->height - 5 : 0);
  zopLayoutPosition(d->box, d->childX, d->childY);
  zopwinApplyLayout(d->box);
  zopwinApplyLayout(d->bar);
}

int onButton(Zhandle* bar, int, int pressed, int, int, const char*) {
  SboxData* d = recordOf(bar, true);
  if (!d) return ZOP_DEFAULT;
  if (pressed) {
    // A second press during a drag must not replace the starting point.
    if (drag.bar || !oneSide(d)) return ZOP_DEFAULT;
    int x, y;
    if (!cursorPos(&x, &y)) return ZOP_DEFAULT;
    drag = {bar, x, y, d->width, d->height};
    // The bar is only 5 pixels thick; with the capture it goes on getting mouse messages when the
    // cursor runs ahead of it.
    if (HWND w = static_cast<HWND>(zopGetNativeHandle(bar))) SetCapture(w);
  } else {
    drag.bar = nullptr;
  }
  return ZOP_DEFAULT;
}

// Passing NULL for a cursor that was not set keeps "none" apart from an empty text.
void restoreCursor(SboxData* d) {
  if (!d->cursorSaved) return;
  ZopStoreAttribute(d->bar, "CURSOR", d->savedCursorNone ? nullptr : d->savedCursor.c_str());
  d->cursorSaved = false;
}

int onMotion(Zhandle* bar, int, int, const char*) {
  SboxData* d = recordOf(bar, true);
  if (!d) return ZOP_DEFAULT;
  if (drag.bar && drag.bar != bar) return ZOP_DEFAULT;
  if (drag.bar == bar) {
    int x, y;
    if (!cursorPos(&x, &y)) return ZOP_DEFAULT;
    // Measured from the press and not from the previous motion, so steps cut off by the clamp do
    // not add up to an offset between cursor and bar.
    long dx = static_cast<long>(x) - drag.x, dy = static_cast<long>(y) - drag.y;
    // A west or north bar enlarges the sbox when it moves towards smaller coordinates: from x 500
    // to 480, dx turns from -20 to 20 and a width of 200 becomes 220.
    if (d->direction == kWest) dx = -dx;
    if (d->direction == kNorth) dy = -dy;
    long w = drag.width + dx, h = drag.height + dy;
    // The lower bound comes from the last naturalSize and keeps the child at its natural size; the
    // upper one keeps the result well inside an int.
    if (horizontal(d) && w != d->width) d->width = static_cast<int>(std::clamp<long>(w, d->minWidth, 1 << 24));
    if (vertical(d) && h != d->height) d->height = static_cast<int>(std::clamp<long>(h, d->minHeight, 1 << 24));
    relayout(d);
    return ZOP_DEFAULT;
  }
  if (oneSide(d)) {
    // Saved once only: at the next motion the attribute already holds the resize cursor, which
    // would overwrite the original.
    if (!d->cursorSaved) {
      const char* old = ZopGetAttribute(bar, "CURSOR");
      d->savedCursorNone = !old;
      d->savedCursor = old ? old : "";
      d->cursorSaved = true;
    }
    ZopSetAttribute(bar, "CURSOR", horizontal(d) ? "RESIZE_W" : "RESIZE_N");
  } else {
    restoreCursor(d);
  }
  return ZOP_DEFAULT;
}

// Ends the drag whichever element lost the focus; the size reached so far stays.
int onKillFocus(Zhandle*, int) {
  if (drag.bar) {
    ReleaseCapture();
    drag.bar = nullptr;
  }
  return ZOP_DEFAULT;
}

Zhandle* create(Zclass*, void** arguments) {
  Zhandle* child = arguments ? static_cast<Zhandle*>(arguments[0]) : nullptr;
  auto* d = new SboxData;
  d->box = ZopHbox(child, nullptr);
  d->sbox = ZopCanvas("");
  d->bar = ZopCanvas("");
  if (!d->box || !d->sbox || !d->bar) {
    // Any of the three may have failed, so those that exist are destroyed before giving up.
    for (Zhandle* e : {d->box, d->sbox, d->bar})
      if (e) ZopDestroy(e);
    delete d;
    return nullptr;
  }
  // recordOf accepts only pointers in this set; without the entry the methods would act as if
  // there were no record.
  zopLiveRecords<SboxData>().insert(d);
  ZopAppend(d->sbox, d->box);
  ZopAppend(d->sbox, d->bar);
  ZopSetAttribute(d->sbox, "BORDER", "NO");
  ZopSetAttribute(d->bar, "BORDER", "YES");
  ZopSetAttribute(d->bar, "EXPAND", "NO");
  ZopSetAttribute(d->bar, "BGCOLOR", "200 200 200");
  zopAttribSet(d->sbox, kRecordName, d);
  zopAttribSet(d->bar, "BUTTON_CB", "zopsbox_button_cb");
  zopAttribSet(d->bar, "KILLFOCUS_CB", "zopsbox_killfocus_cb");
  zopAttribSet(d->bar, "MOTION_CB", "zopsbox_motion_cb");
  return d->sbox;
}

void destroy(Zhandle* element) {
  SboxData* d = recordOf(element, false);
  if (!d) return;
  if (drag.bar == d->bar) {  // a drag of this bar ends with it
    ReleaseCapture();
    drag.bar = nullptr;
  }
  // The attribute and the set entry go before the memory does, so a later callback or a second
  // destroy finds no record and returns early.
  zopAttribSet(element, kRecordName, nullptr);
  zopLiveRecords<SboxData>().erase(d);
  delete d;
}

void map(Zhandle* element, Zhandle* parent) {
  // The element is mapped first because the box and the bar are mapped with it as their parent.
  zopClassDefaultMap(element, parent);
  SboxData* d = recordOf(element, false);
  if (!d) return;
  zopMethodMap(d->box, element);
  zopMethodMap(d->bar, element);
  zopMethodSetNaturalSize(d->box);
  zopMethodSetNaturalSize(d->bar);
}

void setAttr(Zhandle* element, const char* name, const char* value) {
  SboxData* d = recordOf(element, false);
  if (!d || !name) return zopClassDefaultSetAttr(element, name, value);
  bool mapped = ZopGetAttribute(element, "WID") != nullptr;
  if (std::strcmp(name, "COLOR") == 0) {
    ZopStoreAttribute(d->bar, "BGCOLOR", value);  // a copy: the caller keeps its text
  } else if (std::strcmp(name, "RASTERSIZE") == 0) {
    int v[2];
    if (value && mapped) {
      if (zopReadInts(value, "x", v) == 2) {
        d->width = v[0];
        d->height = v[1];
        relayout(d);
      }
    } else {
      d->width = d->height = -1;
    }
  } else if (std::strcmp(name, "SIZE") == 0) {
    if (mapped) {
      // Starts from the present size, so a dimension the helper does not write stays as it is.
      int w = d->width, h = d->height;
      zopGetSizeAttribute(element, &w, &h);
      d->width = w;
      d->height = h;
      relayout(d);
    }
  } else if (std::strcmp(name, "DIRECTION") == 0) {
    static const struct { const char* name; int side; } sides[] = {
        {"NORTH", kNorth}, {"SOUTH", kSouth}, {"WEST", kWest}, {"EAST", kEast}};
    // A NULL or unknown side leaves the direction alone; a new one shows at the next layout.
    for (const auto& s : sides)
      if (value && std::strcmp(value, s.name) == 0) d->direction = s.side;
  } else {
    zopClassDefaultSetAttr(element, name, value);
  }
}

char* getAttr(Zhandle* element, const char* name) {
  // Writable arrays because the method returns char*. These answers hold whatever was stored under
  // the names.
  static char no[] = "NO", zero[] = "0", none[] = "0x0";
  if (recordOf(element, false) && name) {
    if (std::strcmp(name, "EXPAND") == 0 || std::strcmp(name, "SCROLLBAR") == 0) return no;
    if (std::strcmp(name, "GAP") == 0) return zero;
    if (std::strcmp(name, "MARGIN") == 0) return none;
  }
  return zopClassDefaultGetAttr(element, name);
}

}  // namespace

void zopSboxOpen() {
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("sbox", "C");
  zopClassSetMethods(cls, {.setNaturalSize = naturalSize,
                           .setCurrentSize = currentSize,
                           .setPosition = position,
                           .create = create,
                           .destroy = destroy,
                           .map = map,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
  ZopSetFunction("zopsbox_killfocus_cb", zopCallbackCast<Zcallback>(onKillFocus));
  // The static_cast makes the compiler check onButton against ZopButtonCb before the type is
  // erased.
  ZopSetFunction("zopsbox_button_cb", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onButton)));
  ZopSetFunction("zopsbox_motion_cb", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(onMotion)));
}

Zhandle* ZopSbox(Zhandle* child) { return ZopCreateWithChildren("sbox", child, nullptr); }
