// Drawing benchmark: one workload per run on a 1024 x 768 image-RGB canvas, or with --gdi on a
// GDI memory-DC canvas of the platform layer, named on the command line (see pillow_peer.py for
// the same work done with Pillow).
//   vekbench [--gdi] ROW [FONTFILE]
//   vekbench photo FILE.ppm W H     (the same photograph for the peer)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <win32/gdi.h>
#include <win32/user.h>

#include "vek.h"
#include "vekdrv.h"
#include "vekwin.h"
#include "../lcg.h"

namespace {

// Shared by both kinds of canvas and by the workloads, which derive their coordinates from it.
constexpr int W = 1024, H = 768;

// Builds the picture from integer arithmetic alone, a ramp plus a fine texture in each plane, so
// it is the same on every run. Row 0 is the bottom one. For w = 512, x = 100 and y = 50 the red
// value is 49 + 39 = 88; sums above 255 wrap.
void photo(std::vector<unsigned char>& r, std::vector<unsigned char>& g, std::vector<unsigned char>& b,
           int w, int h) {
  r.resize(w * h), g.resize(w * h), b.resize(w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int i = y * w + x;
      r[i] = static_cast<unsigned char>((x * 255 / w + ((x * y) >> 7)) & 255);
      g[i] = static_cast<unsigned char>((y * 255 / h + ((x ^ y) & 31)) & 255);
      b[i] = static_cast<unsigned char>(((x + y) * 255 / (w + h) + ((x * 7 + y * 3) & 15)) & 255);
    }
}

// A GDI canvas on a memory DC holding a 1024 x 768 bitmap.
struct Gdi {
  HDC dc = nullptr;
  // The bitmap the DC held at first, which gdiKill must select back. These handles are global, so
  // only one such canvas can exist at a time.
  HBITMAP bitmap = nullptr, previous = nullptr;
} gGdi;

void gdiCreate(vekPrivateCanvas* c, const void*) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one compatible
  // with it would be monochrome too.
  gGdi.bitmap = CreateCompatibleBitmap(screen, W, H);
  gGdi.dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  gGdi.previous = static_cast<HBITMAP>(SelectObject(gGdi.dc, gGdi.bitmap));
  // A new bitmap has undefined contents, and the final sum reads every pixel, so the canvas starts
  // out white.
  PatBlt(gGdi.dc, 0, 0, W, H, WHITENESS);
  c->width = W, c->height = H;
  // Pixels per millimetre, about 96 per inch; the width comes to some 271 mm.
  c->xres = c->yres = 3.78;
  c->width_mm = W / 3.78, c->height_mm = H / 3.78;
  c->bpp = 32;
  vekwinCreateCanvas(c, nullptr, gGdi.dc, VEKWIN_MEMORY);
}

// The order matters: the driver lets go of the canvas while the DC still exists, and the bitmap
// leaves the DC before it is deleted, since GDI does not delete a selected bitmap.
void gdiKill(void* record) {
  vekwinKillCanvas(static_cast<vekwinCanvas*>(record));
  std::free(record);
  SelectObject(gGdi.dc, gGdi.previous);
  DeleteObject(gGdi.bitmap);
  DeleteDC(gGdi.dc);
}

void gdiInit(vekPrivateCanvas* c) {
  vekwinInitTable(c);
  // Set after the driver has filled the table, so that this function stays in the slot and the GDI
  // objects are released too.
  c->slots.kill = gdiKill;
}

vekContext gGdiContext = {0xFFF7FEB2, gdiCreate, gdiInit, nullptr, nullptr};
// A context handle is the address of a pointer to the context, so the pointer needs a lasting
// place of its own.
vekContext* gGdiPointer = &gGdiContext;

}  // namespace

int main(int argc, char** argv) {
  bool gdi = argc > 1 && std::strcmp(argv[1], "--gdi") == 0;
  // Drops the option, so the row is argv[1] and the font file argv[2] in both modes.
  if (gdi) argc--, argv++;
  if (argc < 2) {
    std::fprintf(stderr, "usage: vekbench ROW [FONTFILE]\n");
    return 2;
  }
  std::string row = argv[1];
  if (row == "photo" && argc == 5) {  // writes the test photograph as a PPM for the peer
    int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    std::vector<unsigned char> r, g, b;
    photo(r, g, b, w, h);
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    // The planes start at the bottom and a PPM at the top, so the rows are written from the last
    // to the first.
    for (int y = h - 1; y >= 0; y--)
      for (int x = 0; x < w; x++) {
        int i = y * w + x;
        unsigned char px[3] = {r[i], g[i], b[i]};
        std::fwrite(px, 1, 3, f);
      }
    return std::fclose(f) == 0 ? 0 : 1;
  }
  vekCanvas* c = gdi ? vekCreateCanvas(&gGdiPointer, nullptr)
                     : vekCreateCanvasF(vekContextImageRgb(), "%dx%d", W, H);
  if (!c || vekActivate(c) != VEK_OK) return 1;
  // A fixed seed makes each row draw the same shapes on every run, which keeps the printed sums
  // comparable.
  Lcg rng;
  if (row == "lines" || row == "dashed") {
    if (row == "dashed") vekLineStyle(VEK_DASHED);
    for (int i = 0; i < 100000; i++) {
      // Three numbers are drawn in separate declarators and only the last inside the call, because
      // C++ leaves the order of evaluating arguments open.
      int a = rng.next(W), b = rng.next(H), d = rng.next(W);
      vekLine(a, b, d, rng.next(H));
    }
  } else if (row == "triangles") {
    for (int i = 0; i < 10000; i++) {
      // Keeps the triangles on the canvas: x is at most 923, and a vertex adds at most 99.
      int x = rng.next(W - 100), y = rng.next(H - 100);
      vekBegin(VEK_FILL);
      vekVertex(x + rng.next(100), y + rng.next(100));
      vekVertex(x + rng.next(100), y + rng.next(100));
      vekVertex(x + rng.next(100), y + rng.next(100));
      vekEnd();
    }
  } else if (row == "stars") {
    for (int i = 0; i < 100; i++) {
      vekBegin(VEK_FILL);
      for (int k = 0; k < 100; k++) vekVertex(rng.next(W), rng.next(H));
      vekEnd();
    }
  } else if (row == "arcs" || row == "sectors") {
    for (int i = 0; i < 10000; i++) {
      // The radius runs from 5 to 200, and the calls below take the full width and height, hence 2
      // * r.
      int x = rng.next(W), y = rng.next(H), r = 5 + rng.next(196);
      int a1 = rng.next(360), a2 = rng.next(360);
      (row == "arcs" ? vekArc : vekSector)(x, y, 2 * r, 2 * r, a1, a2);
    }
  } else if (row == "hatch" || row == "pattern") {
    vekColor cells[64];
    // The components stay within a byte: the last cell, i = 63, is 252, 3, 126.
    for (int i = 0; i < 64; i++) cells[i] = vekEncodeColor(i * 4, 255 - i * 4, i * 2);
    if (row == "hatch")
      vekHatch(VEK_DIAGCROSS);
    else
      vekPattern(8, 8, cells);
    for (int i = 0; i < 200; i++) vekBox(0, W - 1, 0, H - 1);
  } else if (row == "zoom") {
    std::vector<unsigned char> r, g, b;
    photo(r, g, b, 512, 512);
    // Enlarges the picture twofold across and one and a half times upwards.
    for (int i = 0; i < 50; i++) vekPutImageRgb(512, 512, r.data(), g.data(), b.data(), 0, 0, W, H);
  } else if (row == "rgbtomap") {
    std::vector<unsigned char> r, g, b, idx(W * H);
    photo(r, g, b, W, H);
    vekColor pal[256];
    // Works on memory only and draws nothing, so the sum printed for this row says nothing about
    // the mapping.
    vekRgbToMap(W, H, r.data(), g.data(), b.data(), idx.data(), 256, pal);
  } else if (row == "truetype") {
    if (gdi)
      vekNativeFont("Liberation Sans::12");
    else
      vekNativeFont(argc > 2 ? (std::string(argv[2]) + ", 12").c_str() : "arial.ttf, 12");
    for (int i = 0; i < 10000; i++) vekText(rng.next(W - 200), rng.next(H - 20), "The quick brown fox.");
  } else if (row == "vectortext") {
    vekVectorCharSize(16);
    for (int i = 0; i < 10000; i++) vekVectorText(rng.next(W - 200), rng.next(H - 20), "The quick brown fox.");
  } else {
    std::fprintf(stderr, "vekbench: unknown row %s\n", row.c_str());
    return 2;
  }
  // Summing the red plane gives a cheap check that two runs drew the same. The largest sum, 786
  // 432 pixels of 255, is 200 540 160 and fits even a 32-bit long.
  long sum = 0;
  if (gdi) {
    std::vector<unsigned char> r(W * H), g(W * H), b(W * H);
    vekGetImageRgb(r.data(), g.data(), b.data(), 0, 0, W, H);
    for (int i = 0; i < W * H; i++) sum += r[i];
  } else {
    // The plane is read straight from the canvas, so this must come before vekKillCanvas.
    unsigned char* red = vekImageRgbRedPlane(c);
    for (int i = 0; i < W * H; i++) sum += red[i];
  }
  std::printf("%s %ld\n", row.c_str(), sum);
  vekKillCanvas(c);
  return 0;
}
