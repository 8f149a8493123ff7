// Hand-made metafiles for tests: binary parameters and commands built from values, clear-text
// bodies, and plays of such files onto the recording driver or an image-RGB canvas.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_lister.h"

namespace cgmtest {

// Parameter bytes, big-endian.
struct Params {
  std::vector<uint8_t> b;
  Params& u8(unsigned v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Params& bytes(std::initializer_list<unsigned> v) {
    for (unsigned x : v) u8(x);
    return *this;
  }
  Params& be(long long v, int n) {
    for (int i = n - 1; i >= 0; i--) u8(unsigned((uint64_t(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  Params& s16(long long v) { return be(v, 2); }
  Params& s16s(std::initializer_list<long long> v) {
    for (long long x : v) s16(x);
    return *this;
  }
  Params& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return be(u, 4);
  }
  Params& f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return be((long long)u, 8);
  }
  // Fixed point of 2 x n bytes: whole part, then the fraction.
  Params& fixed(double v, int n) {
    double whole = std::floor(v);
    be((long long)whole, n);
    return be((long long)((v - whole) * std::ldexp(1.0, 8 * n)), n);
  }
  Params& str(const std::string& s) {
    u8(unsigned(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

// A binary metafile: commands appended one by one (long form from 31 bytes, partitions of at
// most 32766 bytes, pad bytes added).
struct Binary {
  std::vector<uint8_t> bytes;
  Binary& el(int cls, int id, const Params& p = Params()) { return raw(cls, id, p.b); }
  Binary& raw(int cls, int id, const std::vector<uint8_t>& params) {
    size_t n = params.size();
    word(unsigned(cls) * 4096 + unsigned(id) * 32 + unsigned(n < 31 ? n : 31));
    if (n < 31) {
      bytes.insert(bytes.end(), params.begin(), params.end());
    } else {
      for (size_t at = 0; at == 0 || at < n;) {
        size_t part = std::min<size_t>(n - at, 32766);
        word(unsigned(part) | (at + part < n ? 0x8000u : 0u));
        bytes.insert(bytes.end(), params.begin() + long(at), params.begin() + long(at + part));
        at += part;
      }
    }
    if (n & 1) bytes.push_back(0);
    return *this;
  }
  void word(unsigned w) { bytes.push_back(uint8_t(w >> 8)), bytes.push_back(uint8_t(w)); }
  // BEGIN METAFILE, BEGIN PICTURE, VDC EXTENT (0, 0)-(w, h) in 16-bit VDC, BEGIN PICTURE BODY.
  static Binary picture(int w = 200, int h = 100) {
    Binary m;
    m.el(0, 1, Params().str("t")).el(0, 3, Params().str("p"));
    m.el(2, 6, Params().s16s({0, 0, w, h})).el(0, 4);
    return m;
  }
  Binary& end() { return el(0, 5).el(0, 2); }
};

// A file that removes itself.
struct File {
  std::string path;
  explicit File(const std::string& name) : path(tempPath(name)) {}
  ~File() { std::remove(path.c_str()); }
  void write(const void* data, size_t n) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) std::fwrite(data, 1, n, f), std::fclose(f);
  }
  void write(const std::vector<uint8_t>& b) const { write(b.data(), b.size()); }
  void write(const std::string& s) const { write(s.data(), s.size()); }
};

// The start of a clear-text picture of VDC extent (0, 0)-(w, h).
inline std::string textPicture(int w = 200, int h = 100) {
  return "BEGMF 'x'; BEGPIC 'p'; VDCEXT (0,0) (" + std::to_string(w) + "," + std::to_string(h) + "); BEGPICBODY;\n";
}

// Plays a file onto a recording canvas of 200 x 100 pixels (4 pixels per millimetre) and
// answers its whole log; `result` receives the play's result.
inline std::vector<std::string> recordPlay(const std::string& path, int* result = nullptr) {
  vekCanvas* previous = vekActiveCanvas();
  vekCanvas* c = vekCreateCanvas(rec::handle(), "200x100");
  vekActivate(c);
  rec::log().clear();
  int r = vekPlay(vekContextCgm(), 0, 200, 0, 100, path.c_str());
  if (result) *result = r;
  std::vector<std::string> out = rec::log();
  vekKillCanvas(c);
  if (previous) vekActivate(previous);
  return out;
}

inline std::vector<std::string> recordPlay(const Binary& m, int* result = nullptr) {
  File f("bytes.cgm");
  f.write(m.bytes);
  return recordPlay(f.path, result);
}

inline std::vector<std::string> recordText(const std::string& text, int* result = nullptr) {
  File f("text.cgm");
  f.write(text);
  return recordPlay(f.path, result);
}

// The entries of a log that start with one of the prefixes.
inline std::vector<std::string> only(const std::vector<std::string>& log, std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const auto& s : log)
    for (const char* p : prefixes)
      if (s.compare(0, std::strlen(p), p) == 0) {
        out.push_back(s);
        break;
      }
  return out;
}

// Drawing calls only: lines, polygons, rectangles, arcs, texts, images and pixels.
inline std::vector<std::string> drawn(const std::vector<std::string>& log) {
  return only(log, {"line ", "poly ", "rect ", "box ", "arc ", "text ", "putrgb ", "putmap ", "pixel "});
}

// Points of a "poly M x,y x,y ...", "line x1 y1 x2 y2" or "pixel x y colour" entry.
struct Pt {
  int x, y;
};
inline std::vector<Pt> points(const std::string& entry) {
  std::vector<Pt> out;
  int a, b, c, d;
  if (std::sscanf(entry.c_str(), "line %d %d %d %d", &a, &b, &c, &d) == 4) return {{a, b}, {c, d}};
  if (std::sscanf(entry.c_str(), "pixel %d %d", &a, &b) == 2) return {{a, b}};
  const char* p = std::strchr(entry.c_str(), ' ');
  if (!p || !(p = std::strchr(p + 1, ' '))) return out;
  int n = 0;
  while (std::sscanf(p, " %d,%d%n", &a, &b, &n) == 2) out.push_back({a, b}), p += n;
  return out;
}

}  // namespace cgmtest
