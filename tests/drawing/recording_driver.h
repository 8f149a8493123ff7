// A test driver whose slots log their calls as text ("line 1 2 3 4"), on a canvas of a chosen
// size and direction, so that front-end tests see exactly what reaches the driver.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vekdrv.h"

namespace rec {

// Function-local statics in inline functions give one log for the whole program, however many
// files include this header. Entries pile up across canvases, so a test clears the log just before
// the step it checks.
inline std::vector<std::string>& log() {
  static std::vector<std::string> l;
  return l;
}
// Holds the id of the record last activated, or 0 after deactivate; ids start at 1, so 0 never
// names a record. Killing a record does not reset it.
inline int& activeRecord() {
  static int n = 0;
  return n;
}
// The attribute makes the compiler check arguments against the format. It sits on a separate
// declaration because GCC rejects it in this position on a definition.
inline void put(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline void put(const char* fmt, ...) {
  // Longer entries are cut to 511 characters, which matters for long strings passed to text or
  // nativefont.
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  log().push_back(buf);
}
// Entries that start with a prefix.
inline std::vector<std::string> calls(const std::string& prefix) {
  std::vector<std::string> out;
  // A trailing space in the prefix matters: "line " leaves out "linestyle 1", which "line" would
  // also match.
  for (const auto& s : log())
    if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
  return out;
}

// Driver data of one canvas: create allocates it and kill deletes it.
struct Record {
  int id;
};

// Tests set these to choose what activate and update return. They are shared by the whole process,
// so a changed value lasts until it is set back.
inline int activateResult = 0;
inline int updateResult = 0;

inline void pixel(int x, int y, vekColor c) { put("pixel %d %d %06x", x, y, c); }
inline void line(int a, int b, int c, int d) { put("line %d %d %d %d", a, b, c, d); }
// Builds the entry piece by piece, so many vertices are not cut off by the buffer in put. Mode 3
// with points (1,1) and (20,1) logs "poly 3 1,1 20,1".
inline void poly(int mode, vekPoint* p, int n) {
  char buf[64];
  snprintf(buf, sizeof buf, "poly %d", mode);
  std::string s = buf;
  for (int i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, " %d,%d", p[i].x, p[i].y);
    s.append(buf);
  }
  log().push_back(s);
}
inline void rect(int a, int b, int c, int d) { put("rect %d %d %d %d", a, b, c, d); }
inline void box(int a, int b, int c, int d) { put("box %d %d %d %d", a, b, c, d); }
inline void arc(int x, int y, int w, int h, double a1, double a2) { put("arc %d %d %d %d %g %g", x, y, w, h, a1, a2); }
inline void text(int x, int y, const char* s) { put("text %d %d %s", x, y, s); }
// Fixed metrics keep expected positions computable by hand: "abc" measures 18 by 10. A newline
// counts as one more character and adds no height.
inline void textsize(const char* s, int* w, int* h) {
  int n = 0;
  while (s[n]) n++;
  *w = 6 * n;
  *h = 10;
}
// Ascent 8 plus descent 2 equals the height of 10 that textsize reports.
inline void fontdim(int* mw, int* h, int* a, int* d) {
  if (mw) *mw = 8;
  if (h) *h = 10;
  if (a) *a = 8;
  if (d) *d = 2;
}
// Logs only the geometry; the pixel data is never read.
inline void putrgb(int iw, int ih, const unsigned char*, const unsigned char*, const unsigned char*, int x, int y,
                   int w, int h, int xmin, int xmax, int ymin, int ymax) {
  put("putrgb %d %d %d %d %d %d %d %d %d %d", iw, ih, x, y, w, h, xmin, xmax, ymin, ymax);
}
inline void putmap(int iw, int ih, const unsigned char*, const vekColor*, int x, int y, int w, int h, int xmin,
                   int xmax, int ymin, int ymax) {
  put("putmap %d %d %d %d %d %d %d %d %d %d", iw, ih, x, y, w, h, xmin, xmax, ymin, ymax);
}
inline void scroll(int a, int b, int c, int d, int dx, int dy) { put("scroll %d %d %d %d %d %d", a, b, c, d, dx, dy); }
inline int clip(int m) {
  put("clip %d", m);
  return m;
}
inline void cliparea(int* a, int* b, int* c, int* d) { put("cliparea %d %d %d %d", *a, *b, *c, *d); }
// Returns the requested value unchanged, so the slots built on it accept every setting.
inline int intSlot(const char* name, int v) {
  put("%s %d", name, v);
  return v;
}
inline int linestyle(int v) { return intSlot("linestyle", v); }
inline int interiorstyle(int v) { return intSlot("interiorstyle", v); }
inline int hatch(int v) { return intSlot("hatch", v); }
inline int backopacity(int v) { return intSlot("backopacity", v); }
inline void font(int* t, int* s, int* z) { put("font %d %d %d", *t, *s, *z); }
inline void nativefont(char* s) { put("nativefont %s", s); }
inline void stipple(int w, int h, const unsigned char*) { put("stipple %d %d", w, h); }
inline void pattern(int w, int h, const vekColor*) { put("pattern %d %d", w, h); }
inline vekColor foreground(vekColor c) {
  put("foreground %06x", c);
  return c;
}
inline void coordmode(int m) { put("coordmode %d", m); }
// The id must be logged before the delete, which leaves r dangling.
inline void kill(void* r) {
  put("kill %d", static_cast<Record*>(r)->id);
  delete static_cast<Record*>(r);
}
inline int activate(void* r) {
  // Set even when activateResult reports something other than 0.
  activeRecord() = static_cast<Record*>(r)->id;
  put("activate %d", static_cast<Record*>(r)->id);
  return activateResult;
}
inline int update() {
  put("update");
  return updateResult;
}
inline void deactivate() {
  put("deactivate");
  activeRecord() = 0;
}

// Data: "WxH" for a y-up canvas, "WxH inv" for an inverted one, "no" refuses.
inline void create(vekPrivateCanvas* c, const void* data) {
  // Ids run on through the whole process, so the number a canvas gets depends on how many were
  // created before it.
  static int next = 1;
  const char* s = static_cast<const char*>(data);
  int w = 0, h = 0;
  char inv[8] = "";
  // "60x60" converts two fields and "40x40 inv" three; "no" converts none, so the function returns
  // with driver_canvas not set. The width in %7s leaves room for the terminator in inv.
  if (!s || sscanf(s, "%dx%d %7s", &w, &h, inv) < 2) return;
  c->width = w;
  c->height = h;
  // Four pixels per millimetre in both directions: a 100x100 canvas is 25 mm wide and high.
  c->xres = c->yres = 4.0;
  c->width_mm = w / 4.0;
  c->height_mm = h / 4.0;
  c->bpp = 24;
  c->invert_y = inv[0] == 'i';
  c->driver_canvas = new Record{next++};
}

inline void init(vekPrivateCanvas* c) {
  vekCanvasSlots& s = c->slots;
  s.pixel = pixel;
  s.line = line;
  s.poly = poly;
  s.rect = rect;
  s.box = box;
  s.arc = arc;
  // Sectors share the arc function, so both appear in the log as "arc".
  s.sector = arc;
  s.text = text;
  s.textsize = textsize;
  s.fontdim = fontdim;
  s.putimagergb = putrgb;
  s.putimagemap = putmap;
  s.scrollarea = scroll;
  s.clip = clip;
  s.cliparea = cliparea;
  s.linestyle = linestyle;
  s.interiorstyle = interiorstyle;
  s.hatch = hatch;
  s.backopacity = backopacity;
  s.font = font;
  s.nativefont = nativefont;
  s.stipple = stipple;
  s.pattern = pattern;
  s.foreground = foreground;
  s.coordmode = coordmode;
  s.kill = kill;
  s.activate = activate;
  s.update = update;
  s.deactivate = deactivate;
}

inline vekContext context = {0x8, create, init, nullptr, nullptr};
inline vekContext* contextPointer = &context;
// The handle is the address of a pointer to the context; both have static storage, so it stays
// valid for the whole run.
inline vekContextHandle handle() { return &contextPointer; }

}  // namespace rec
