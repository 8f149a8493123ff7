// The val control: class methods, attributes, drawing into an off-screen server image, and the
// mouse, key, wheel and focus callbacks that move its value.
#include "zopval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "vek.h"
#include "zopattrib.h"
#include "zopbuffer.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zopdraw.h"
#include "zophandle.h"
#include "zoprecords.h"
#include "zopshaded.h"

namespace {

// The attribute that ties an element to its ValData; zopValOpen registers it as a pointer
// attribute.
constexpr char kRecordName[] = "VALUATOR_DATA";

struct ValData;
typedef void (*ValDraw)(ValData* d);
typedef void (*ValPosition)(ValData* d, int x, int y);

// State of one control, created in create and released through destroy. The handlers change value
// directly and then repaint, so this record, not the attribute text, holds the current value.
struct ValData {
  ZopBuffer buf;
  vekColor face = 0, light = 0, mid = 0, dark = 0;
  // True between a press and its release, by mouse or key. It lets motion count as a drag and
  // tells a repeated key from a first press.
  bool held = false;
  bool focus = false;
  int ticks = 0;
  bool active = true;
  // step and pageStep are fractions of max - min, not amounts: over a range of 0 to 200 the
  // defaults move the value by 2 and 20.
  double value = 0, step = 0.01, pageStep = 0.1, min = 0, max = 1;
  // Both are set together by applyType, so the drawn orientation and the mouse mapping agree.
  ValDraw draw = nullptr;
  ValPosition position = nullptr;
};

// The callers test for NULL, so a callback on an element without a record does nothing.
ValData* recordOf(Zhandle* element) {
  return zopKnownRecord<ValData>(zopAttribGetLocal(element, kRecordName));
}

void clampValue(ValData* d) {
  if (d->value > d->max) d->value = d->max;
  else if (d->value < d->min) d->value = d->min;
}

// Where the value lies in the range: -50 to 50 with value 0 gives 0.5. An empty range gives 0
// rather than a division by zero.
double ratio(const ValData* d) {
  double span = d->max - d->min;
  return span != 0 ? (d->value - d->min) / span : 0;
}

// Tick positions: i x length / (ticks - 1) in 64 bits; more ticks than pixels draw the same.
long tickAt(long i, long length, long ticks) { return i * length / (ticks - 1); }
// Caps the ticks at one per pixel: 1000 ticks on 124 pixels become 124. The floor of 3 keeps a
// tiny extent from dropping the ticks, while a request for 2 or fewer still draws none.
long tickCount(const ValData* d, int extent) { return std::min<long>(d->ticks, std::max(extent, 3)); }

// Drawing y grows upwards from the minimum, while mouse y grows downwards; positionVertical does
// the flip.
void drawVertical(ValData* d) {
  int w = d->buf.width, h = d->buf.height;
  int cx = (w - 4) / 2;
  zopDrawSunkenRect(cx, 12, cx + 3, h - 12, d->light, d->mid, d->dark);
  long ticks = tickCount(d, h);
  if (ticks > 2) {
    for (long i = 0; i <= ticks - 1; ++i) {
      // The last tick is set directly on the end of the travel, the others by integer division.
      // With a height of 124 and 5 ticks they fall at 13, 37, 62, 86 and 111.
      int y = i < ticks - 1 ? static_cast<int>(tickAt(i, h - 26, ticks) + 13) : h - 13;
      zopDrawHorizMark(1, 4, y, d->light, d->dark);
      zopDrawHorizMark(w - 5, w - 2, y, d->light, d->dark);
    }
  }
  int hx = (w - 16) / 2;
  // The handle's centre travels from 13 to h - 13, the same span as the ticks. At height 124 it is
  // 13 for the minimum and 111 for the maximum, so the handle, 12 below to 11 above, stays inside
  // the image.
  int hy = static_cast<int>(std::trunc((h - 26) * ratio(d) + 12 + 1));
  zopDrawRaisedRect(hx, hy - 12, hx + 15, hy + 11, d->light, d->mid, d->dark);
  vekForeground(d->face);
  // vekBox takes both x values and then both y values, unlike the rectangle helpers, which take
  // one corner and then the other.
  vekBox(hx + 1, hx + 13, hy - 10, hy + 10);
  zopDrawHorizMark(hx + 2, hx + 12, hy, d->light, d->dark);
}

// The vertical layout with the axes swapped: the minimum is at the left, and no flip is needed
// because mouse x grows the same way.
void drawHorizontal(ValData* d) {
  int w = d->buf.width, h = d->buf.height;
  int cy = (h - 4) / 2;
  zopDrawSunkenRect(12, cy, w - 12, cy + 3, d->light, d->mid, d->dark);
  long ticks = tickCount(d, w);
  if (ticks > 2) {
    for (long i = 0; i <= ticks - 1; ++i) {
      int x = i < ticks - 1 ? static_cast<int>(tickAt(i, w - 26, ticks) + 13) : w - 13;
      zopDrawVertMark(x, 1, 4, d->light, d->dark);
      zopDrawVertMark(x, h - 5, h - 2, d->light, d->dark);
    }
  }
  // A width of 124 and a ratio of 0.5 give 62, the middle of the travel from 13 to 111.
  int hx = static_cast<int>(std::trunc((w - 26) * ratio(d) + 12 + 1));
  int hy = (h - 16) / 2;
  zopDrawRaisedRect(hx - 12, hy, hx + 11, hy + 15, d->light, d->mid, d->dark);
  vekForeground(d->face);
  vekBox(hx - 11, hx + 9, hy + 1, hy + 13);
  zopDrawVertMark(hx, hy + 3, hy + 13, d->light, d->dark);
}

// A track of no length leaves the value where it is.
void positionVertical(ValData* d, int, int y) {
  // Leaves a margin of 12 pixels at each end, about half the handle's length.
  int track = d->buf.height - 24;
  if (track <= 0) return;
  // Height - y - 1 turns the mouse's downward y into a distance from the bottom. At height 124 the
  // track is 100, and y = 61 gives 50 / 100, half the range. Points in the margins overshoot and
  // are clamped.
  d->value = d->min + (d->max - d->min) * (d->buf.height - y - 1 - 12) / track;
  clampValue(d);
}

void positionHorizontal(ValData* d, int x, int) {
  int track = d->buf.width - 24;
  if (track <= 0) return;
  // At width 124, x = 62 gives 50 / 100, half the range; x = 5 gives a negative share, which the
  // clamp turns into the minimum.
  d->value = d->min + (d->max - d->min) * (x - 12) / track;
  clampValue(d);
}

int onResize(Zhandle* element, int, int) {
  if (ValData* d = recordOf(element)) zopBufferResize(&d->buf, element);
  return ZOP_DEFAULT;
}

void repaint(Zhandle* element, ValData* d) { zopShadedRepaint(element, d, onResize); }

int onRepaint(Zhandle* element, double, double) {
  if (ValData* d = recordOf(element)) repaint(element, d);
  return ZOP_DEFAULT;
}

// A press moves the value to the pointer. A release keeps the value of the last press or motion,
// and counts only if a press was seen.
int onButton(Zhandle* element, int button, int pressed, int x, int y, const char*) {
  ValData* d = recordOf(element);
  if (!d || !d->active || button != '1') return ZOP_DEFAULT;
  if (pressed) {
    if (d->position) d->position(d, x, y);
    repaint(element, d);
    // Set before the report, because the application's callback may destroy the control; the
    // record isn't touched after it.
    d->held = true;
    zopShadedReport(element, "BUTTON_PRESS_CB", d->value);
  } else if (d->held) {
    repaint(element, d);
    d->held = false;
    zopShadedReport(element, "BUTTON_RELEASE_CB", d->value);
  }
  return ZOP_DEFAULT;
}

int onMotion(Zhandle* element, int x, int y, const char* status) {
  ValData* d = recordOf(element);
  // The third character of status tells whether button 1 is down, so the length is checked before
  // it is read.
  if (!d || !d->active || !d->held || !status || std::strlen(status) < 3 || status[2] != '1')
    return ZOP_DEFAULT;
  if (d->position) d->position(d, x, y);
  repaint(element, d);
  zopShadedReport(element, "MOUSEMOVE_CB", d->value);
  return ZOP_DEFAULT;
}

// A value less than one step from the minimum becomes the minimum, which removes the rounding rest
// that repeated steps down can leave. With 0 to 1 and step 0.01, 0.004 becomes 0 while 0.01 stays.
void snapToMin(ValData* d) {
  if (std::fabs(d->value - d->min) < (d->max - d->min) * d->step) d->value = d->min;
}

// Maps a held key to the same reports as a mouse drag: press, moves while it repeats, release. The
// codes are those the tree's header names, so 327 (Home) goes to the maximum and 335 (End) to the
// minimum.
int onKey(Zhandle* element, int key, int pressed) {
  ValData* d = recordOf(element);
  if (!d || !d->active) return ZOP_DEFAULT;
  double span = d->max - d->min;
  double change = 0;
  bool known = true;
  switch (key) {
    // These two set the value outright further down; listing them here just marks them as known.
    case 327: case 335: break;
    case 328: case 333: change = span * d->step; break;
    case 331: case 336: change = -span * d->step; break;
    case 329: change = span * d->pageStep; break;
    case 337: change = -span * d->pageStep; break;
    default: known = false;
  }
  // Must come before the release branch, or letting go of an unrelated key would report a release.
  if (!known) return ZOP_DEFAULT;
  if (!pressed) {
    d->held = false;
    repaint(element, d);
    zopShadedReport(element, "BUTTON_RELEASE_CB", d->value);
    return ZOP_DEFAULT;
  }
  if (key == 327) d->value = d->max;
  else if (key == 335) d->value = d->min;
  else d->value += change;
  // Clamping comes first so that the snap sees a value within the range.
  clampValue(d);
  snapToMin(d);
  repaint(element, d);
  // The first press reports a button press; repeats before the release report moves.
  if (!d->held) {
    d->held = true;
    zopShadedReport(element, "BUTTON_PRESS_CB", d->value);
  } else {
    zopShadedReport(element, "MOUSEMOVE_CB", d->value);
  }
  return ZOP_DEFAULT;
}

int onWheel(Zhandle* element, float delta, int, int, const char*) {
  ValData* d = recordOf(element);
  // A NaN delta would make the value NaN, and clampValue would let it through because both its
  // comparisons are false.
  if (!d || !d->active || !std::isfinite(delta)) return ZOP_DEFAULT;
  // Delta counts steps: over 0 to 100 with step 0.01, a delta of 2 adds 2.
  d->value += delta * d->step * (d->max - d->min);
  clampValue(d);
  snapToMin(d);
  repaint(element, d);
  // A wheel turn has no release event of its own, so each one reports a press and a release; held
  // is left alone.
  zopShadedReport(element, "BUTTON_PRESS_CB", d->value);
  if (!zopHandleIsAlive(element)) return ZOP_DEFAULT;  // the press callback destroyed it
  zopShadedReport(element, "BUTTON_RELEASE_CB", d->value);
  return ZOP_DEFAULT;
}

// Sets the drawing, the mouse mapping and the default size as one unit. Anything but "VERTICAL",
// NULL included, gives a horizontal control. Changing the type later also replaces RASTERSIZE.
void applyType(Zhandle* element, ValData* d, const char* type) {
  if (type && std::strcmp(type, "VERTICAL") == 0) {
    zopAttribSet(element, "TYPE", "VERTICAL");
    zopAttribSet(element, "RASTERSIZE", "28x124");
    d->draw = drawVertical;
    d->position = positionVertical;
  } else {
    zopAttribSet(element, "TYPE", "HORIZONTAL");
    zopAttribSet(element, "RASTERSIZE", "124x28");
    d->draw = drawHorizontal;
    d->position = positionHorizontal;
  }
}

Zhandle* create(Zclass*, void** arguments) {
  Zhandle* element = ZopCanvas("");
  // Checked before the record is allocated, so a failed canvas leaves nothing to free.
  if (!element) return nullptr;
  auto* d = new ValData;
  // Entered among the live records before the element refers to it, so that recordOf can find it.
  zopLiveRecords<ValData>().insert(d);
  zopAttribSet(element, kRecordName, d);
  zopAttribSet(element, "EXPAND", "NO");
  zopAttribSet(element, "BORDER", "NO");
  zopAttribSet(element, "SCROLLBAR", "NO");
  // Joins an element attribute, the callback's name and its function. The attribute stores just
  // the name, and ZopSetFunction binds that name to the function.
  struct Callback {
    const char* attribute;
    const char* name;
    Zcallback function;
  } callbacks[] = {
      {"RESIZE_CB", "zopvaluator_resize", zopCallbackCast<Zcallback>(static_cast<ZopResizeCb>(onResize))},
      {"ACTION", "zopvaluator_repaint", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onRepaint))},
      {"BUTTON_CB", "zopvaluator_button", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onButton))},
      {"MOTION_CB", "zopvaluator_motion", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(onMotion))},
      {"GETFOCUS_CB", "zopvaluator_getfocus", zopShadedGetFocus<ValData, recordOf, repaint>},
      {"KILLFOCUS_CB", "zopvaluator_killfocus", zopCallbackCast<Zcallback>(zopShadedKillFocus<ValData, recordOf, repaint>)},
      {"WHEEL_CB", "zopvaluator_wheel", zopCallbackCast<Zcallback>(static_cast<ZopWheelCb>(onWheel))},
      {"KEYPRESS_CB", "zopvaluator_keypress", zopCallbackCast<Zcallback>(static_cast<ZopKeypressCb>(onKey))},
  };
  for (const Callback& c : callbacks) zopAttribSet(element, c.attribute, c.name);
  // The names are shared by all val controls; creating another one binds them to the same
  // functions again.
  for (const Callback& c : callbacks) ZopSetFunction(c.name, c.function);
  const char* type = arguments && arguments[0] ? static_cast<const char*>(arguments[0]) : nullptr;
  // Comes after the record exists, because it fills in draw and position.
  applyType(element, d, type);
  return element;
}

void destroy(Zhandle* element) {
  if (ValData* d = recordOf(element)) zopShadedDestroy(element, d, kRecordName);
}

void map(Zhandle* element, Zhandle* parent) {
  zopClassDefaultMap(element, parent);
  ValData* d = recordOf(element);
  if (!d) return;
  // The limits are read before VALUE, which falls back to the minimum and is clamped to both. With
  // MIN 10 and MAX 20, a missing VALUE gives 10 and a VALUE of 50 gives 20.
  zopReadFinite(zopAttribGetInherited(element, "MIN"), 0, &d->min);
  zopReadFinite(zopAttribGetInherited(element, "MAX"), 1, &d->max);
  const char* value = zopAttribGetInherited(element, "VALUE");
  if (!value || !zopReadFinite(value, d->min, &d->value)) d->value = d->min;
  clampValue(d);
}

// Applies a class attribute; false for names the class leaves to the canvas.
bool setClassAttr(Zhandle* element, ValData* d, const char* name, const char* value) {
  if (std::strcmp(name, "VALUE") == 0) {
    // Clamped to the limits in force now, so a wider MAX should be set before a VALUE that needs
    // it: with the default maximum of 1, a VALUE of 50 becomes 1.
    if (zopReadFinite(value, 0, &d->value)) clampValue(d);
  } else if (std::strcmp(name, "MIN") == 0) {
    if (zopReadFinite(value, 0, &d->min)) clampValue(d);
  } else if (std::strcmp(name, "MAX") == 0) {
    if (zopReadFinite(value, 1, &d->max)) clampValue(d);
  } else if (std::strcmp(name, "STEP") == 0) {
    zopReadFinite(value, 0.01, &d->step);
  } else if (std::strcmp(name, "PAGESTEP") == 0) {
    zopReadFinite(value, 0.1, &d->pageStep);
  } else if (std::strcmp(name, "SHOWTICKS") == 0) {
    int n = 0;
    // NULL or unreadable text gives 0, which draws no ticks.
    if (value && !zopReadInt(value, &n)) n = 0;
    d->ticks = n;
  } else if (std::strcmp(name, "ACTIVE") == 0) {
    // NULL turns the control on, as does "YES"; other texts turn it off, and the mouse, key and
    // wheel handlers then ignore input.
    d->active = !value || std::strcmp(value, "YES") == 0;
  } else if (std::strcmp(name, "TYPE") == 0) {
    applyType(element, d, value);
  } else {
    return false;
  }
  return true;
}

void setAttr(Zhandle* element, const char* name, const char* value) {
  ValData* d = recordOf(element);
  if (d && name) setClassAttr(element, d, name, value);
  // Class attributes are passed on too, after the record has taken them.
  zopClassDefaultSetAttr(element, name, value);
  // Before the control has a WID and a ready buffer there is nothing to draw into; the change then
  // shows at the first repaint.
  if (d && ZopGetAttribute(element, "WID") && zopBufferReady(&d->buf)) repaint(element, d);
}

char* getAttr(Zhandle* element, const char* name) {
  ValData* d = recordOf(element);
  // Read from the record because the mouse, key and wheel handlers change it there.
  if (d && name && std::strcmp(name, "VALUE") == 0) return zopShadedValueText(d->value);
  return zopClassDefaultGetAttr(element, name);
}

}  // namespace

void zopValOpen() {
  // Done before the class exists, so the name is known as a pointer by the time create stores a
  // record under it.
  zopAttribAddPointer(kRecordName);
  // The "s" stands for the one string argument, the type that create reads from arguments[0].
  Zclass* cls = zopClassCreate("val", "s");
  zopClassSetMethods(cls, {.create = create,
                           .destroy = destroy,
                           .map = map,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
}

Zhandle* ZopVal(const char* type) { return ZopCreateWithChildren("val", type, nullptr); }
