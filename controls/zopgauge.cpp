// The gauge control: class methods, its attributes, and the repaint into an off-screen server
// image that is then copied to the canvas.
#include "zopgauge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "vek.h"
#include "zop.h"
#include "zopattrib.h"
#include "zopbuffer.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zopdraw.h"
#include "zoprecords.h"

namespace {

// Keeps one GaugeData record per gauge, attached to a canvas element as a pointer attribute.
// Setting an attribute changes the record and, once the element is mapped, repaints at once.
// Mapping creates the visible canvas, a resize builds an image of the same size, and a redraw
// composes frame, bar and text in that image before copying it over in one step. Callbacks that
// find no record or no canvas do nothing. When another canvas was active, the callbacks make it
// active again before they return.
constexpr char kRecordName[] = "GAUGE_DATA";
constexpr int kMaxBlocks = 20;
constexpr int kMarginLimit = 1 << 20;  // far beyond any window, far from int overflow

// Owned by the element from create to destroy. canvas stays null until the first map; image and
// imageCanvas are either both set or both null.
struct GaugeData {
  int width = 0, height = 0;
  vekImage* image = nullptr;
  vekCanvas* imageCanvas = nullptr;
  vekCanvas* canvas = nullptr;
  vekColor face, bar, light, mid, dark;
  double value = 0, min = 0, max = 1;
  std::string text;
  bool hasText = false;
  std::string font;
  bool hasFont = false;
  bool showText = true;
  bool dashed = false;
  int margin = 1;
};

// Records the class made: a "GAUGE_DATA" set by hand is never taken for one.
GaugeData* recordOf(Zhandle* element) {
  return zopKnownRecord<GaugeData>(zopAttribGetLocal(element, kRecordName));
}

// Runs after each change of VALUE, MIN or MAX, so the order of setting matters: with the default
// range 0 to 1, VALUE 50 followed by MAX 100 leaves the value at 1.
void clampValue(GaugeData* d) {
  if (d->value > d->max) d->value = d->max;
  else if (d->value < d->min) d->value = d->min;
}

// The share of the range the value fills; 0 when the range is empty.
double fraction(const GaugeData* d) {
  double span = d->max - d->min;
  return span != 0 ? (d->value - d->min) / span : 0;
}

// For v of zero or more, halves round up: 5.7 gives 6 and 2.5 gives 3.
int nearest(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

// The canvas draws on the image, so it is killed first. Clearing both pointers lets this run again
// without harm and makes the next redraw try to build a new image.
void killImage(GaugeData* d) {
  if (d->imageCanvas) vekKillCanvas(d->imageCanvas);
  if (d->image) vekKillImage(d->image);
  d->imageCanvas = nullptr;
  d->image = nullptr;
}

// The size arguments are ignored and the size is asked of the canvas itself, which is why onRedraw
// can pass zeros.
int onResize(Zhandle* element, int, int) {
  GaugeData* d = recordOf(element);
  if (!d || !d->canvas) return ZOP_DEFAULT;
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->canvas);
  vekGetCanvasSize(&d->width, &d->height, nullptr, nullptr);
  killImage(d);
  d->image = vekCreateImage(d->width, d->height);
  if (d->image) d->imageCanvas = vekCreateCanvas(vekContextServerImage(), d->image);
  // An image without a canvas is useless, so it is dropped and onRedraw will try again.
  if (d->image && !d->imageCanvas) killImage(d);
  vekActivate(previous);
  return ZOP_DEFAULT;
}

int onMap(Zhandle* element) {
  GaugeData* d = recordOf(element);
  // A canvas that already exists is kept, so mapping the element again creates nothing.
  if (!d || d->canvas) return ZOP_DEFAULT;
  d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  if (!d->canvas) return ZOP_DEFAULT;
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->canvas);
  vekGetCanvasSize(&d->width, &d->height, nullptr, nullptr);
  onResize(element, d->width, d->height);
  if (previous) vekActivate(previous);
  return ZOP_DEFAULT;
}

void drawText(GaugeData* d, int xend) {
  if (d->hasFont) vekNativeFont(d->font.c_str());
  vekTextAlignment(8);
  vekBackOpacity(1);
  int x = static_cast<int>(d->width * 0.5), y = static_cast<int>(d->height * 0.5);
  char percent[64];
  const char* s = percent;
  if (d->hasText) s = d->text.c_str();
  else std::snprintf(percent, sizeof percent, "%.1f%%", fraction(d) * 100);
  int txmin, txmax, tymin, tymax;
  vekTextBox(x, y, s, &txmin, &txmax, &tymin, &tymax);
  // The text must contrast with what lies behind it: bar colour where the bar has not reached it,
  // face colour where the bar covers it.
  if (xend < txmin) {
    vekForeground(d->bar);
    vekText(x, y, s);
  } else if (xend > txmax) {
    vekForeground(d->face);
    vekText(x, y, s);
  } else {
    // The bar ends inside the text, so the text is drawn twice at the same place, clipped to
    // either side of xend. With a text box from 70 to 110 and xend 90, the face colour shows from
    // 70 to 90 and the bar colour from there to 110. Clipping is switched off again for later
    // drawing.
    vekClip(1);
    vekForeground(d->face);
    vekClipArea(txmin, xend, tymin, tymax);
    vekText(x, y, s);
    vekForeground(d->bar);
    vekClipArea(xend, txmax, tymin, tymax);
    vekText(x, y, s);
    vekClip(0);
  }
}

void drawBar(GaugeData* d) {
  int b = d->margin + 2;
  int xmin = b, xmax = d->width - 1 - b, ymin = b, ymax = d->height - 1 - b;
  int range = xmax - xmin + 1;
  vekForeground(d->bar);
  if (d->dashed) {
    if (d->value == d->min || range < 1 || d->max == d->min) return;
    // The divisor must agree with kMaxBlocks. Each step is a block and a gap of 3 pixels; a range
    // under 80 pixels leaves blocks thinner than one pixel, and nothing is drawn.
    float step = static_cast<float>(range) / 20.0f, block = step - 3.0f;
    if (block < 1) return;
    float pos = static_cast<float>(range * fraction(d));
    long limit = static_cast<long>(std::trunc(100.0f * pos));
    float x = 0;
    // A block is drawn only when the value covers all of it, compared in whole hundredths of a
    // pixel. For width 180 and margin 1 the range is 174, step 8.7 and block 5.7; at half value
    // the limit is 8700, the tenth block ends at 84.0 (8400) and the eleventh at 92.7 (9270), so
    // ten are drawn.
    for (int n = 0; n < kMaxBlocks && static_cast<long>(std::trunc(100.0f * (x + block) + 0.5f)) <= limit;
         ++n, x += step)
      vekBox(xmin + nearest(x), xmin + nearest(x + block) - 1, ymin, ymax);
    return;
  }
  int xend = xmin + nearest(range * fraction(d));
  // At the minimum xend equals xmin, and the test keeps a sliver of bar from being drawn.
  if (d->value != d->min) vekBox(xmin, xend, ymin, ymax);
  if (d->showText) drawText(d, xend);
}

int onRedraw(Zhandle* element, double, double) {
  GaugeData* d = recordOf(element);
  if (!d || !d->canvas) return ZOP_DEFAULT;
  if (!d->image) onResize(element, 0, 0);
  if (!d->imageCanvas) return ZOP_DEFAULT;  // no image of that size: nothing to draw on
  vekCanvas* previous = vekActiveCanvas();
  // Colours are read afresh at each repaint, because FGCOLOR and the background are not kept in
  // the record as attributes and can change without setAttr seeing them.
  d->face = zopDrawEncodeColor(zopDrawBgColor(element));
  zopDrawShadowColors(d->face, &d->light, &d->mid, &d->dark);
  d->bar = zopDrawEncodeColor(ZopGetAttribute(element, "FGCOLOR"));
  vekActivate(d->imageCanvas);
  vekBackground(d->face);
  vekClear();
  zopDrawSunkenRect(0, 0, d->width - 1, d->height - 1, d->light, d->mid, d->dark);
  drawBar(d);
  vekActivate(d->canvas);
  vekPutImageRect(d->image, 0, 0, 0, d->width - 1, 0, d->height - 1);
  if (previous) vekActivate(previous);
  return ZOP_DEFAULT;
}

void repaint(Zhandle* element) { onRedraw(element, 0, 0); }

Zhandle* create(Zclass*, void**) {
  Zhandle* element = ZopCanvas("");
  if (!element) return nullptr;
  auto* d = new GaugeData;
  d->bar = zopDrawEncodeColor("64 96 192");
  d->face = d->mid = vekEncodeColor(192, 192, 192);
  d->light = vekEncodeColor(255, 255, 255);
  d->dark = vekEncodeColor(128, 128, 128);
  // recordOf accepts only registered records, so this must happen before any callback or attribute
  // call can use d.
  zopLiveRecords<GaugeData>().insert(d);
  zopAttribSet(element, kRecordName, d);
  zopAttribSet(element, "RESIZE_CB", "zopgaugeresize");
  zopAttribSet(element, "MAP_CB", "zopgaugemap");
  zopAttribSet(element, "ACTION", "zopgaugeredraw");
  zopAttribSet(element, "EXPAND", "NO");
  zopAttribSet(element, "BORDER", "NO");
  zopAttribSet(element, "SCROLLBAR", "NO");
  zopAttribSet(element, "FGCOLOR", "64 96 192");
  zopAttribSet(element, "SIZE", "180x20");
  // The inner static_cast makes the compiler check the handler's signature before zopCallbackCast
  // changes its type.
  ZopSetFunction("zopgaugeresize", zopCallbackCast<Zcallback>(static_cast<ZopResizeCb>(onResize)));
  ZopSetFunction("zopgaugemap", onMap);
  ZopSetFunction("zopgaugeredraw", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onRedraw)));
  return element;
}

// Attribute and registry entry are removed before the delete, so recordOf cannot return a freed
// record.
void destroy(Zhandle* element) {
  GaugeData* d = recordOf(element);
  if (!d) return;
  killImage(d);
  if (d->canvas) vekKillCanvas(d->canvas);
  zopAttribSet(element, kRecordName, nullptr);
  zopLiveRecords<GaugeData>().erase(d);
  delete d;
}

// Null and anything but exactly "YES" or "NO" leave the flag as it was.
void setFlag(const char* value, bool* flag) {
  if (!value) return;
  if (std::strcmp(value, "YES") == 0) *flag = true;
  else if (std::strcmp(value, "NO") == 0) *flag = false;
}

void setAttr(Zhandle* element, const char* name, const char* value) {
  GaugeData* d = recordOf(element);
  if (!d || !name) {
    zopClassDefaultSetAttr(element, name, value);
    return;
  }
  if (std::strcmp(name, "VALUE") == 0) {
    if (!zopReadFinite(value, 0, &d->value)) return;
    clampValue(d);
  } else if (std::strcmp(name, "MIN") == 0) {
    if (!zopReadFinite(value, 0, &d->min)) return;
    clampValue(d);
  } else if (std::strcmp(name, "MAX") == 0) {
    if (!zopReadFinite(value, 1, &d->max)) return;
    clampValue(d);
  } else if (std::strcmp(name, "SHOW_TEXT") == 0) {
    setFlag(value, &d->showText);
  } else if (std::strcmp(name, "DASHED") == 0) {
    setFlag(value, &d->dashed);
  } else if (std::strcmp(name, "MARGIN") == 0) {
    int m = 1;
    // Null gives margin 1, a text that zopReadInt refuses gives 0. Negative margins are accepted
    // down to the limit.
    if (value && !zopReadInt(value, &m)) m = 0;
    d->margin = std::clamp(m, -kMarginLimit, kMarginLimit);
  } else if (std::strcmp(name, "TEXT") == 0) {
    // A null value brings the percentage back.
    d->hasText = value != nullptr;
    d->text = value ? value : "";
  } else if (std::strcmp(name, "FONT") == 0) {
    // Null or a font without a mapping keeps the current font. WIN_FONT writes the same field
    // without mapping, so the later of the two wins, and only a null WIN_FONT removes the font.
    const char* font = value ? ZopMapFont(value) : nullptr;
    if (!font) return;
    d->font = font;
    d->hasFont = true;
  } else if (std::strcmp(name, "WIN_FONT") == 0) {
    d->hasFont = value != nullptr;
    d->font = value ? value : "";
  } else {
    zopClassDefaultSetAttr(element, name, value);
    return;
  }
  // Before mapping the change is only stored; the first redraw shows it.
  if (d->canvas) repaint(element);
}

char* getAttr(Zhandle* element, const char* name) {
  // Shared by all gauges: the next VALUE or MARGIN query overwrites the text returned here. TEXT
  // instead returns the record's own storage, which is valid until TEXT is set again or the gauge
  // is destroyed.
  static char buffer[64];
  GaugeData* d = recordOf(element);
  if (!d || !name) return zopClassDefaultGetAttr(element, name);
  if (std::strcmp(name, "VALUE") == 0) {
    // Six significant digits: a value of 0.1234567 reads back as 0.123457.
    std::snprintf(buffer, sizeof buffer, "%g", d->value);
  } else if (std::strcmp(name, "SHOW_TEXT") == 0) {
    return const_cast<char*>(d->showText ? "YES" : "NO");
  } else if (std::strcmp(name, "DASHED") == 0) {
    return const_cast<char*>(d->dashed ? "YES" : "NO");
  } else if (std::strcmp(name, "MARGIN") == 0) {
    std::snprintf(buffer, sizeof buffer, "%d", d->margin);
  } else if (std::strcmp(name, "TEXT") == 0) {
    return d->hasText ? d->text.data() : nullptr;
  } else {
    return zopClassDefaultGetAttr(element, name);
  }
  return buffer;
}

}  // namespace

void zopGaugeOpen() {
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("gauge", nullptr);
  zopClassSetMethods(cls, {.create = create,
                           .destroy = destroy,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
}

// Needs zopGaugeOpen to have run, since the class is looked up by this name.
Zhandle* ZopGauge() { return ZopCreate("gauge"); }
