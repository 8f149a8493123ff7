// The dial control: class methods, attributes, the three drawings into an off-screen server
// image, and the mouse, wheel, key and focus callbacks that turn its angle.
#include "zopdial.h"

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
#include "zoprecords.h"
#include "zopshaded.h"

namespace {

// Keeps one DialData per element, holding the angle in radians, the look and the state of a drag
// or key turn. Input callbacks look up the record, change the angle, repaint and then report it
// through a named callback. The type chosen by applyType decides both the drawing routine and the
// motion callback, so those must change together. Drawing also stores the radius that linear drags
// divide by. Marks are counted again on each resize pass, from the density and the buffer size.
constexpr char kRecordName[] = "DIAL_DATA";
// Twenty bands make the visible half turn.
constexpr double kBand = 0.15708, kQuarter = 1.5708, kHalf = 3.1416, kTurn = 6.2832;
// Twenty steps make a full turn. kSnap is slightly less than a step, so one step away from zero is
// not snapped back.
constexpr double kStep = 0.31416, kSnap = 0.31416 / 1.01;
enum { kVertical = 1, kHorizontal = 2, kCircular = 3 };

struct DialData;
typedef void (*DialDraw)(DialData* d);

struct DialData {
  ZopBuffer buf;
  // From the base colour at 0 to the brightest at 10.
  vekColor shades[11] = {};
  // Null until applyType sets it along with type.
  DialDraw draw = nullptr;
  double value = 0;
  // The last pointer position, with y counted from the bottom like the drawings.
  int lastX = 0, lastY = 0;
  // True from the first press of a turning key until a release.
  bool keyTurning = false;
  int type = 0;
  bool focus = false;
  bool active = true;
  int marks = 0;
  // Applied only when reporting; value itself stays in radians.
  double unit = 1;
  // In pixels, set by the drawing routine; zero before the first drawing.
  double radius = 0;
  // Marks per pixel of length.
  double density = 0.2;
  vekColor face = 0, light = 0, mid = 0, dark = 0;
  unsigned char red = 64, green = 64, blue = 64;
};

// Can give null, which the handlers here test before touching the record.
DialData* recordOf(Zhandle* element) {
  return zopKnownRecord<DialData>(zopAttribGetLocal(element, kRecordName));
}

void computeShades(DialData* d) {
  // An inactive dial brightens less. From 64 the steps are 19 when active, ending at 254, and 12
  // when not, ending at 184. A channel above the target gets a negative step and darkens.
  int target = d->active ? 255 : 192;
  unsigned char c[3] = {d->red, d->green, d->blue};
  int step[3];
  for (int k = 0; k < 3; ++k) step[k] = (target - c[k]) / 10;
  for (int i = 0; i <= 10; ++i)
    d->shades[i] = vekEncodeColor(static_cast<unsigned char>(c[0] + i * step[0]),
                                  static_cast<unsigned char>(c[1] + i * step[1]),
                                  static_cast<unsigned char>(c[2] + i * step[2]));
}

vekColor bandColor(const DialData* d, double t) {
  // The middle of the cylinder, at kQuarter, gives k 0 and the brightest shade; the ends give 10
  // and the base colour. The clamp absorbs rounding past either end.
  int k = static_cast<int>(10 * std::fabs(t - kQuarter) / kQuarter);
  return d->shades[10 - std::clamp(k, 0, 10)];
}

// The first mark's angle: the value reduced into [0, step) when negative, (0, step] otherwise.
double firstMark(double value, double step) {
  // fmod keeps the sign of the value: -0.1 with step 0.5 gives -0.1, then 0.4.
  double r = std::fmod(value, step);
  if (value < 0) {
    if (r < 0) r += step;
    // Adding the step to a tiny negative remainder can round up to the step itself.
    if (r >= step) r = 0;
  } else if (r <= 0) {
    r = step;
  }
  return r;
}

// Position along the cylinder's axis of angle t, measured from the low end.
int axisAt(double centre, double t, double radius) {
  // The cosine falls from 1 to -1 over the half turn, so positions rise with t and crowd together
  // near the ends, as on a real cylinder. Centre 40 and radius 36 put angle 0 at 4 and the quarter
  // turn at 40.
  return static_cast<int>(centre - std::cos(t) * radius);
}

// The body bands of a linear dial (ten per half turn, counted) and its extent along the axis.
template <typename Fill>
void drawBands(DialData* d, double centre, int start, int* low, int* high, Fill fill) {
  *low = *high = start;
  for (int i = 0; i < 20; ++i) {
    double t = i < 10 ? i * kBand : kQuarter + (i - 10) * kBand;
    int a = axisAt(centre, t, d->radius), b = axisAt(centre, t + kBand, d->radius);
    // The lower half supplies the low end and the upper half the high end; the caller frames the
    // body with them.
    if (i < 10) *low = std::min(*low, a);
    else *high = std::max(*high, b);
    vekForeground(bandColor(d, t));
    fill(a, b);
  }
}

template <typename Mark>
void drawMarks(DialData* d, double centre, int low, int high, Mark mark) {
  // Also keeps a zero count out of the division.
  if (d->marks < 1) return;
  double step = kTurn / d->marks;
  double x0 = firstMark(d->value, step);
  // Only marks on the facing half are drawn. Eight marks and a value of 0.2 give 0.2, 0.985, 1.771
  // and 2.556; the next, 3.342, is behind.
  for (int i = 0; x0 + i * step < kHalf; ++i) {
    int p = axisAt(centre, x0 + i * step, d->radius);
    // Marks closer than three pixels to an end would run into the frame.
    if (std::abs(p - low) >= 3 && std::abs(high - p) >= 3) mark(p);
  }
}

void drawVertical(DialData* d) {
  int w = d->buf.width, h = d->buf.height;
  // Leaves four pixels free at each end: a height of 80 gives 36.
  d->radius = (h - 8) / 2.0;
  double cy = h / 2.0;
  int ymin, ymax;
  // Must come first, because the frame and the marks use the extent it finds.
  drawBands(d, cy, h / 2, &ymin, &ymax, [&](int a, int b) { vekBox(4, w - 6, a, b); });
  zopDrawRaisedRect(3, ymin, w - 4, ymax, d->light, d->mid, d->dark);
  drawMarks(d, cy, ymin, ymax, [&](int y) { zopDrawHorizMark(4, w - 6, y, d->light, d->dark); });
}

void drawHorizontal(DialData* d) {
  int w = d->buf.width, h = d->buf.height;
  d->radius = (w - 8) / 2.0;
  double cx = w / 2.0;
  int xmin, xmax;
  drawBands(d, cx, w / 2, &xmin, &xmax, [&](int a, int b) { vekBox(a, b, 5, h - 5); });
  zopDrawRaisedRect(xmin, 3, xmax, h - 4, d->light, d->mid, d->dark);
  drawMarks(d, cx, xmin, xmax, [&](int x) { zopDrawVertMark(x, 5, h - 5, d->light, d->dark); });
}

void line(vekColor c, int x1, int y1, int x2, int y2) {
  vekForeground(c);
  vekLine(x1, y1, x2, y2);
}

// x and y are the lower left corner of a five-pixel square, so callers subtract 2 to centre it.
void drawKnob(const DialData* d, int x, int y) {
  vekForeground(d->face);
  vekBox(x, x + 4, y, y + 4);
  line(d->light, x, y + 1, x, y + 3);
  line(d->light, x + 1, y + 4, x + 3, y + 4);
  line(d->mid, x + 1, y, x + 4, y);
  line(d->mid, x + 4, y, x + 4, y + 3);
  line(d->dark, x + 2, y, x + 3, y);
  line(d->dark, x + 4, y + 1, x + 4, y + 2);
}

void drawCircular(DialData* d) {
  int cx = d->buf.width / 2, cy = d->buf.height / 2;
  // Halved as an integer: 40 by 35 gives 17 - 6 = 11. A small picture can make this negative, and
  // the body is then skipped.
  d->radius = std::min(d->buf.width, d->buf.height) / 2 - 6;
  int diameter = static_cast<int>(2 * d->radius);
  if (diameter > 2) {
    vekLineWidth(2);
    vekForeground(d->mid);
    vekArc(cx, cy, diameter - 1, diameter - 1, -135, 45);
    // Back to one pixel before the rims, pointer and knobs are drawn.
    vekLineWidth(1);
    vekForeground(d->face);
    vekSector(cx, cy, diameter - 2, diameter - 2, 0, 360);
    vekForeground(d->light);
    vekArc(cx, cy, diameter, diameter, 45, 225);
    vekForeground(d->dark);
    vekArc(cx, cy, diameter, diameter, -135, 45);
  }
  if (d->marks >= 1) {
    double step = kTurn / d->marks;
    for (int i = 0; i < d->marks; ++i) {
      double a = d->value + i * step;
      int px = static_cast<int>(std::cos(a) * (d->radius - 6) + cx);
      int py = static_cast<int>(std::sin(a) * (d->radius - 6) + cy);
      // Only the first mark shows the value itself, so it alone gets the pointer line.
      if (i == 0) line(vekEncodeColor(0, 0, 0), cx, cy, px, py);
      drawKnob(d, px - 2, py - 2);
    }
  }
  // Drawn last to cover the start of the pointer line.
  drawKnob(d, cx - 2, cy - 2);
}

// trunc(density x (extent - 8)), capped at the extent: more marks than pixels draw the same.
int countMarks(double density, int extent) {
  double marks = std::trunc(density * (extent - 8));
  // The negated test catches not a number as well as extents of 8 or less. Density 0.2 over 80
  // pixels gives 14.4 and so 14.
  if (!(marks > 0)) return 0;
  // Capped while still a double, so a huge density never reaches the conversion to int.
  return static_cast<int>(std::min(marks, static_cast<double>(std::max(extent, 0))));
}

int onResize(Zhandle* element, int, int) {
  DialData* d = recordOf(element);
  if (!d) return ZOP_DEFAULT;
  if (zopBufferResize(&d->buf, element)) computeShades(d);
  // Counted even when the size has not changed, since density or type may have.
  if (d->type == kVertical) d->marks = countMarks(d->density, d->buf.height);
  else if (d->type == kHorizontal) d->marks = countMarks(d->density, d->buf.width);
  else if (d->type == kCircular) d->marks = countMarks(d->density, std::min(d->buf.width, d->buf.height));
  return ZOP_DEFAULT;
}

void repaint(Zhandle* element, DialData* d) { zopShadedRepaint(element, d, onResize); }

int onRepaint(Zhandle* element, double, double) {
  if (DialData* d = recordOf(element)) repaint(element, d);
  return ZOP_DEFAULT;
}

// The angle in the unit asked for.
void report(Zhandle* element, const DialData* d, const char* callback) {
  zopShadedReport(element, callback, d->value * d->unit);
}

int onButton(Zhandle* element, int button, int pressed, int x, int y, const char*) {
  DialData* d = recordOf(element);
  if (!d || !d->active || button != '1') return ZOP_DEFAULT;
  if (pressed) {
    d->lastX = x;
    // Pointer y counts from the top: 10 in a height of 80 becomes 69.
    d->lastY = d->buf.height - y - 1;
    // Linear dials report the turn since the press; the circular one keeps its absolute angle.
    if (d->type != kCircular) d->value = 0;
    report(element, d, "BUTTON_PRESS_CB");
  } else {
    repaint(element, d);
    report(element, d, "BUTTON_RELEASE_CB");
  }
  return ZOP_DEFAULT;
}

// The length test comes first so that a short status is not read past its end.
bool buttonOneHeld(const char* status) { return status && std::strlen(status) >= 3 && status[2] == '1'; }

void turned(Zhandle* element, DialData* d) {
  repaint(element, d);
  report(element, d, "MOUSEMOVE_CB");
}

// A dial too small for a radius ignores the motion.
int onMotionLinear(Zhandle* element, int x, int y, const char* status, bool vertical) {
  DialData* d = recordOf(element);
  if (!d || !d->active || !buttonOneHeld(status) || !(d->radius > 0)) return ZOP_DEFAULT;
  if (vertical) {
    y = d->buf.height - y - 1;
    // A drag as long as the radius turns the dial by one radian.
    d->value += (y - d->lastY) / d->radius;
    // Each motion counts from the one before, so the changes add up over the drag.
    d->lastY = y;
  } else {
    d->value += (x - d->lastX) / d->radius;
    d->lastX = x;
  }
  turned(element, d);
  return ZOP_DEFAULT;
}

int onMotionV(Zhandle* element, int x, int y, const char* status) {
  return onMotionLinear(element, x, y, status, true);
}

int onMotionH(Zhandle* element, int x, int y, const char* status) {
  return onMotionLinear(element, x, y, status, false);
}

int onMotionC(Zhandle* element, int x, int y, const char* status) {
  DialData* d = recordOf(element);
  if (!d || !d->active || !buttonOneHeld(status)) return ZOP_DEFAULT;
  y = d->buf.height - y - 1;
  int cx = d->buf.width / 2, cy = d->buf.height / 2;
  double ax = d->lastX - cx, ay = d->lastY - cy, bx = x - cx, by = y - cy;
  double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  // A point on the centre has no direction, and its zero length would be divided by below.
  if (la == 0 || lb == 0) return ZOP_DEFAULT;
  double c = (ax * bx + ay * by) / (la * lb);
  // Rounding can push the cosine just outside the range of acos. The motion is dropped and the
  // last point kept, so the next one measures from there.
  if (c < -1 || c > 1) return ZOP_DEFAULT;
  double angle = std::acos(c);
  // acos gives only the size of the angle; the cross product gives its direction. From (10, 0) to
  // (0, 10) it is 100, so the value grows by a quarter turn.
  d->value += ax * by - bx * ay > 0 ? angle : -angle;
  repaint(element, d);
  d->lastX = x;
  d->lastY = y;
  report(element, d, "MOUSEMOVE_CB");
  return ZOP_DEFAULT;
}

void snap(DialData* d) {
  // Steps forward and back can leave a rounding remainder where zero is meant.
  if (std::fabs(d->value) < kSnap) d->value = 0;
}

int onWheel(Zhandle* element, float delta, int, int, const char*) {
  DialData* d = recordOf(element);
  // A delta that is not finite would stay in the value through every later addition.
  if (!d || !d->active || !std::isfinite(delta)) return ZOP_DEFAULT;
  d->value += delta * kStep;
  snap(d);
  turned(element, d);
  return ZOP_DEFAULT;
}

int onKey(Zhandle* element, int key, int pressed) {
  DialData* d = recordOf(element);
  if (!d || !d->active) return ZOP_DEFAULT;
  double change;
  switch (key) {
    case 328: case 333: change = kStep; break;
    case 331: case 336: change = -kStep; break;
    default: return ZOP_DEFAULT;
  }
  // The first press only starts a turn at zero. Repeats add a step each, and so does the release:
  // press, repeat, repeat, release ends at three steps. A release with no turn under way adds
  // nothing.
  bool wasTurning = d->keyTurning;
  if (wasTurning) {
    d->value += change;
    snap(d);
  }
  if (pressed) {
    if (wasTurning) {
      turned(element, d);
    } else {
      d->keyTurning = true;
      d->value = 0;
      repaint(element, d);
      report(element, d, "BUTTON_PRESS_CB");
    }
  } else {
    d->keyTurning = false;
    repaint(element, d);
    report(element, d, "BUTTON_RELEASE_CB");
  }
  return ZOP_DEFAULT;
}

void applyType(Zhandle* element, DialData* d, const char* type) {
  if (type && std::strcmp(type, "VERTICAL") == 0) {
    d->type = kVertical;
    d->draw = drawVertical;
    zopAttribSet(element, "MOTION_CB", "zopctldialmotionv");
    zopAttribSet(element, "SIZE", "16x80");
    zopAttribSet(element, "TYPE", "VERTICAL");
  } else if (type && std::strcmp(type, "CIRCULAR") == 0) {
    d->type = kCircular;
    d->draw = drawCircular;
    zopAttribSet(element, "MOTION_CB", "zopctldialmotionc");
    zopAttribSet(element, "SIZE", "40x35");
    zopAttribSet(element, "TYPE", "CIRCULAR");
  } else {
    // Null and unknown names land here too.
    d->type = kHorizontal;
    d->draw = drawHorizontal;
    zopAttribSet(element, "MOTION_CB", "zopctldialmotionh");
    zopAttribSet(element, "SIZE", "80x16");
    zopAttribSet(element, "TYPE", "HORIZONTAL");
  }
}

Zhandle* create(Zclass*, void** arguments) {
  Zhandle* element = ZopCanvas("");
  if (!element) return nullptr;
  auto* d = new DialData;
  zopLiveRecords<DialData>().insert(d);
  zopAttribSet(element, kRecordName, d);
  zopAttribSet(element, "EXPAND", "NO");
  zopAttribSet(element, "BORDER", "NO");
  zopAttribSet(element, "SCROLLBAR", "NO");
  // This and the next two match the starting values in DialData; keep them in step.
  zopAttribSet(element, "UNIT", "RADIANS");
  zopAttribSet(element, "FGCOLOR", "64 64 64");
  zopAttribSet(element, "DENSITY", "0.2");
  struct Callback {
    const char* attribute;  // null: reached through "MOTION_CB", set by the type
    const char* name;
    Zcallback function;
  } callbacks[] = {
      {"RESIZE_CB", "zopctldialresize", zopCallbackCast<Zcallback>(static_cast<ZopResizeCb>(onResize))},
      {"ACTION", "zopctldialredraw", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onRepaint))},
      {"BUTTON_CB", "zopctldialbutton", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onButton))},
      {nullptr, "zopctldialmotionv", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(onMotionV))},
      {nullptr, "zopctldialmotionh", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(onMotionH))},
      {nullptr, "zopctldialmotionc", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(onMotionC))},
      {"GETFOCUS_CB", "zopctldialgetfocus", zopShadedGetFocus<DialData, recordOf, repaint>},
      {"KILLFOCUS_CB", "zopctldialkillfocus", zopCallbackCast<Zcallback>(zopShadedKillFocus<DialData, recordOf, repaint>)},
      {"WHEEL_CB", "zopctldialwheel", zopCallbackCast<Zcallback>(static_cast<ZopWheelCb>(onWheel))},
      {"KEYPRESS_CB", "zopctldialkeypress", zopCallbackCast<Zcallback>(static_cast<ZopKeypressCb>(onKey))},
  };
  for (const Callback& c : callbacks)
    if (c.attribute) zopAttribSet(element, c.attribute, c.name);
  // Registers every name, including the motion ones that applyType may pick later.
  for (const Callback& c : callbacks) ZopSetFunction(c.name, c.function);
  const char* type = arguments && arguments[0] ? static_cast<const char*>(arguments[0]) : nullptr;
  // Gives the record its drawing routine, so it must run before the dial is first painted.
  applyType(element, d, type);
  return element;
}

void destroy(Zhandle* element) {
  if (DialData* d = recordOf(element)) zopShadedDestroy(element, d, kRecordName);
}

void setClassAttr(Zhandle* element, DialData* d, const char* name, const char* value) {
  if (std::strcmp(name, "VALUE") == 0) {
    zopReadFinite(value, 0, &d->value);
  } else if (std::strcmp(name, "DENSITY") == 0) {
    zopReadFinite(value, 0.2, &d->density);
  } else if (std::strcmp(name, "ACTIVE") == 0) {
    // Null counts as active; text other than YES makes the dial inactive. The shades follow
    // because their target depends on it.
    d->active = !value || std::strcmp(value, "YES") == 0;
    computeShades(d);
  } else if (std::strcmp(name, "FGCOLOR") == 0) {
    unsigned char r, g, b;
    // Parsed into locals, so text that does not parse leaves the old colour whole.
    if (value && zopParseColor(value, &r, &g, &b)) {
      d->red = r;
      d->green = g;
      d->blue = b;
      computeShades(d);
    }
  } else if (std::strcmp(name, "UNIT") == 0) {
    d->unit = value && std::strcmp(value, "DEGREES") == 0 ? 57.296 : 1;
  } else if (std::strcmp(name, "TYPE") == 0) {
    // The test matters because applyType would turn null into a horizontal dial.
    if (value) applyType(element, d, value);
  }
}

void setAttr(Zhandle* element, const char* name, const char* value) {
  DialData* d = recordOf(element);
  // The record is updated before the repaint below, which draws from it. The default setter runs
  // for every name, handled here or not.
  if (d && name) setClassAttr(element, d, name, value);
  zopClassDefaultSetAttr(element, name, value);
  if (d && ZopGetAttribute(element, "WID") && zopBufferReady(&d->buf)) repaint(element, d);
}

char* getAttr(Zhandle* element, const char* name) {
  DialData* d = recordOf(element);
  // Answers in radians whatever UNIT says; only the callbacks apply the unit.
  if (d && name && std::strcmp(name, "VALUE") == 0) return zopShadedValueText(d->value);
  return zopClassDefaultGetAttr(element, name);
}

}  // namespace

void zopDialOpen() {
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("dial", "s");
  zopClassSetMethods(cls, {.create = create,
                           .destroy = destroy,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
}

Zhandle* ZopDial(const char* type) { return ZopCreateWithChildren("dial", type, nullptr); }
