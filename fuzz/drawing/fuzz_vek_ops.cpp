// Fuzzes sequences of front-end calls (setters, clip area and polygon, every primitive, polygons
// of any length, client and server images, text, scrolling, simulation bits, saved states) on a
// GDI memory-DC canvas and an image-RGB canvas. Checks that while the clip mode is 1 no pixel
// outside the clip rectangle changes, and that the GDI canvas leaves no GDI object behind.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_canvases.h"

namespace {

// Decodes the input into front-end calls and runs the same bytes on two canvases, one after the
// other. For each step, run picks an operation and asks checked whether the clip promise applies
// to it; if so, it takes the clip rectangle and the pixels beforehand and compares the pixels
// afterwards. Reader is passed to run by value, so each canvas starts at the first byte, while
// setter and image take it by reference and advance run's copy. Session holds what a run has to
// give back at its end: saved states and server images.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (!n) return 0;
    // An empty reader keeps returning 0, so an operation begun on the last byte still completes.
    n--;
    return *p++;
  }
  int i16() { return int16_t(u8() | (u8() << 8)); }
  int i32() { return int32_t(uint32_t(u8()) | (uint32_t(u8()) << 8) | (uint32_t(u8()) << 16) | (uint32_t(u8()) << 24)); }
  // Mostly on or near the canvas, sometimes anywhere.
  int coord() {
    int k = u8();
    if (k < 8) return i32();
    if (k < 24) return i16();
    // Gives -16 to 79, a margin of 16 pixels on both sides of the 64-pixel width. The bytes 200
    // and 100 give 100 % 96 - 16 = -12.
    return int(u8() % 96) - 16;
  }
  // Returns 0 to n - 1 from a single byte. n must be positive, and beyond 256 the upper values
  // would not be reached.
  int small(int n) { return int(u8() % n); }
  vekColor color() { return vekColor(u8()) << 16 | vekColor(u8()) << 8 | u8(); }
};

// The input selects an operation by its position here, so reordering or inserting entries changes
// what existing corpus inputs do. kOpCount must stay last, as it is the modulus for the choice.
enum Op {
  kSetter, kClipArea, kClip, kPolygon, kPixel, kMark, kLine, kRect, kBox, kArc, kSector, kText,
  kPutRgb, kPutMap, kPutRgba, kScroll, kSimulate, kState, kFill, kOrigin, kServerImage, kClear,
  kFont, kWorld, kGetRgb, kOpCount
};

void setter(Reader& r) {
  // Ranges from -2 to 13, so the setters also receive negative values and numbers above small
  // enumerations. It is read before the setter is chosen, even for those that ignore it.
  int v = r.small(16) - 2;
  switch (r.small(13)) {
    case 0: vekBackOpacity(v); break;
    case 1: vekWriteMode(v); break;
    case 2: vekLineStyle(v); break;
    case 3: vekLineWidth(r.small(24) - 1); break;
    case 4: vekMarkType(v); break;
    case 5: vekMarkSize(r.small(48) - 1); break;
    case 6: vekTextAlignment(v); break;
    case 7: vekBackground(r.color()); break;
    case 8: vekForeground(r.color()); break;
    case 9: vekTextOrientation(double(r.i16() % 720)); break;
    case 10: vekInteriorStyle(v); break;
    case 11: vekHatch(v); break;
    default: {
      unsigned char style[41];  // the count, then that many dash lengths
      style[0] = uint8_t(r.small(40));
      // All 40 lengths are filled whatever the count in style[0] says. That count is at most 39,
      // so it stays within the array.
      for (int i = 1; i < 41; i++) style[i] = uint8_t(1 + r.small(9));
      vekSetAttribute("USERLINESTYLE", style);  // ignored by the image-RGB canvas
    }
  }
}

void image(Reader& r, Op op) {
  int iw = r.small(9), ih = r.small(9);
  std::vector<unsigned char> planes[4];
  for (auto& p : planes) {
    // The extra byte keeps data() pointing at real storage when iw or ih is 0. Four planes are
    // read for each kind of image, though the map form uses only the first.
    p.resize(size_t(iw * ih) + 1);
    for (auto& b : p) b = r.u8();
  }
  int x = r.coord(), y = r.coord(), w = r.small(40) - 4, h = r.small(40) - 4;
  // The source rectangle runs from -2 to 9 while the image is at most 8 by 8, so it can be
  // reversed or reach past the edges.
  int xmin = r.small(12) - 2, xmax = r.small(12) - 2, ymin = r.small(12) - 2, ymax = r.small(12) - 2;
  if (op == kPutRgb)
    vekPutImageRectRgb(iw, ih, planes[0].data(), planes[1].data(), planes[2].data(), x, y, w, h, xmin, xmax, ymin, ymax);
  else if (op == kPutRgba)
    vekPutImageRectRgba(iw, ih, planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), x, y, w, h,
                        xmin, xmax, ymin, ymax);
  else {
    // Has 256 entries, so any index byte in the plane finds a colour. An even byte passes a null
    // palette instead.
    static vekColor palette[256];
    for (int i = 0; i < 256; i++) palette[i] = vekColor(i * 0x010203);
    vekPutImageRectMap(iw, ih, planes[0].data(), r.u8() & 1 ? palette : nullptr, x, y, w, h, xmin, xmax, ymin, ymax);
  }
}

struct Session {
  vekCanvas* canvas;
  fuzzcanvas::Planes* planes;  // NULL for the GDI canvas
  std::vector<vekState*> states;
  std::vector<vekImage*> images;
};

// Has to be asked before the operation runs, because it judges by the clip mode, simulation bits
// and line width then in force. With simulated clipping, a line of width 1 is still checked but
// one of width 3 is not.
bool checked(const Session& s, Op op) {
  if (vekClip(VEK_QUERY) != VEK_CLIPAREA) return false;
  switch (op) {
    case kClipArea: case kClip: case kSimulate: case kState: case kOrigin: case kClear: case kWorld:
      return false;  // they change the clipping or, for clear, ignore it
    case kText:
      if (s.planes) return false;  // the image-RGB text is clipped to the planes only
      break;
    default: break;
  }
  // Simulated clipping clips coordinates, not what the driver's own slots then draw: images,
  // scrolls and marks go straight through them, and a clipped segment still gets the driver's
  // wide pen.
  if (vekSimulate(VEK_QUERY) & (VEK_SIM_CLIPAREA | VEK_SIM_CLIPPOLY)) {
    if (op == kMark || op == kPutRgb || op == kPutMap || op == kPutRgba || op == kScroll ||
        op == kServerImage || op == kText)
      return false;
    if ((op == kLine || op == kRect || op == kPolygon || op == kWorld) && vekLineWidth(VEK_QUERY) > 1)
      return false;
  }
  return true;
}

void run(Session& s, Reader r) {
  if (vekActivate(s.canvas) != VEK_OK) return;
  for (int step = 0; step < 160 && r.n > 0; step++) {
    Op op = Op(r.small(kOpCount));
    bool check = checked(s, op);
    int cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
    std::vector<uint32_t> before;
    if (check) {
      // The limits are copied as values, in the same coordinates as the pixel snapshot, so the
      // comparison after the operation needs no conversion.
      const vekPrivateCanvas* c = vekActivePrivateCanvas();  // driver coordinates
      cx0 = c->clip_xmin;
      cx1 = c->clip_xmax;
      cy0 = c->clip_ymin;
      cy1 = c->clip_ymax;
      before = fuzzcanvas::pixels(s.canvas, s.planes);
    }
    switch (op) {
      case kSetter: setter(r); break;
      case kClipArea: vekClipArea(r.coord(), r.coord(), r.coord(), r.coord()); break;
      case kClip: vekClip(r.small(4) - 1); break;
      case kPolygon: {
        vekBegin(r.small(4));
        // A first byte below 16 allows up to 249 vertices, otherwise there are at most 11. Zero is
        // possible, which closes a polygon with no vertices.
        int n = r.u8() < 16 ? r.small(250) : r.small(12);
        for (int i = 0; i < n; i++) {
          // C++ leaves the evaluation order of call arguments open. Reading x in a statement of
          // its own fixes which bytes become x and which become y.
          int x = r.coord();
          vekVertex(x, r.coord());
        }
        vekEnd();
        break;
      }
      case kPixel: { int x = r.coord(); vekPixel(x, r.coord(), r.color()); break; }
      case kMark: { int x = r.coord(); vekMark(x, r.coord()); break; }
      case kLine: { int a = r.coord(), b = r.coord(), c = r.coord(); vekLine(a, b, c, r.coord()); break; }
      case kRect: { int a = r.coord(), b = r.coord(), c = r.coord(); vekRect(a, b, c, r.coord()); break; }
      case kBox: { int a = r.coord(), b = r.coord(), c = r.coord(); vekBox(a, b, c, r.coord()); break; }
      case kArc:
      case kSector: {
        int x = r.coord(), y = r.coord(), w = r.i16() % 300, h = r.i16() % 300;
        double a1 = r.i16() % 800, a2 = r.i16() % 800;
        if (op == kArc)
          vekArc(x, y, w, h, a1, a2);
        else
          vekSector(x, y, w, h, a1, a2);
        break;
      }
      case kText: {
        char text[16];
        int n = r.small(15);
        // Setting the low bit keeps each byte non-zero, so the text cannot end before n. n is at
        // most 14, which leaves room for the terminator.
        for (int i = 0; i < n; i++) text[i] = char(r.u8() | 1);
        text[n] = 0;
        int x = r.coord();
        vekText(x, r.coord(), text);
        break;
      }
      case kPutRgb: case kPutMap: case kPutRgba: image(r, op); break;
      case kScroll: {
        int a = r.coord(), b = r.coord(), c = r.coord(), d = r.coord();
        vekScrollArea(a, b, c, d, r.small(40) - 20, r.small(40) - 20);
        break;
      }
      case kSimulate: vekSimulate(r.i16() & 0x1FFF); break;
      case kState:
        // An odd byte saves, and so does an even one when nothing is saved yet. Otherwise the
        // latest state is restored and dropped from the list, so none is restored twice.
        if (r.u8() & 1 || s.states.empty()) {
          if (vekState* st = vekSaveState()) s.states.push_back(st);
        } else {
          vekRestoreState(s.states.back());
          s.states.pop_back();
        }
        break;
      case kFill: {
        int w = r.small(12) - 1, h = r.small(12) - 1;
        // w and h run from -1 to 10. When either is not positive, the buffer still has one cell,
        // while the call receives the odd sizes unchanged.
        std::vector<unsigned char> bytes(size_t(w > 0 && h > 0 ? w * h : 1));
        for (auto& b : bytes) b = r.u8() & 1;
        if (r.u8() & 1) {
          vekStipple(w, h, bytes.data());
        } else {
          std::vector<vekColor> cells(bytes.size());
          for (auto& c : cells) c = r.color();
          vekPattern(w, h, cells.data());
        }
        break;
      }
      case kOrigin: { int x = r.small(40) - 20; vekOrigin(x, r.small(40) - 20); break; }
      case kServerImage: {
        int k = r.small(4);
        // k = 0 creates an image until four exist; after that it falls through to the last branch
        // and draws one with vekPutImage, as k = 3 does. With no image yet, the other values do
        // nothing.
        if (k == 0 && s.images.size() < 4) {
          int w = r.small(40) - 2;
          if (vekImage* im = vekCreateImage(w, r.small(40) - 2)) s.images.push_back(im);
        } else if (!s.images.empty()) {
          vekImage* im = s.images[r.small(int(s.images.size()))];
          int x = r.coord(), y = r.coord();
          if (k == 1)
            vekGetImage(im, x, y);
          else if (k == 2)
            vekPutImageRect(im, x, y, r.small(40) - 4, r.small(40) - 4, r.small(40) - 4, r.small(40) - 4);
          else
            vekPutImage(im, x, y);
        }
        break;
      }
      case kClear: vekClear(); break;
      case kFont: { int t = r.small(5), st = r.small(4); vekFont(t, st, r.small(60) - 20); break; }
      case kWorld: {
        switch (r.small(4)) {
          case 0: wdWindow(r.i16() / 8.0, r.i16() / 8.0, r.i16() / 8.0, r.i16() / 8.0); break;
          case 1: wdViewport(r.coord(), r.coord(), r.coord(), r.coord()); break;
          case 2: wdLine(r.i16() / 4.0, r.i16() / 4.0, r.i16() / 4.0, r.i16() / 4.0); break;
          default: wdBox(r.i16() / 4.0, r.i16() / 4.0, r.i16() / 4.0, r.i16() / 4.0); break;
        }
        break;
      }
      case kGetRgb: {
        int w = r.small(20), h = r.small(20);
        // One buffer serves as all three planes, since the colours read back are not looked at.
        // The extra byte covers a width or height of 0.
        std::vector<unsigned char> p(size_t(w * h) + 1);
        int x = r.coord();
        vekGetImageRgb(p.data(), p.data(), p.data(), x, r.coord(), w, h);
        break;
      }
      default: break;
    }
    if (check) {
      std::vector<uint32_t> after = fuzzcanvas::pixels(s.canvas, s.planes);
      for (int y = 0; y < fuzzcanvas::kH; y++)
        for (int x = 0; x < fuzzcanvas::kW; x++) {
          // The clip limits are inclusive: with cx0 = 10 and cx1 = 20, columns 10 and 20 may
          // change, but 9 and 21 may not.
          if (x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1) continue;
          size_t i = size_t(y) * fuzzcanvas::kW + size_t(x);
          if (before[i] != after[i]) {
            fprintf(stderr, "op %d (simulation bits %#x) on the %s canvas changed driver pixel (%d, %d) outside the clip %d..%d x %d..%d\n", op, vekSimulate(VEK_QUERY),
                    s.planes ? "image-RGB" : "GDI", x, y, cx0, cx1, cy0, cy1);
            abort();
          }
        }
    }
  }
  // Leftover states and images are handed back while the canvas is still active, before the caller
  // kills it and counts the remaining GDI objects.
  for (vekState* st : s.states) vekRestoreState(st);
  for (vekImage* im : s.images) vekKillImage(im);
  vekActivate(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned runs = 0;
  if (runs++ % 256 == 0) plat_test_reset();
  // The last byte's top bit picks Windows 9x, where colour patterns and stipples are tiled.
  bool nineX = size > 0 && (data[size - 1] & 0x80);
  // Reports version 4.10 on platform 1 (Windows 9x) or 5.1 on platform 2 (NT). The byte that
  // decides this stays part of the operation data. The version is set before the canvases are
  // created.
  plat_test_set_version(nineX ? 4 : 5, nineX ? 10 : 1, 0, nineX ? 1 : 2, "");
  vekwinResetPlatform();
  fuzzcanvas::Planes planes;
  Session gdi{fuzzcanvas::makeGdi(), nullptr, {}, {}};
  Session rgb{fuzzcanvas::makeImageRgb(&planes), &planes, {}, {}};
  if (gdi.canvas) run(gdi, Reader{data, size});
  if (rgb.canvas) run(rgb, Reader{data, size});
  if (gdi.canvas) vekKillCanvas(gdi.canvas);
  if (rgb.canvas) vekKillCanvas(rgb.canvas);
  // Counted only after both canvases are gone, so any object still alive was left by the drawing
  // calls or the cleanup.
  if (plat_test_gdi_objects(0) != 0) {
    fprintf(stderr, "%d GDI objects left behind\n", plat_test_gdi_objects(0));
    abort();
  }
  return 0;
}
