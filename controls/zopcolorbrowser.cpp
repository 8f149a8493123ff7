// The colour browser: the class methods, the shared ring picture and shade colours, the markers
// drawn in NOT XOR mode, and the mouse and key callbacks that pick hue, lightness and saturation.
#include "zopcolorbrowser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "vek.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zopcolor.h"
#include "zophandle.h"
#include "zoprecords.h"

namespace {

// Turns pointer and key input on a canvas into hue, lightness and saturation, and those into the
// red, green and blue bytes that the callbacks and "RGB" carry. Creation fills one record per
// element, the first map gives it a canvas, and later callbacks look the record up and draw
// through OnCanvas. Ring picture, palette and shades are shared; triangle picture and marker
// positions belong to one record. Markers are inverted onto the canvas, so they must be erased at
// the stored position before it changes. A user callback may destroy the browser, so code that
// continues after one first tests the record.
constexpr char kRecordName[] = "_zop_colorbrowser_context_";
constexpr int kSize = 181;      // the canvas and the ring picture
constexpr int kCentre = 90;
constexpr int kTriangle = 108;  // the triangle picture, bottom-left corner at (50, 36)
constexpr int kTriangleX = 50, kTriangleY = 36;
constexpr float kDegrees = 57.295784f;
constexpr int kUp = 328, kDown = 336, kLeft = 331, kRight = 333;

struct Shared {
  unsigned char face[3] = {192, 192, 192}, light[3] = {}, dark[3] = {};
  // Starts from the SCREENDEPTH global and is set again by each repaint from the canvas's colour
  // planes; while true, pictures go out as palette indexes.
  bool paletteMode = false;
  vekColor* palette = nullptr;
  int paletteCount = 0;
  // The ring picture is made when a browser first needs it, so that a program without browsers
  // never pays for it; its index plane when the first picture is drawn in palette mode.
  bool ringRendered = false, ringMapped = false;
  unsigned char ring[4][kSize * kSize] = {};  // red, green, blue, index
};
Shared* shared() {
  static Shared* s = new Shared;
  return s;
}

// The ring's red, green and blue planes; the canvas active before is active again after.
const Shared* ringPicture() {
  Shared* s = shared();
  if (!s->ringRendered) {
    vekCanvas* active = vekActiveCanvas();
    zopColorRenderRing(kSize, kSize, 18, s->ring[0], s->ring[1], s->ring[2]);
    vekActivate(active);
    s->ringRendered = true;
  }
  return s;
}

const Shared* ringIndexed() {
  Shared* s = shared();
  if (!s->ringMapped) {
    // The colour planes must be filled before the mapping reads them.
    ringPicture();
    zopColorRgbToMap(kSize, kSize, s->ring[0], s->ring[1], s->ring[2], s->ring[3]);
    s->ringMapped = true;
  }
  return s;
}

struct BrowserData {
  bool ringDrag = false, triangleDrag = false;
  // Kept beside the bytes, since the bytes of a grey hold no hue: dragging the saturation to 0 and
  // back keeps the hue that was chosen.
  float hue = 0, lightness = 0, saturation = 0;
  unsigned char red = 255, green = 0, blue = 0;
  int ringX = 0, ringY = 0, triangleX = 0, triangleY = 0;
  unsigned char triangle[4][kTriangle * kTriangle] = {};  // red, green, blue, index
  Zhandle* element = nullptr;
  vekCanvas* canvas = nullptr;
};

BrowserData* recordOf(Zhandle* element) {
  return zopKnownRecord<BrowserData>(zopAttribGetLocal(element, kRecordName));
}

// Looks up the address alone without reading the record, so it can be asked about a pointer whose
// record is already deleted.
bool alive(const BrowserData* d) { return zopLiveRecords<BrowserData>().count(d) != 0; }

// Activates the browser's canvas for one callback and restores the canvas active before it.
// When that was the browser's own canvas there is nothing to restore: a callback may have
// destroyed the browser and killed it.
class OnCanvas {
 public:
  // Members are initialised in the order they are declared, so saved_ reads the active canvas
  // before ok_ activates the browser's. Before the first map the canvas is null, ok() is false and
  // the caller must not draw.
  explicit OnCanvas(const BrowserData* d)
      : saved_(vekActiveCanvas()),
        own_(d->canvas),
        ok_(d->canvas && vekActivate(d->canvas) == VEK_OK) {}
  ~OnCanvas() {
    if (saved_ && saved_ != own_) vekActivate(saved_);
  }
  OnCanvas(const OnCanvas&) = delete;
  OnCanvas& operator=(const OnCanvas&) = delete;
  bool ok() const { return ok_; }

 private:
  vekCanvas* saved_;
  vekCanvas* own_;
  bool ok_;
};

void colourToHls(BrowserData* d) {
  zopColorBytesToHls(d->red, d->green, d->blue, &d->hue, &d->lightness, &d->saturation);
}

void hlsToColour(BrowserData* d) {
  zopColorHlsToBytes(d->hue, d->lightness, d->saturation, &d->red, &d->green, &d->blue);
}

void colourToMarkers(BrowserData* d) {
  // Hue 0, lightness 0.5 and saturation 1 give the ring marker (171, 90) and the triangle marker
  // (158, 90), its right tip. At lightness 0 or 1 the triangle has no width, so x is 50 whatever
  // the saturation.
  d->ringX = static_cast<int>(std::cos(d->hue / kDegrees) * 81 + kCentre);
  d->ringY = static_cast<int>(std::sin(d->hue / kDegrees) * 81 + kCentre);
  d->triangleY = static_cast<int>(d->lightness * 108 + 36);
  d->triangleX = static_cast<int>((108 - std::abs(2 * d->triangleY - 180)) * d->saturation + 50);
}

// The point of the marker circle in the pointer's direction; at the centre, where there is no
// direction, hue and marker stay.
void hueFromPointer(BrowserData* d, int x, int y) {
  int dx = x - kCentre, dy = y - kCentre;
  if (dx == 0 && dy == 0) return;
  // Scales the pointer's offset to radius 81, the middle of the ring. Pointer (120, 130) is 50
  // from the centre, so k is 1.62 and the marker lands on (139, 155), a hue of about 53. The hue
  // is taken from the rounded marker, so the two agree.
  float k = std::sqrt(6561.0f / static_cast<float>(dx * dx + dy * dy));
  d->ringX = static_cast<int>(std::lround(kCentre + dx * k));
  d->ringY = static_cast<int>(std::lround(kCentre + dy * k));
  float hue = std::fmod(std::atan2(static_cast<float>(d->ringY - kCentre),
                                   static_cast<float>(d->ringX - kCentre)) * kDegrees,
                        360.0f);
  // atan2 gives negative angles below the centre: -90 becomes 270.
  d->hue = hue < 0 ? hue + 360 : hue;
}

void lightSatFromPointer(BrowserData* d, int x, int y) {
  x = std::clamp(x, 50, 158);
  // Pulls y between the two slanted edges for this x: at x = 50 it may run from 36 to 144, at x =
  // 158 only 90 is left.
  y = std::min(std::max(y, x / 2 + 11), 169 - x / 2);
  d->triangleX = x;
  d->triangleY = y;
  // The triangle's width at this height, 108 at y = 90 and 0 at y = 36 or 144, where the division
  // is avoided and saturation is set to 1. The halving of odd x can leave a point just outside, as
  // (53, 37) with width 2 and offset 3, hence the clamp of 1.5 to 1.
  int reach = 108 - std::abs(2 * y - 180);
  d->saturation = reach ? std::clamp(static_cast<float>(x - 50) / reach, 0.0f, 1.0f) : 1.0f;
  d->lightness = std::clamp(static_cast<float>(y - 36) / 108, 0.0f, 1.0f);
}

bool onRing(int x, int y) {
  // Squared distances avoid a root: the ring lies between radius 72 and 90, the 18 pixels it is
  // rendered with.
  int d = (x - kCentre) * (x - kCentre) + (y - kCentre) * (y - kCentre);
  return 5184 < d && d < 8100;
}

// Reaches a few pixels beyond the edges, so that a marker sitting on an edge or corner can still
// be grabbed.
bool inTriangle(int x, int y) { return x > 46 && x < 342 - 2 * y && x < 2 * y - 14; }

// A filled circle of diameter 6 that a second drawing at the same place erases.
void marker(int x, int y) {
  // The write mode stays NOT XOR afterwards, so a picture drawn after a marker has to set
  // VEK_REPLACE first.
  vekWriteMode(VEK_NOT_XOR);
  vekSector(x, y, 6, 6, 0, 360);
}

template <size_t N>
void putPicture(const unsigned char (&planes)[4][N], int width, int x, int y) {
  const Shared* s = shared();
  if (s->paletteMode)
    vekPutImageRectMap(width, width, planes[3], s->palette, x, y, width, width, 0, 0, 0, 0);
  else
    vekPutImageRectRgb(width, width, planes[0], planes[1], planes[2], x, y, width, width, 0, 0, 0,
                       0);
}

// The triangle of the current hue over what the record's planes hold.
void renderTriangle(BrowserData* d) {
  zopColorRenderTriangle(kTriangle, kTriangle, d->hue, d->triangle[0], d->triangle[1],
                         d->triangle[2]);
  // Indexes are kept up only in palette mode, which is why onRepaint computes them itself when it
  // switches that mode on.
  if (shared()->paletteMode)
    zopColorRgbToMap(kTriangle, kTriangle, d->triangle[0], d->triangle[1], d->triangle[2],
                     d->triangle[3]);
}

void redrawTriangle(const BrowserData* d) {
  // Expects both markers on the canvas and leaves them there. The ring marker is lifted too,
  // because the square picture's right corners reach into the ring: (157, 36) is about 86 from the
  // centre. A marker partly covered by the picture would otherwise be redrawn over its own
  // remains.
  marker(d->triangleX, d->triangleY);
  marker(d->ringX, d->ringY);
  vekWriteMode(VEK_REPLACE);
  putPicture(d->triangle, kTriangle, kTriangleX, kTriangleY);
  marker(d->ringX, d->ringY);
  marker(d->triangleX, d->triangleY);
}

// Calls the colour callback named by the attribute; false when it destroyed the browser.
bool report(BrowserData* d, const char* attribute) {
  // Copied out before the call, because the record may be gone when the callback returns.
  Zhandle* element = d->element;
  const char* name = ZopGetAttribute(element, attribute);
  Zcallback f = name ? ZopGetFunction(name) : nullptr;
  if (f) zopCallbackCast<ZopColorBrowserCb>(f)(element, d->red, d->green, d->blue);
  return alive(d) && zopHandleIsAlive(element);
}

void ringUpdate(BrowserData* d, int x, int y, const char* callback) {
  marker(d->ringX, d->ringY);
  hueFromPointer(d, x, y);
  marker(d->ringX, d->ringY);
  hlsToColour(d);
  // The triangle is rendered only after the report, and from the hue in the record, so a colour
  // the callback sets through "RGB" is the one shown.
  if (!report(d, callback)) return;
  renderTriangle(d);
  redrawTriangle(d);
}

bool triangleUpdate(BrowserData* d, int x, int y, const char* callback) {
  // The triangle picture depends on the hue alone, so only the marker moves and nothing is
  // rendered again.
  marker(d->triangleX, d->triangleY);
  lightSatFromPointer(d, x, y);
  marker(d->triangleX, d->triangleY);
  hlsToColour(d);
  return report(d, callback);
}

int onRepaint(Zhandle* element, double, double) {
  BrowserData* d = recordOf(element);
  if (!d) return ZOP_DEFAULT;
  OnCanvas on(d);
  if (!on.ok()) return ZOP_DEFAULT;
  Shared* s = shared();
  if (vekGetColorPlanes() < 16) {
    vekPalette(s->paletteCount, s->palette, 1);
    if (!s->paletteMode)
      zopColorRgbToMap(kTriangle, kTriangle, d->triangle[0], d->triangle[1], d->triangle[2],
                       d->triangle[3]);
    s->paletteMode = true;
  } else {
    s->paletteMode = false;
  }
  vekBackground(vekEncodeColor(s->face[0], s->face[1], s->face[2]));
  vekClear();
  vekWriteMode(VEK_REPLACE);
  putPicture(s->paletteMode ? ringIndexed()->ring : ringPicture()->ring, kSize, 0, 0);
  // The clear removed the old markers, so both are drawn once here; redrawTriangle begins by
  // inverting them away and ends with them visible.
  marker(d->ringX, d->ringY);
  marker(d->triangleX, d->triangleY);
  redrawTriangle(d);
  return ZOP_DEFAULT;
}

int onMap(Zhandle* element) {
  BrowserData* d = recordOf(element);
  // Later maps keep the canvas made by the first one.
  if (d && !d->canvas) d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  return ZOP_DEFAULT;
}

int onButton(Zhandle* element, int button, int pressed, int x, int y, const char*) {
  BrowserData* d = recordOf(element);
  if (!d || button != ZOP_BUTTON1) return ZOP_DEFAULT;
  OnCanvas on(d);
  if (!on.ok()) return ZOP_DEFAULT;
  // Ring and triangle are measured on the canvas's y axis, and the call names no canvas, so it has
  // to follow OnCanvas.
  vekInvertYAxis(&y);
  // A press only starts the drag; the colour changes at the next motion or at the release. Motion
  // is not tested against the ring again, so a drag may leave it.
  if (!d->ringDrag && pressed && onRing(x, y)) {
    vekWriteMode(VEK_NOT_XOR);
    d->ringDrag = true;
  } else if (d->ringDrag && !pressed) {
    d->ringDrag = false;
    ringUpdate(d, x, y, "CHANGE_CB");
    // CHANGE_CB may have destroyed the browser, and the triangle's flags below are in its record.
    if (!alive(d)) return ZOP_DEFAULT;
  }
  if (!d->triangleDrag && pressed && inTriangle(x, y)) {
    vekWriteMode(VEK_NOT_XOR);
    d->triangleDrag = true;
  } else if (d->triangleDrag && !pressed) {
    d->triangleDrag = false;
    triangleUpdate(d, x, y, "CHANGE_CB");
  }
  return ZOP_DEFAULT;
}

int onMotion(Zhandle* element, int x, int y, const char*) {
  BrowserData* d = recordOf(element);
  if (!d || (!d->ringDrag && !d->triangleDrag)) return ZOP_DEFAULT;
  OnCanvas on(d);
  if (!on.ok()) return ZOP_DEFAULT;
  vekInvertYAxis(&y);
  if (d->ringDrag)
    ringUpdate(d, x, y, "DRAG_CB");
  else
    triangleUpdate(d, x, y, "DRAG_CB");
  return ZOP_DEFAULT;
}

int onKey(Zhandle* element, int key) {
  BrowserData* d = recordOf(element);
  if (!d) return ZOP_DEFAULT;
  int x = d->triangleX, y = d->triangleY;
  switch (key) {
    // One key is one pixel, a lightness step of 1/108 for up and down. lightSatFromPointer clamps
    // the result: at the tip (158, 90) up and down change nothing, yet CHANGE_CB is still called.
    case kUp: ++y; break;
    case kDown: --y; break;
    case kLeft: --x; break;
    case kRight: ++x; break;
    default: return ZOP_DEFAULT;
  }
  OnCanvas on(d);
  if (!on.ok()) return ZOP_DEFAULT;
  triangleUpdate(d, x, y, "CHANGE_CB");
  return ZOP_DEFAULT;
}

Zhandle* create(Zclass*, void**) {
  auto* d = new (std::nothrow) BrowserData;
  if (!d) return nullptr;
  Zhandle* element = ZopCanvas("zop_hls_repaint_cb");
  if (!element) {
    delete d;
    return nullptr;
  }
  zopLiveRecords<BrowserData>().insert(d);
  d->element = element;
  char text[256];
  std::snprintf(text, sizeof text,
                "RASTERSIZE=%dx%d,\nBORDER = NO,\nEXPAND = NO,\nBUTTON_CB = zop_hls_button_cb,\n"
                "MOTION_CB = zop_hls_motion_cb,\nMAP_CB = zop_hls_map_cb,\nK_ANY = zop_hls_k_any",
                kSize, kSize);
  ZopSetAttributes(element, text);
  const Shared* s = ringPicture();
  std::snprintf(text, sizeof text, "%d %d %d", s->face[0], s->face[1], s->face[2]);
  ZopStoreAttribute(element, "BGCOLOR", text);
  zopAttribSet(element, kRecordName, d);
  colourToHls(d);
  colourToMarkers(d);
  // Each plane starts with the part of the ring picture it will cover, since the triangle is
  // rendered over it and the square's corners must show what lies behind.
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < kTriangle; ++row)
      std::memcpy(&d->triangle[c][row * kTriangle],
                  &s->ring[c][(row + kTriangleY) * kSize + kTriangleX], kTriangle);
  renderTriangle(d);
  return element;
}

void destroy(Zhandle* element) {
  BrowserData* d = zopOwnRecord<BrowserData>(element);
  if (!d) return;
  if (d->canvas) vekKillCanvas(d->canvas);
  // The attribute is cleared only while it still leads to this record; the record leaves the live
  // set before it is deleted, so alive() turns false first.
  if (recordOf(element) == d) zopAttribSet(element, kRecordName, nullptr);
  zopLiveRecords<BrowserData>().erase(d);
  delete d;
}

// "%d %d %d", each clamped to 0..255; false when three numbers are not there.
bool readRgb(const char* value, int rgb[3]) {
  const char* p = value;
  for (int i = 0; i < 3; ++i) {
    // "300 -5 12" becomes 255, 0, 12, and text after the third number is not looked at.
    if (!(p = zopReadIntAt(p, 10, &rgb[i]))) return false;
    rgb[i] = std::clamp(rgb[i], 0, 255);
    if (i < 2) {
      // The blank of the format matches any run of white space, also none.
      while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    }
  }
  return true;
}

void setAttr(Zhandle* element, const char* name, const char* value) {
  BrowserData* d = recordOf(element);
  if (!d || !name || std::strcmp(name, "RGB") != 0) {
    zopClassDefaultSetAttr(element, name, value);
    return;
  }
  int rgb[3];
  // Incomplete text leaves the old colour in place, as the record is written only below.
  if (!readRgb(value, rgb)) return;
  d->red = static_cast<unsigned char>(rgb[0]);
  d->green = static_cast<unsigned char>(rgb[1]);
  d->blue = static_cast<unsigned char>(rgb[2]);
  colourToHls(d);
  renderTriangle(d);
  OnCanvas on(d);
  if (on.ok()) {
    // The stored marker positions are still the old ones here: the new triangle goes under them,
    // then both are erased, moved by colourToMarkers and drawn again. Without a canvas only the
    // values change. No callback is called, so a CHANGE_CB handler can set "RGB" without calling
    // itself.
    redrawTriangle(d);
    marker(d->triangleX, d->triangleY);
    marker(d->ringX, d->ringY);
  }
  colourToMarkers(d);
  if (on.ok()) {
    marker(d->triangleX, d->triangleY);
    marker(d->ringX, d->ringY);
  }
}

char* getAttr(Zhandle* element, const char* name) {
  static char buffer[16];  // shared by all browsers, valid until the next read
  BrowserData* d = recordOf(element);
  if (!d || !name || std::strcmp(name, "RGB") != 0) return zopClassDefaultGetAttr(element, name);
  std::snprintf(buffer, sizeof buffer, "%d %d %d", d->red, d->green, d->blue);
  return buffer;
}

}  // namespace

void zopColorBrowserOpen() {
  // Comes before any browser is created, since create stores the record under this name.
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("colorbrowser", nullptr);
  zopClassSetMethods(cls, {.create = create,
                           .destroy = destroy,
                           .setAttr = setAttr,
                           .getAttr = getAttr});

  Shared* s = shared();
  zopColorSelectPalette(125);
  zopColorGetPalette(&s->palette, &s->paletteCount);
  unsigned char face[3];
  if (!zopParseColor(ZopGetGlobal("DLGBGCOLOR"), &face[0], &face[1], &face[2]))
    face[0] = face[1] = face[2] = 192;
  vekColor extra[3];
  for (int c = 0; c < 3; ++c) {
    s->face[c] = face[c];
    // A face of 192 gives light 223 and dark 128; the division by 3 comes first, so 200 gives 132.
    s->light[c] = static_cast<unsigned char>((face[c] + 255) / 2);
    s->dark[c] = static_cast<unsigned char>((face[c] / 3) * 2);
  }
  // The order face, light, dark is relied on by zopGetColorOpen, which reads the three back by
  // index.
  extra[0] = vekEncodeColor(s->face[0], s->face[1], s->face[2]);
  extra[1] = vekEncodeColor(s->light[0], s->light[1], s->light[2]);
  extra[2] = vekEncodeColor(s->dark[0], s->dark[1], s->dark[2]);
  const char* depth = ZopGetGlobal("SCREENDEPTH");
  s->paletteMode = depth && zopIntOf(depth) < 16;
  zopColorSetShades(s->face[0], s->face[1], s->face[2], s->light[0], s->light[1], s->light[2],
                    s->dark[0], s->dark[1], s->dark[2]);
  zopColorSetExtraColors(extra, 3);
  s->ringRendered = s->ringMapped = false;  // for the shades just set

  // The names must match those that create writes into the element's attributes.
  ZopSetFunction("zop_hls_repaint_cb", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onRepaint)));
  ZopSetFunction("zop_hls_map_cb", onMap);
  ZopSetFunction("zop_hls_button_cb", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onButton)));
  ZopSetFunction("zop_hls_motion_cb", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(onMotion)));
  ZopSetFunction("zop_hls_k_any", zopCallbackCast<Zcallback>(onKey));
}

Zhandle* ZopColorBrowser() { return ZopCreate("colorbrowser"); }
