// Command runner for the exact oracle (oracle.py): reads drawing commands from the standard
// input, draws them on an image-RGB canvas and prints the pixels, zoom tables and palettes the
// oracle compares with its own.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "vek.h"

namespace {

// Runs a simple line protocol: each input line holds a command word and its arguments, and is
// carried out before the next is read. Drawing and attribute commands act on the active canvas, so
// a canvas command has to come first; dump reads the same canvas back. The zoomtable, zoomclip and
// rgbtomap commands print computed results without using these globals. An unknown command or a
// canvas that cannot be made ends the run with status 1.
vekCanvas* gCanvas = nullptr;
int gW = 0, gH = 0;

// Takes three decimal numbers off the stream and leaves it just after them, so repeated calls read
// a list of colors.
vekColor readColor(std::istringstream& in) {
  int r, g, b;
  in >> r >> g >> b;
  return vekEncodeColor(r, g, b);
}

// The count comes first: 3 0 0 5 0 5 5 gives (0, 0), (5, 0), (5, 5).
std::vector<vekPoint> readPoints(std::istringstream& in) {
  int n;
  in >> n;
  std::vector<vekPoint> p(static_cast<size_t>(n));
  for (auto& q : p) in >> q.x >> q.y;
  return p;
}

void polygon(int mode, const std::vector<vekPoint>& p) {
  vekBegin(mode);
  for (const auto& q : p) vekVertex(q.x, q.y);
  vekEnd();
}

// Every pixel that is not white: x y rrggbb.
void dump() {
  const unsigned char* r = vekImageRgbRedPlane(gCanvas);
  const unsigned char* g = vekImageRgbGreenPlane(gCanvas);
  const unsigned char* b = vekImageRgbBluePlane(gCanvas);
  std::string out;
  // The longest entry, with two 11-character ints, is 31 characters and fits.
  char buf[48];
  for (int y = 0; y < gH; y++)
    for (int x = 0; x < gW; x++) {
      size_t i = static_cast<size_t>(y) * gW + x;
      // White is left out, so a position missing from the output means white; a wholly white
      // canvas prints just the word pixels.
      if (r[i] == 255 && g[i] == 255 && b[i] == 255) continue;
      std::snprintf(buf, sizeof buf, " %d,%d,%02x%02x%02x", x, y, r[i], g[i], b[i]);
      out += buf;
    }
  std::printf("pixels%s\n", out.c_str());
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "canvas") {
      if (gCanvas) vekKillCanvas(gCanvas);
      in >> gW >> gH;
      char data[64];
      std::snprintf(data, sizeof data, "%dx%d", gW, gH);
      gCanvas = vekCreateCanvas(vekContextImageRgb(), data);
      if (!gCanvas || vekActivate(gCanvas) != VEK_OK) {
        std::fprintf(stderr, "oracle_runner: no image-RGB canvas\n");
        return 1;
      }
    } else if (cmd == "reset") {
      // Hatch, pattern, stipple and clip polygon get no call in this branch, so a command sequence
      // that needs them has to send its own.
      vekClip(VEK_CLIPOFF);
      vekClipArea(0, gW - 1, 0, gH - 1);
      // vekClear paints with the background color, so white has to be set first.
      vekBackground(vekEncodeColor(255, 255, 255));
      vekClear();
      vekForeground(0);
      vekLineStyle(VEK_CONTINUOUS);
      vekLineWidth(1);
      vekBackOpacity(VEK_TRANSPARENT);
      vekInteriorStyle(VEK_SOLID);
      vekWriteMode(VEK_REPLACE);
    } else if (cmd == "fg") {
      vekForeground(readColor(in));
    } else if (cmd == "bg") {
      vekBackground(readColor(in));
    } else if (cmd == "style") {
      int v;
      in >> v;
      // Passed on as a number, so the input has to use the library's own constant values; opacity,
      // interior, hatch and clip work alike.
      vekLineStyle(v);
    } else if (cmd == "width") {
      int v;
      in >> v;
      vekLineWidth(v);
    } else if (cmd == "opacity") {
      int v;
      in >> v;
      vekBackOpacity(v);
    } else if (cmd == "interior") {
      int v;
      in >> v;
      vekInteriorStyle(v);
    } else if (cmd == "hatch") {
      int v;
      in >> v;
      vekHatch(v);
    } else if (cmd == "pattern") {
      int w, h;
      in >> w >> h;
      std::vector<vekColor> c(static_cast<size_t>(w) * h);
      for (auto& v : c) v = readColor(in);
      vekPattern(w, h, c.data());
    } else if (cmd == "stipple") {
      int w, h;
      in >> w >> h;
      std::vector<unsigned char> s(static_cast<size_t>(w) * h);
      for (auto& v : s) {
        // Read as an int because >> into an unsigned char takes one character, which would turn 1
        // into 49.
        int b;
        in >> b;
        v = static_cast<unsigned char>(b);
      }
      vekStipple(w, h, s.data());
    } else if (cmd == "line") {
      int x1, y1, x2, y2;
      in >> x1 >> y1 >> x2 >> y2;
      vekLine(x1, y1, x2, y2);
    } else if (cmd == "fill") {
      polygon(VEK_FILL, readPoints(in));
    } else if (cmd == "clippoly") {
      polygon(VEK_CLIP, readPoints(in));
    } else if (cmd == "box") {
      int a, b, c, d;
      in >> a >> b >> c >> d;
      vekBox(a, b, c, d);
    } else if (cmd == "arc" || cmd == "sector") {
      int xc, yc, w, h;
      double a1, a2;
      in >> xc >> yc >> w >> h >> a1 >> a2;
      (cmd == "arc" ? vekArc : vekSector)(xc, yc, w, h, a1, a2);
    } else if (cmd == "cliparea") {
      int a, b, c, d;
      in >> a >> b >> c >> d;
      vekClipArea(a, b, c, d);
    } else if (cmd == "clip") {
      int v;
      in >> v;
      vekClip(v);
    } else if (cmd == "dump") {
      dump();
    } else if (cmd == "zoomtable") {
      int n, m;
      in >> n >> m;
      // The extra element keeps the buffer non-empty for n of 0 or less, and -7 shows which
      // entries the call left unwritten.
      std::vector<int> t(static_cast<size_t>(n > 0 ? n : 0) + 1, -7);
      vekZoomTable(n, m, t.data());
      std::printf("table");
      for (int i = 0; i < n; i++) std::printf(" %d", t[static_cast<size_t>(i)]);
      std::printf("\n");
    } else if (cmd == "zoomclip") {
      int extent, pos, len, s, slen, fwd, op = 0, ol = 0, os = 0, osl = 0;
      in >> extent >> pos >> len >> s >> slen >> fwd;
      int r = vekZoomClip(extent, pos, len, &op, &ol, s, slen, &os, &osl, fwd);
      if (r)
        std::printf("clip 1 %d %d %d %d\n", op, ol, os, osl);
      else
        std::printf("clip 0\n");
    } else if (cmd == "rgbtomap") {
      int w, h, n;
      in >> w >> h >> n;
      size_t count = static_cast<size_t>(w) * h;
      std::vector<unsigned char> r(count), g(count), b(count), idx(count);
      for (size_t i = 0; i < count; i++) {
        int a, c, d;
        in >> a >> c >> d;
        r[i] = static_cast<unsigned char>(a), g[i] = static_cast<unsigned char>(c);
        b[i] = static_cast<unsigned char>(d);
      }
      // The palette has n slots for n in 1..256 and 256 otherwise, while n itself goes to
      // vekRgbToMap unchanged.
      int slots = n >= 1 && n <= 256 ? n : 256;
      // Slots the call does not write print as deadbeef.
      std::vector<vekColor> pal(static_cast<size_t>(slots), 0xDEADBEEF);
      vekRgbToMap(w, h, r.data(), g.data(), b.data(), idx.data(), n, pal.data());
      std::printf("map");
      for (auto v : pal) std::printf(" %06x", v);
      std::printf(" |");
      for (auto v : idx) std::printf(" %d", v);
      std::printf("\n");
    } else if (!cmd.empty()) {
      // A blank line leaves cmd empty and is skipped.
      std::fprintf(stderr, "oracle_runner: unknown command %s\n", cmd.c_str());
      return 1;
    }
  }
  std::fflush(stdout);
  if (gCanvas) vekKillCanvas(gCanvas);
  return 0;
}
