// Binary element handlers: parameter readers by precision, strings, cell colours, and one
// handler per (class, id) that changes the play state or draws.
#include <charconv>
#include <cmath>
#include <cstring>

#include "cgmplay.h"

namespace {

// Plays the elements of a binary-encoded CGM metafile, one parameter list at a time.
// cgmDispatchBinary picks a handler by class and id; the handler pulls its operands through small
// readers that advance pos through the params buffer, then changes the play state, calls a client
// callback or draws. All of them share the play state behind cgmState, and the precision and mode
// elements set the widths and forms later readers use, so elements must be dispatched in file
// order. A handler that runs out of data or meets an unacceptable value answers
// CGM_ELEMENT_FAILED, which drops the rest of that element but lets the play go on. The functions
// outside the unnamed namespace work on values already decoded.
constexpr unsigned long kMaxColourIndex = 65535;

// Precondition for everything below: cgmState points to the state of the running play.
cgmPlayState& S() { return *cgmState; }

bool byte(unsigned& v) {
  if (S().pos >= S().length) return false;
  v = S().params[S().pos++];
  return true;
}
// Big-endian, so 01 02 gives 258. The length is tested before anything is consumed, so a failed
// read leaves pos where it was. At most 8 bytes fit the result.
bool readU(int bytes, uint64_t& v) {
  if (S().pos + size_t(bytes) > S().length) return false;
  v = 0;
  for (int i = 0; i < bytes; i++) v = v << 8 | S().params[S().pos++];
  return true;
}
bool readS(int bits, long long& v) {
  uint64_t u;
  if (!readU(bits / 8, u)) return false;
  // Sign extension: at 16 bits FFFE reads as 65534, bit 15 is set, and filling the bits above it
  // gives -2. A 64-bit value needs no filling, and shifting by 64 would be undefined.
  if (bits < 64 && (u >> (bits - 1)) & 1) u |= ~uint64_t(0) << bits;
  v = (long long)u;
  return true;
}
// Forms 0 and 1 are 32 and 64 bit floating point, 2 is 16.16 fixed point and anything else 32.32.
// The value may already be written when the answer is false, so callers must not use it then.
bool readRealForm(int form, double& v) {
  uint64_t u;
  long long whole;
  switch (form) {
    case 0: {
      if (!readU(4, u)) return false;
      uint32_t b = uint32_t(u);
      float f;
      std::memcpy(&f, &b, 4);
      v = f;
      break;
    }
    case 1:
      if (!readU(8, u)) return false;
      std::memcpy(&v, &u, 8);
      break;
    case 2:
      if (!readS(16, whole) || !readU(2, u)) return false;
      // The whole part is signed but the fraction is always added, so -1.5 is stored as whole -2
      // and fraction 32768.
      v = double(whole) + double(u) / 65536.0;
      break;
    default:
      if (!readS(32, whole) || !readU(4, u)) return false;
      v = double(whole) + double(u) / 4294967296.0;
      break;
  }
  return std::isfinite(v);  // NaN and infinities fail the element
}
bool integer(long long& v) { return readS(S().integer_bits, v); }
bool index(long long& v) { return readS(S().index_bits, v); }
bool enumeration(long long& v) { return readS(16, v); }
bool real(double& v) { return readRealForm(S().real_form, v); }
// Coordinates have their own precisions, separate from those of ordinary integers and reals.
// vdc_type must therefore be settled before the first coordinate is read.
bool vdc(double& v) {
  if (S().vdc_type == 1) return readRealForm(S().vdc_real_form, v);
  long long i;
  if (!readS(S().vdc_integer_bits, i)) return false;
  v = double(i);
  return true;
}
bool point(cgmPoint& p) { return vdc(p.x) && vdc(p.y); }
bool colourIndex(unsigned long& v) {
  uint64_t u;
  if (!readU(S().colour_index_bits / 8, u)) return false;
  v = (unsigned long)u;
  return true;
}
bool component(unsigned long& v) {
  uint64_t u;
  if (!readU(S().colour_bits / 8, u)) return false;
  v = (unsigned long)u;
  return true;
}
bool direct(cgmColour& c) {
  c.direct = 1;
  return component(c.c[0]) && component(c.c[1]) && component(c.c[2]);
}
// In indexed mode c[0] holds the table index and direct stays 0, so a colour must be read together
// with its direct flag.
bool colour(cgmColour& c) {
  if (S().colour_mode == 1) return direct(c);
  c = {0, {0, 0, 0}};
  return colourIndex(c.c[0]);
}
// A length byte below 255 is followed by that many characters. 255 announces the long form: chunks
// that each begin with a 16-bit word, whose low 15 bits are the length and whose top bit says
// another chunk follows. A chunk that runs past the parameters fails the whole string, though out
// may already hold earlier chunks.
bool string(std::string& out) {
  unsigned n;
  out.clear();
  if (!byte(n)) return false;
  if (n < 255) {
    if (S().pos + n > S().length) return false;
    out.assign(reinterpret_cast<const char*>(&S().params[S().pos]), n);
    S().pos += n;
    return true;
  }
  for (;;) {
    uint64_t w;
    if (!readU(2, w)) return false;
    size_t len = w & 0x7FFF;
    if (S().pos + len > S().length) return false;
    out.append(reinterpret_cast<const char*>(&S().params[S().pos]), len);
    S().pos += len;
    if (!(w & 0x8000)) return true;
  }
}
bool validLocalBits(long long b) {
  return b == 0 || b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
}
// A local precision of 0 means the current colour precision, or the colour index precision in
// indexed mode.
int effectiveBits(long long b) {
  if (b) return int(b);
  return S().colour_mode == 1 ? S().colour_bits : S().colour_index_bits;
}
// Widths of 8 and more take whole bytes. Smaller ones are packed from the high bit down, with bit
// counting the bits already used in the byte just before pos; 0 or 8 fetches a new byte. At 2 bits
// the byte B4 yields 2, 3, 1, 0. As 1, 2 and 4 divide 8, no value crosses a byte boundary. Callers
// set bit to 0 before the first value of a row.
bool cellValue(int bits, unsigned long& v) {
  if (bits >= 8) {
    uint64_t u;
    if (!readU(bits / 8, u)) return false;
    v = (unsigned long)u;
    return true;
  }
  if (S().bit == 0 || S().bit == 8) {
    if (S().pos >= S().length) return false;
    S().pos++;
    S().bit = 0;
  }
  unsigned b = S().params[S().pos - 1];
  v = (b >> (8 - S().bit - bits)) & ((1u << bits) - 1);
  S().bit += bits;
  return true;
}
bool cellColour(int bits, cgmColour& c) {
  c = {S().colour_mode, {0, 0, 0}};
  if (!c.direct) return cellValue(bits, c.c[0]);
  return cellValue(bits, c.c[0]) && cellValue(bits, c.c[1]) && cellValue(bits, c.c[2]);
}
// An empty list is accepted and gives no points; a list that ends in the middle of a point fails
// as a whole.
bool readPoints() {
  S().points.clear();
  while (S().pos < S().length) {
    cgmPoint p;
    if (!point(p)) return false;
    S().points.push_back(p);
  }
  return true;
}
int fail() { return CGM_ELEMENT_FAILED; }
// Whether ny rows of nx cells are within the cell cap and can fit the bytes left: each row
// starts on a new byte and every row but the last is padded to an even length; a packed row
// holds all its cells, a run-length row at least one run (a count and a cell).
bool cellsFit(long long nx, long long ny, int bits, bool packed) {
  // The product is formed in double because two 32-bit counts can exceed what an integer size
  // holds. Callers run this before they allocate the cells.
  if (double(nx) * double(ny) > double(kCgmMaxCells)) return false;
  const double cellBits = double(S().colour_mode == 1 ? 3 : 1) * bits;
  const double row = packed ? std::ceil(double(nx) * cellBits / 8) : S().integer_bits / 8 + std::ceil(cellBits / 8);
  // For 3 by 2 cells of 8-bit indexes a packed row takes 3 bytes, so at least (2 - 1) * (3 + 1) +
  // 3 = 7 bytes must remain.
  const double least = (double(ny) - 1) * (row + std::fmod(row, 2)) + row;
  return least <= double(S().length - S().pos);
}
bool acceptedBits(long long b) { return b == 8 || b == 16 || b == 24 || b == 32; }
// A width other than 8, 16, 24 or 32 leaves the field as it was without failing the element. The
// readers rely on this, since they divide the width by 8 to get whole bytes.
int precision(int& field) {
  long long b;
  if (!integer(b)) return fail();
  if (acceptedBits(b)) field = int(b);
  return 0;
}
// Turns the form and its two widths into the codes readRealForm switches on, for example 1, 16, 16
// into 2. An unlisted combination keeps the current code.
int realPrecision(int& field) {
  long long form, a, b;
  if (!enumeration(form) || !integer(a) || !integer(b)) return fail();
  if (form == 0 && a == 9 && b == 23) field = 0;
  else if (form == 0 && a == 12 && b == 52) field = 1;
  else if (form == 1 && a == 16 && b == 16) field = 2;
  else if (form == 1 && a == 32 && b == 32) field = 3;
  return 0;
}
// The lambda casts the stored pointer back to its real signature, so kind and cast must match. An
// answer of 1 records the reason and ends the play; without a registered callback the element
// simply counts as done.
template <class F>
int withCallback(int kind, F call) {
  vekCallbackFunc f = cgmCallback(kind);
  if (f && call(f) == 1) {
    S().end_reason = CGM_END_CALLBACK;
    return CGM_ELEMENT_END;
  }
  return CGM_ELEMENT_DONE;
}

// ---- class 0 ----
int beginMetafile() {
  std::string d;
  // An empty parameter list is allowed here, but a malformed name fails before the callback runs.
  if (S().length && !string(d)) return fail();
  return cgmBeginMetafileEffect();
}
}  // namespace
// The callback receives pointers to the state's own pixel bounds, so the client can move the
// target rectangle in place.
int cgmBeginMetafileEffect() {
  return withCallback(CGM_CB_BEGMTFILE, [](vekCallbackFunc f) {
    return reinterpret_cast<cgmBeginMetafileCallback>(f)(vekContextCgm(), &S().vxmin_px, &S().vymin_px,
                                                         &S().vxmax_px, &S().vymax_px);
  });
}
namespace {
int endMetafile() {
  // The dispatcher does not report this as an end; it shows only in end_reason.
  S().end_reason = CGM_END_METAFILE;
  return 0;
}
int beginPicture() {
  // Runs before the name is read, so the previous picture is flushed and clipping reset even when
  // the name is malformed.
  cgmBeginPictureEffect();
  std::string name;
  if (!string(name)) return fail();
  return cgmBeginPictureName(name);
}
}  // namespace
void cgmBeginPictureEffect() {
  // There is no earlier picture to flush before the first one.
  if (S().first_picture)
    S().first_picture = 0;
  else
    vekFlush();
  vekClip(VEK_CLIPAREA);
}
int cgmBeginPictureName(const std::string& name) {
  return withCallback(CGM_CB_BEGPICT, [&](vekCallbackFunc f) {
    return reinterpret_cast<cgmBeginPictureCallback>(f)(vekContextCgm(), name.c_str());
  });
}
// The body callback comes first, and if it ends the play the size callback is not called.
int cgmBeginPictureBody() {
  cgmPlayState& s = S();
  int r = withCallback(CGM_CB_BEGPICTB, [&](vekCallbackFunc f) {
    return reinterpret_cast<cgmBeginPictureBodyCallback>(f)(vekContextCgm(), 1.0, 1.0, s.sx, s.sy,
                                                            s.ppmm_x * s.factor, s.ppmm_y * s.factor,
                                                            s.client_scaled, s.wx1, s.wy1, s.wx2, s.wy2);
  });
  if (r) return r;
  double ew = s.extent[2] - s.extent[0], eh = s.extent[3] - s.extent[1];
  int w, h;
  double mw, mh;
  // Converting a double outside the range of int is undefined, so huge extents are clamped to two
  // thousand million either way.
  auto toInt = [](double v) { return v > 2e9 ? 2000000000 : v < -2e9 ? -2000000000 : int(v); };
  // With integer coordinates the size is the extent itself, otherwise the canvas rectangle in
  // pixels. Millimetres are given only in metric scaling: an integer extent 2000 wide with factor
  // 0.1 reports width 2000 and 200 mm. In abstract scaling they are 0.
  if (s.vdc_type == 0) {
    w = toInt(ew), h = toInt(eh);
    mw = s.scaling_mode ? w * s.factor : 0.0, mh = s.scaling_mode ? h * s.factor : 0.0;
  } else {
    w = s.cxmax - s.cxmin, h = s.cymax - s.cymin;
    mw = s.scaling_mode ? ew * s.factor : 0.0, mh = s.scaling_mode ? eh * s.factor : 0.0;
  }
  return withCallback(CGM_CB_SIZE, [&](vekCallbackFunc f) {
    return reinterpret_cast<cgmSizeCallback>(f)(vekContextCgm(), w, h, mw, mh);
  });
}
namespace {

// ---- class 1 ----
int vdcType() {
  long long v;
  if (!enumeration(v)) return fail();
  S().vdc_type = v == 1;
  return 0;
}
int maximumColourIndex() {
  unsigned long n;
  if (!colourIndex(n)) return fail();
  cgmSetMaximumColourIndex(n);
  return 0;
}
}  // namespace
void cgmSetMaximumColourIndex(unsigned long n) {
  // The lower bound keeps entries 0 and 1 present, as both are written below.
  if (n < 1) n = 1;
  if (n > kMaxColourIndex) n = kMaxColourIndex;
  S().max_colour_index = n;
  // Existing entries survive the resize and new ones start black. Entries 0 and 1 go back to white
  // and black each time, so a colour table loaded before this element loses those two.
  S().table.resize(n + 1, cgmColour{1, {0, 0, 0}});
  S().table[0] = {1, {255, 255, 255}};
  S().table[1] = {1, {0, 0, 0}};
}
namespace {
int colourValueExtent() {
  cgmColour lo, hi;
  if (!direct(lo) || !direct(hi)) return fail();
  // The minimum is decoded to reach the maximum, which is the part the state keeps.
  for (int i = 0; i < 3; i++) S().value_max[i] = hi.c[i];
  return 0;
}
// The parameter list is itself a run of complete binary elements, headers included. This loop
// unpacks each one into params and sends it back through the dispatcher, so the nested elements
// act exactly as they would at the top level.
int defaultsReplacement() {
  cgmPlayState& s = S();
  if (s.nesting) return fail();  // a replacement holds no replacement
  // Each nested element replaces s.params, so the outer list has to be copied first.
  std::vector<uint8_t> copy(s.params.begin(), s.params.begin() + long(s.length));
  size_t p = 0;
  s.nesting = 1;
  int result = 0;
  while (p + 2 <= copy.size()) {
    // The header word holds 4 bits of class, 7 of id and 5 of length: 1062 in hexadecimal is class
    // 1, id 3, 2 bytes.
    unsigned head = unsigned(copy[p]) << 8 | copy[p + 1];
    p += 2;
    int cls = int(head >> 12), id = int((head >> 5) & 0x7F);
    size_t n = head & 31;
    bool more = false, ok = true;
    std::vector<uint8_t> params;
    // Appends one partition and steps over its pad byte when the length is odd, so 3 bytes advance
    // p by 4. A missing pad byte after the very last partition is accepted; p then lies one past
    // the end and the loop stops.
    auto take = [&](size_t len) {
      if (p + len + (len & 1) > copy.size() && p + len > copy.size()) return false;
      params.insert(params.end(), copy.begin() + long(p), copy.begin() + long(p + len));
      p += len + (len & 1);
      return true;
    };
    // Length 31 marks the long form: a further word gives the real length in 15 bits, and its top
    // bit says another partition follows.
    if (n == 31) {
      if (p + 2 > copy.size()) break;
      unsigned w = unsigned(copy[p]) << 8 | copy[p + 1];
      p += 2;
      more = w & 0x8000, n = w & 0x7FFF;
    }
    ok = take(n);
    while (ok && more) {
      if (p + 2 > copy.size()) {
        ok = false;
        break;
      }
      unsigned w = unsigned(copy[p]) << 8 | copy[p + 1];
      p += 2;
      more = w & 0x8000;
      ok = take(w & 0x7FFF);
    }
    // A truncated element ends the replacement, but those dispatched before it stay in effect.
    if (!ok) break;
    s.params = std::move(params);
    s.length = s.params.size();
    s.pos = 0;
    if (cgmDispatchBinary(cls, id)) {
      result = 1;
      s.end_reason = 0;
      break;
    }
  }
  s.nesting = 0;
  // The nested lists have replaced the outer one, so pos is set to the end of whichever was loaded
  // last.
  s.pos = s.length;
  return result;
}
// Names are added after those of earlier lists, which keeps the font indexes already in use valid.
// Beyond 4096 names the rest are still decoded but not kept.
int fontList() {
  std::string name;
  while (S().pos < S().length) {
    if (!string(name)) return fail();
    if (S().fonts.size() < 4096) S().fonts.push_back(name);
  }
  return 0;
}

// ---- class 2 ----
int scalingMode() {
  cgmPlayState& s = S();
  long long mode;
  double factor;
  if (!enumeration(mode)) return fail();
  // The factor is taken as floating point even when the current real form is fixed point; only
  // form 1 makes it 64 bits wide. Tiny, zero and negative 32-bit values become 1.0 here, and a NaN
  // passes the comparison and is replaced in cgmScalingModeEffect.
  if (s.real_form == 1) {
    if (!readRealForm(1, factor)) factor = 1.0;
  } else {
    uint64_t u;
    if (!readU(4, u)) return fail();
    uint32_t b = uint32_t(u);
    float f;
    std::memcpy(&f, &b, 4);
    factor = f < 1e-20f ? 1.0 : double(f);
  }
  return cgmScalingModeEffect(int(mode), factor);
}
}  // namespace
int cgmScalingModeEffect(int mode, double factor) {
  cgmPlayState& s = S();
  if (!std::isfinite(factor) || factor <= 0) factor = 1.0;
  s.scaling_mode = mode == 1;
  s.factor = s.scaling_mode ? factor : 1.0;
  // Cleared before the callback, so metric placement holds only if the client asks for it again.
  s.client_scaled = 0;
  int r = withCallback(CGM_CB_SCALE, [&](vekCallbackFunc f) {
    return reinterpret_cast<cgmScaleCallback>(f)(vekContextCgm(), short(s.scaling_mode), &s.client_scaled,
                                                 &s.factor);
  });
  // The factor is checked a second time because the callback may have changed it through the
  // pointer. The bounds are then computed from the final value.
  if (!std::isfinite(s.factor) || s.factor <= 0) s.factor = 1.0;
  cgmComputeVisibleBounds();
  return r;
}
namespace {
int modeField(int& field) {
  long long v;
  if (!enumeration(v)) return fail();
  field = v == 1;
  return 0;
}
int vdcExtent() {
  cgmPoint a, b;
  if (!point(a) || !point(b)) return fail();
  double c[4] = {a.x, a.y, b.x, b.y};
  return cgmVdcExtentEffect(c);
}
}  // namespace
// The callback may rewrite the corners in the caller's array before they are applied. The extent
// in the state changes only after cgmApplyVdcExtent accepts them, so a refused extent leaves the
// previous one recorded.
int cgmVdcExtentEffect(double* c) {
  int r = withCallback(CGM_CB_VDC, [&](vekCallbackFunc f) {
    return reinterpret_cast<cgmVdcCallback>(f)(vekContextCgm(), short(S().vdc_type), &c[0], &c[1], &c[2], &c[3]);
  });
  if (r) return r;
  if (!cgmApplyVdcExtent(c[0], c[1], c[2], c[3])) return fail();
  std::memcpy(S().extent, c, 4 * sizeof(double));
  return 0;
}
namespace {
int backgroundColour() {
  cgmColour c;
  // The background is read as three components whatever the colour selection mode.
  if (!direct(c)) return fail();
  std::memcpy(S().background, c.c, sizeof c.c);
  cgmApplyBackground();
  return 0;
}

// ---- class 3 ----
int transparency() {
  long long v;
  if (!enumeration(v)) return fail();
  S().transparency = v == 1;
  vekBackOpacity(S().transparency ? VEK_TRANSPARENT : VEK_OPAQUE);
  return 0;
}
int clipRectangle() {
  cgmPoint a, b;
  if (!point(a) || !point(b)) return fail();
  double c[4] = {a.x, a.y, b.x, b.y};
  std::memcpy(S().clip, c, sizeof c);
  cgmApplyClipRectangle();
  return 0;
}
int clipIndicator() {
  long long v;
  if (!enumeration(v)) return fail();
  S().clip_indicator = v == 1;
  vekClip(S().clip_indicator ? VEK_CLIPAREA : VEK_CLIPOFF);
  return 0;
}

// ---- class 4 ----
template <void (*Draw)(const cgmPoint*, size_t)>
int pointsElement() {
  // All points are decoded before drawing, so a damaged list draws nothing rather than a part.
  if (!readPoints()) return fail();
  Draw(S().points.data(), S().points.size());
  return 0;
}
int text() {
  cgmPoint p;
  long long final_flag;
  std::string t;
  if (!point(p) || !enumeration(final_flag) || !string(t)) return fail();
  cgmDrawText(p.x, p.y, t, final_flag == 1);
  return 0;
}
int restrictedText() {
  double w, h;
  cgmPoint p;
  long long final_flag;
  std::string t;
  if (!vdc(w) || !vdc(h)) return fail();
  // The second size value becomes the character height and stays in the state after this element;
  // the first is read only to reach the point.
  S().char_height = h;
  if (!point(p) || !enumeration(final_flag) || !string(t)) return fail();
  cgmDrawText(p.x, p.y, t, final_flag == 1);
  return 0;
}
int appendText() {
  long long final_flag;
  std::string t;
  if (!enumeration(final_flag) || !string(t)) return fail();
  cgmAppendText(t, final_flag == 1);
  return 0;
}
// Each vertex carries its own edge flag, so pts[i] and flags[i] belong together.
int polygonSet() {
  std::vector<cgmPoint> pts;
  std::vector<int> flags;
  while (S().pos < S().length) {
    cgmPoint p;
    long long f;
    if (!point(p) || !enumeration(f)) return fail();
    pts.push_back(p);
    flags.push_back(int(f));
  }
  cgmDrawPolygonSet(pts.data(), flags.data(), pts.size());
  return 0;
}
int cellArray() {
  cgmPoint pqr[3];
  long long nx, ny, bits, mode;
  if (!point(pqr[0]) || !point(pqr[1]) || !point(pqr[2]) || !integer(nx) || !integer(ny) || !integer(bits) ||
      !enumeration(mode))
    return fail();
  if (nx <= 0 || ny <= 0 || !validLocalBits(bits)) return fail();
  int b = effectiveBits(bits);
  // Must come before the allocation below, which takes its size from counts in the file.
  if (!cellsFit(nx, ny, b, mode == 1)) return fail();
  std::vector<cgmColour> cells(size_t(nx) * size_t(ny));
  for (long long i = 0; i < ny; i++) {
    size_t start = S().pos;
    S().bit = 0;
    cgmColour* row = &cells[size_t(i) * size_t(nx)];
    // Mode 1 is a packed row holding every cell; anything else is run-length, a count followed by
    // one colour until the row is full.
    if (mode == 1) {
      for (long long j = 0; j < nx; j++)
        if (!cellColour(b, row[j])) return fail();
    } else {
      long long j = 0;
      while (j < nx) {
        long long run;
        cgmColour c;
        if (!integer(run)) return fail();
        // The count occupies whole bytes, so a packed colour after it starts on a fresh byte.
        S().bit = 0;
        if (!cellColour(b, c)) return fail();
        // A run is cut at the end of the row: with 5 cells, 3 already filled, a run of 4 writes 2.
        for (long long k = 0; k < run && j < nx; k++) row[j++] = c;
        // A run of zero or less fills nothing, so the loop makes progress only by using up data
        // and has to fail once none is left.
        if (run <= 0 && S().pos >= S().length) return fail();
      }
    }
    // A row of 3 bytes is followed by one pad byte. The last row is not padded, as nothing in the
    // element follows it.
    if (i != ny - 1 && ((S().pos - start) & 1) && S().pos < S().length) S().pos++;
    cgmReportProgress();
  }
  cgmDrawCellArray(pqr, long(nx), long(ny), cells);
  return 0;
}
// The binary GDP's parameters as the text data record of the clear-text encoding.
void put(std::string& t, double v, bool as_real) {
  char buf[40];
  // to_chars ignores the locale, so the decimal mark is always a point. Six significant digits or
  // a long long fit the buffer, and the space appended below separates the numbers.
  auto r = as_real ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6)
                   : std::to_chars(buf, buf + sizeof buf, (long long)v);
  t.append(buf, size_t(r.ptr - buf));
  t += ' ';
}
int gdp() {
  long long id;
  if (!integer(id)) return fail();
  std::vector<cgmPoint> pts;
  std::string t;
  // The record is rebuilt in file order after the four points: six reals, three integers, two
  // reals and four integers, 15 numbers in all. Two bytes after the points are skipped.
  if (id == -4) {
    for (int i = 0; i < 4; i++) {
      cgmPoint p;
      if (!point(p)) return fail();
      pts.push_back(p);
    }
    uint64_t skip2;
    if (!readU(2, skip2)) return fail();
    double r;
    long long v;
    for (int i = 0; i < 6; i++) {
      if (!real(r)) return fail();
      put(t, r, true);
    }
    for (int i = 0; i < 3; i++) {
      if (!integer(v)) return fail();
      put(t, double(v), false);
    }
    for (int i = 0; i < 2; i++) {
      if (!real(r)) return fail();
      put(t, r, true);
    }
    for (int i = 0; i < 4; i++) {
      if (!integer(v)) return fail();
      put(t, double(v), false);
    }
  } else if (id == -5) {
    long type = cgmTraceSampleType(), count = cgmTraceSampleCount();
    if (type < 0 || type > 5) return fail();
    // Sample width by sample type. Type 2 is read as a 32-bit float, the others as signed
    // integers, and types 4 and 5 carry a colour index after each sample.
    static const int kBits[] = {16, 32, 32, 8, 16, 8};
    int bits = kBits[type];
    size_t per = size_t(bits / 8) + (type >= 4 ? size_t(S().colour_index_bits / 8) : 0);
    // Tested before the loop, so the text record cannot grow beyond what the data supports. With
    // type 4 and 8-bit colour indexes a sample takes 3 bytes, and 100 samples need 300.
    if (count > 0 && double(count) * double(per) > double(S().length - S().pos) + 0.5) return fail();
    for (long i = 0; i < count; i++) {
      if (type == 2) {
        double f;
        if (!readRealForm(0, f)) return fail();
        put(t, f, true);
        continue;
      }
      long long v;
      if (!readS(bits, v)) return fail();
      put(t, double(v), false);
      if (type >= 4) {
        unsigned long c;
        if (!colourIndex(c)) return fail();
        put(t, double(c), false);
      }
    }
  } else {
    // Other identifiers are passed over without counting as a failure.
    S().pos = S().length;
    return 0;
  }
  S().pos = S().length;
  cgmGdpRecord(long(id), pts, t);
  return 0;
}
int rectangle() {
  cgmPoint a, b;
  if (!point(a) || !point(b)) return fail();
  cgmDrawRectangle(a, b);
  return 0;
}
int circle() {
  cgmPoint c;
  double r;
  if (!point(c) || !vdc(r)) return fail();
  cgmDrawCircle(c, r);
  return 0;
}
int arc3(int closed) {
  cgmPoint p[3];
  long long close = -1;
  if (!point(p[0]) || !point(p[1]) || !point(p[2])) return fail();
  if (closed && !enumeration(close)) return fail();
  // -1 tells the drawing code the arc is open; a closed arc passes 1 for close type 1 and 0 for
  // the rest. arcCentre uses the same convention.
  cgmDrawArc3Point(p, closed ? (close == 1) : -1);
  return 0;
}
int arcCentre(int closed) {
  cgmPoint c;
  double d[4], r;
  long long close = -1;
  if (!point(c) || !vdc(d[0]) || !vdc(d[1]) || !vdc(d[2]) || !vdc(d[3]) || !vdc(r)) return fail();
  if (closed && !enumeration(close)) return fail();
  cgmDrawArcCentre(c, d[0], d[1], d[2], d[3], r, closed ? (close == 1) : -1);
  return 0;
}
int ellipse(int form) {  // 0 ellipse, 1 arc, 2 closed arc
  cgmPoint c, d1, d2;
  double v[4] = {0, 0, 0, 0};
  long long close = 1;
  if (!point(c) || !point(d1) || !point(d2)) return fail();
  if (form && (!vdc(v[0]) || !vdc(v[1]) || !vdc(v[2]) || !vdc(v[3]))) return fail();
  if (form == 2 && !enumeration(close)) return fail();
  // A full ellipse has no direction vectors and passes a null pointer with 1, an open arc passes
  // -1, and a closed arc its close type as 0 or 1.
  cgmDrawEllipse(c, d1, d2, form ? v : nullptr, form == 0 ? 1 : form == 1 ? -1 : (close == 1));
  return 0;
}

// ---- class 5 ----
int indexField(long& field) {
  long long v;
  if (!index(v)) return fail();
  // The clamp is symmetric, so -2147483648 becomes -2147483647 and the stored index can be negated
  // even where long has 32 bits.
  field = long(v < -2147483647LL ? -2147483647LL : v > 2147483647LL ? 2147483647LL : v);
  return 0;
}
// In mode 1 the width is a real scale factor, otherwise a length in VDC units, so the
// specification mode must be set before the width is read.
int widthField(double& field, int mode) {
  double v;
  if (!(mode ? real(v) : vdc(v))) return fail();
  field = v;
  return 0;
}
int colourField(cgmColour& field) {
  cgmColour c;
  // Decoded into a local first, so a truncated colour leaves the current one untouched.
  if (!colour(c)) return fail();
  field = c;
  return 0;
}
int textFontIndex() {
  if (indexField(S().font_index)) return fail();
  cgmFontIndexEffect();
  return 0;
}
}  // namespace
void cgmFontIndexEffect() {
  const char* name = "SYSTEM";
  // Font indexes count from 1; one outside the list falls back to SYSTEM.
  if (S().font_index >= 1 && size_t(S().font_index) <= S().fonts.size()) name = S().fonts[size_t(S().font_index - 1)].c_str();
  static const char* const faces[] = {"SYSTEM", "COURIER", "TIMES", "HELVETICA"};
  // The order matters because the first match wins: BOLDITALIC also contains BOLD and ITALIC and
  // so must be tried before them. TIMES_BOLDITALIC gives typeface 2 and style 3. A name that
  // matches nothing keeps 0 for both.
  static const char* const styles[] = {"BOLDITALIC", "ITALIC", "BOLD", "PLAIN"};
  static const int style_values[] = {3, 2, 1, 0};
  S().typeface = 0, S().font_style = 0;
  for (int i = 0; i < 4; i++)
    if (std::strstr(name, faces[i])) {
      S().typeface = i;
      break;
    }
  for (int i = 0; i < 4; i++)
    if (std::strstr(name, styles[i])) {
      S().font_style = style_values[i];
      break;
    }
  cgmSelectFont();
}
namespace {
int characterHeight() {
  double h;
  if (!vdc(h)) return fail();
  S().char_height = h;
  cgmSelectFont();
  return 0;
}
int textAlignment() {
  long long h, v;
  double a, b;
  // The two continuous alignment values must be present and finite, but only the enumerated pair
  // is kept.
  if (!enumeration(h) || !enumeration(v) || !real(a) || !real(b)) return fail();
  S().align_h = int(h), S().align_v = int(v);
  cgmSetTextAlignment(int(h), int(v));
  return 0;
}
int interiorStyle() {
  long long v;
  if (!enumeration(v)) return fail();
  S().interior = int(v);
  return 0;
}
int hatchIndex() {
  if (indexField(S().hatch_index)) return fail();
  // Values 3 and 4 trade places, so the stored index differs from the one in the file for these
  // two.
  if (S().hatch_index == 3) S().hatch_index = 4;
  else if (S().hatch_index == 4) S().hatch_index = 3;
  return 0;
}
int edgeVisibility() {
  long long v;
  if (!enumeration(v)) return fail();
  S().edge_visibility = v == 1;
  return 0;
}
int patternTable() {
  long long idx, nx, ny, bits;
  if (!integer(idx) || !integer(nx) || !integer(ny) || !integer(bits)) return fail();
  if (nx <= 0 || ny <= 0 || !validLocalBits(bits)) return fail();
  int b = effectiveBits(bits);
  // Pattern rows are always packed, hence the fixed argument. As in cellArray, this precedes the
  // allocation.
  if (!cellsFit(nx, ny, b, true)) return fail();
  cgmPattern pat{long(idx), long(nx), long(ny), std::vector<cgmColour>(size_t(nx) * size_t(ny))};
  S().bit = 0;
  for (long long i = 0; i < ny; i++) {
    size_t start = S().pos;
    S().bit = 0;
    for (long long j = 0; j < nx; j++)
      if (!cellColour(b, pat.cells[size_t(i * nx + j)])) return fail();
    // Rows of an odd byte count are padded to 16 bits, as the writer pads them.
    if (i != ny - 1 && ((S().pos - start) & 1) && S().pos < S().length) S().pos++;
  }
  // Reached only when all cells were read, so a damaged table does not replace the pattern stored
  // under that index.
  cgmStorePattern(std::move(pat));
  return 0;
}
}  // namespace
// Keeps at most one pattern per index by removing the old one before adding the new. That also
// frees a place, so redefining works at the 4096 limit, where further new indexes are dropped.
void cgmStorePattern(cgmPattern&& pat) {
  for (auto it = S().patterns.begin(); it != S().patterns.end(); ++it)
    if (it->index == pat.index) {
      S().patterns.erase(it);
      break;
    }
  if (S().patterns.size() < 4096) S().patterns.push_back(std::move(pat));
}
namespace {
int colourTable() {
  unsigned long first;
  if (!colourIndex(first)) return fail();
  // A 64-bit counter cannot wrap back to low entries, however high the first index. With first 2
  // and 8-bit components, 6 bytes set entries 2 and 3.
  uint64_t k = first;
  while (S().pos < S().length) {
    cgmColour c;
    if (!direct(c)) return fail();
    cgmStoreColour(k, c);
    k++;
  }
  return 0;
}

int passOver() {
  S().pos = S().length;
  return 0;
}

}  // namespace

void cgmStoreColour(uint64_t k, const cgmColour& c) {
  // An entry outside the table is ignored without failing, so the colours after it are still read
  // in step. Both limits are tested because the table's size can differ from the maximum index.
  if (k <= S().max_colour_index && k < S().table.size()) S().table[size_t(k)] = c;
}

// These are the defaults of the binary encoding, in force until a precision element changes them.
// They have to be set before the first element of a metafile is decoded.
void cgmResetPrecisions() {
  cgmPlayState& s = S();
  s.integer_bits = 16, s.real_form = 2, s.index_bits = 16, s.colour_bits = 8, s.colour_index_bits = 8;
  s.vdc_integer_bits = 16, s.vdc_real_form = 2;
}

// Expects params and length to hold one complete parameter list with pos at its start. Answers 1
// when the play must stop, else 0, even for a failed element.
int cgmDispatchBinary(int cls, int id) {
  cgmPlayState& s = S();
  // Unfinished text can be continued only by APPEND TEXT (class 4, id 6). Any other element draws
  // it first, before that element can change the attributes it was collected under.
  if (s.text_pending && !(cls == 4 && id == 6)) cgmFlushText();
  int r = 0;
  // An id has 7 bits, so class * 128 + id is unique: class 4, id 11 is 523.
  switch (cls * 128 + id) {
#define E(c, i) case (c) * 128 + (i):
    E(0, 1) r = beginMetafile(); break;
    E(0, 2) r = endMetafile(); break;
    E(0, 3) r = beginPicture(); break;
    E(0, 4) r = cgmBeginPictureBody(); break;
    E(1, 3) r = vdcType(); break;
    E(1, 4) r = precision(s.integer_bits); break;
    E(1, 5) r = realPrecision(s.real_form); break;
    E(1, 6) r = precision(s.index_bits); break;
    E(1, 7) r = precision(s.colour_bits); break;
    E(1, 8) r = precision(s.colour_index_bits); break;
    E(1, 9) r = maximumColourIndex(); break;
    E(1, 10) r = colourValueExtent(); break;
    E(1, 12) r = defaultsReplacement(); break;
    E(1, 13) r = fontList(); break;
    E(2, 1) r = scalingMode(); break;
    E(2, 2) r = modeField(s.colour_mode); break;
    E(2, 3) r = modeField(s.line_width_mode); break;
    E(2, 4) r = modeField(s.marker_size_mode); break;
    E(2, 5) r = modeField(s.edge_width_mode); break;
    E(2, 6) r = vdcExtent(); break;
    E(2, 7) r = backgroundColour(); break;
    E(3, 1) r = precision(s.vdc_integer_bits); break;
    E(3, 2) r = realPrecision(s.vdc_real_form); break;
    E(3, 4) r = transparency(); break;
    E(3, 5) r = clipRectangle(); break;
    E(3, 6) r = clipIndicator(); break;
    E(4, 1) r = pointsElement<cgmDrawPolyline>(); break;
    E(4, 2) r = pointsElement<cgmDrawDisjointPolyline>(); break;
    E(4, 3) r = pointsElement<cgmDrawPolymarker>(); break;
    E(4, 4) r = text(); break;
    E(4, 5) r = restrictedText(); break;
    E(4, 6) r = appendText(); break;
    E(4, 7) r = pointsElement<cgmDrawPolygon>(); break;
    E(4, 8) r = polygonSet(); break;
    E(4, 9) r = cellArray(); break;
    E(4, 10) r = gdp(); break;
    E(4, 11) r = rectangle(); break;
    E(4, 12) r = circle(); break;
    E(4, 13) r = arc3(0); break;
    E(4, 14) r = arc3(1); break;
    E(4, 15) r = arcCentre(0); break;
    E(4, 16) r = arcCentre(1); break;
    E(4, 17) r = ellipse(0); break;
    E(4, 18) r = ellipse(1); break;
    E(4, 19) r = ellipse(2); break;
    E(5, 2) r = indexField(s.line_type); break;
    E(5, 3) r = widthField(s.line_width, s.line_width_mode); break;
    E(5, 4) r = colourField(s.line_colour); break;
    E(5, 6) r = indexField(s.marker_type); break;
    E(5, 7) r = widthField(s.marker_size, s.marker_size_mode); break;
    E(5, 8) r = colourField(s.marker_colour); break;
    E(5, 10) r = textFontIndex(); break;
    E(5, 14) r = colourField(s.text_colour); break;
    E(5, 15) r = characterHeight(); break;
    E(5, 18) r = textAlignment(); break;
    E(5, 22) r = interiorStyle(); break;
    E(5, 23) r = colourField(s.fill_colour); break;
    E(5, 24) r = hatchIndex(); break;
    E(5, 25) r = indexField(s.pattern_index); break;
    E(5, 27) r = indexField(s.edge_type); break;
    E(5, 28) r = widthField(s.edge_width, s.edge_width_mode); break;
    E(5, 29) r = colourField(s.edge_colour); break;
    E(5, 30) r = edgeVisibility(); break;
    E(5, 32) r = patternTable(); break;
    E(5, 34) r = colourTable(); break;
#undef E
    default: r = passOver(); break;
  }
  if (r == CGM_ELEMENT_END) return 1;
  // Whatever a failed handler left unread is discarded, so its bytes are not taken for further
  // parameters.
  if (r != CGM_ELEMENT_DONE) s.pos = s.length;
  return 0;
}
