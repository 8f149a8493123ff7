// Clear-text element reader and handlers: separators and comments, element names, token
// readers in the C locale with overflow checks, and one handler per element name.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cgmplay.h"

namespace {

// Parses one clear-text element per call from the source string held in memory. cgmReadTextCommand
// takes a name, looks it up in kElements and runs the handler, which pulls its parameters through
// the token readers. They all share the read position S().at, and the token readers skip leading
// separators and comments themselves. A parameter that cannot be read ends the play, whereas an
// unknown name is passed over up to its terminator. cgmState must be set throughout, since S()
// dereferences it.
cgmPlayState& S() { return *cgmState; }
const std::string& src() { return S().source; }
bool atEnd() { return S().at >= src().size(); }
// The byte is widened as unsigned, so a character above 127 is never mistaken for the -1 that
// marks the end.
int peek() { return atEnd() ? -1 : (unsigned char)src()[S().at]; }

bool separator(int c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f' || c == ','; }

// Separators and "%...%" comments; answers whether a comma was among them.
bool skip() {
  bool comma = false;
  for (;;) {
    int c = peek();
    if (c == ',') comma = true;
    if (separator(c)) {
      S().at++;
    } else if (c == '%') {
      // A comment without its closing '%' runs to the end of the text, and the next read then
      // finds the end.
      size_t end = src().find('%', S().at + 1);
      S().at = end == std::string::npos ? src().size() : end + 1;
    } else {
      return comma;
    }
  }
}
// Parentheses are treated as optional and need not balance: "(10,20)" and "10 20" read as the same
// point.
void skipParentheses() {
  for (;;) {
    skip();
    if (peek() == '(' || peek() == ')') S().at++;
    else return;
  }
}

// Leaves the position just past the last digit; on failure only the leading separators have been
// consumed. from_chars takes a minus but no plus, so a plus is stepped over first. Numbers too
// large for v and numbers beyond 32 bits are both clamped: 3000000000 reads as 2147483647.
bool integer(long long& v) {
  skip();
  const char* b = src().data() + S().at;
  const char* e = src().data() + src().size();
  const char* p = b;
  if (p < e && *p == '+') p++;
  auto r = std::from_chars(p, e, v);
  if (r.ec == std::errc::result_out_of_range) {
    v = (p < e && *p == '-') ? -2147483648LL : 2147483647LL;
    while (r.ptr < e && std::isdigit((unsigned char)*r.ptr)) r.ptr++;
  } else if (r.ec != std::errc()) {
    return false;
  }
  // Values are 32-bit in these metafiles.
  v = v < -2147483648LL ? -2147483648LL : v > 2147483647LL ? 2147483647LL : v;
  S().at = size_t(r.ptr - src().data());
  return true;
}
// Unlike integer, a number out of range fails here instead of being clamped. from_chars also
// accepts "inf" and "nan", which the isfinite test turns down.
bool real(double& v) {
  skip();
  const char* b = src().data() + S().at;
  const char* e = src().data() + src().size();
  const char* p = b;
  if (p < e && *p == '+') p++;
  auto r = std::from_chars(p, e, v);
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  S().at = size_t(r.ptr - src().data());
  return true;
}
// The current VDC type decides the syntax of a coordinate. With type integer, "12.5" yields 12 and
// leaves ".5" unread.
bool vdc(double& v) {
  if (S().vdc_type == 1) return real(v);
  long long i;
  if (!integer(i)) return false;
  v = double(i);
  return true;
}
bool point(cgmPoint& p) {
  skipParentheses();
  if (!vdc(p.x) || !vdc(p.y)) return false;
  skipParentheses();
  return true;
}
// The colour mode in force now decides whether one integer or three are read. It is stored with
// the colour, so a later mode change does not alter how this value is understood.
bool colour(cgmColour& c) {
  long long v[3] = {0, 0, 0};
  c.direct = S().colour_mode;
  int n = c.direct ? 3 : 1;
  for (int i = 0; i < n; i++) {
    if (!integer(v[i])) return false;
    // A negative component is 0; a negative index lies outside the table (entry 1).
    c.c[i] = v[i] >= 0 ? (unsigned long)v[i] : c.direct ? 0 : ~0UL;
  }
  if (!c.direct) c.c[1] = c.c[2] = 0;
  return true;
}
// Brings a name or keyword to one form, in lower case and without '_' and '$', so BEG_MF and BegMf
// both give "begmf". A single quote ends a keyword, as in final'abc', and a parenthesis ends an
// element name, as in LINE(0,0). Characters past the 64th are consumed but not kept.
std::string word(bool keyword) {
  skip();
  std::string w;
  while (!atEnd()) {
    int c = peek();
    bool stop = c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f' || c == ',' || c == '/' ||
                c == ';' || c == '%' || c == '"' || (keyword ? c == '\'' : (c == '(' || c == ')'));
    if (stop) break;
    S().at++;
    if (c != '_' && c != '$' && w.size() < 64) w += char(std::tolower(c));
  }
  return w;
}
// Answers the position of the word in the list, so the order of a list fixes the value its caller
// stores: ON in {"off", "on"} gives 1. An unlisted word gives -1 and has been consumed all the
// same.
int keyword(std::initializer_list<const char*> list) {
  std::string w = word(true);
  int i = 0;
  for (const char* k : list) {
    if (w == k) return i;
    i++;
  }
  // Peers abbreviate "abstract" as "abs".
  if (w == "abs" && list.size() && !std::strcmp(*list.begin(), "abstract")) return 0;
  return -1;
}
// Either quote may open the string and the same one must close it; doubled inside, it stands for
// itself, so 'it''s' yields it's. Characters past 65536 are dropped but still scanned, which keeps
// the position right for what follows. A string that is never closed fails.
bool string(std::string& out) {
  skip();
  int q = peek();
  if (q != '"' && q != '\'') return false;
  S().at++;
  out.clear();
  for (;;) {
    if (atEnd()) return false;
    char c = src()[S().at++];
    if (c == q) {
      if (peek() == q) {
        S().at++;
        out += c;
        continue;
      }
      return true;
    }
    if (out.size() < 65536) out += c;
  }
}
// 0 after a consumed '/' or ';'.
int endOfElement() {
  skip();
  int c = peek();
  if (c == '/' || c == ';') {
    S().at++;
    return 0;
  }
  // Nothing but separators has been consumed here, so list handlers can loop on this answer and
  // read the next item. At the end of the text such a loop stops because that read fails.
  return 1;
}
// Passes over the parameters of an unknown element, quotes respected.
void passOver() {
  while (!atEnd()) {
    char c = src()[S().at++];
    if (c == ';' || c == '/') return;
    if (c == '"' || c == '\'') {
      // A doubled quote inside a string looks like two strings back to back here, which passes
      // over the same characters.
      size_t end = src().find(c, S().at);
      S().at = end == std::string::npos ? src().size() : end + 1;
    }
  }
}
// Fills the shared S().points, which holds the list only until the next call. At least one point
// is required, and more than 16777216 make the element fail.
bool points() {
  S().points.clear();
  do {
    cgmPoint p;
    if (!point(p)) return false;
    if (S().points.size() >= (size_t(1) << 24)) return false;
    S().points.push_back(p);
  } while (endOfElement());
  return true;
}
void incremental() {
  auto& p = S().points;
  // Each point adds its already summed predecessor, so the order matters: (10,10) (5,0) (0,5)
  // becomes (10,10) (15,10) (15,15).
  for (size_t i = 1; i < p.size(); i++) p[i].x += p[i - 1].x, p[i].y += p[i - 1].y;
}

#define NEED(x) \
  if (!(x)) return CGM_ELEMENT_FAILED
// The terminator test serves directly as a handler's result: 0 equals CGM_ELEMENT_DONE and 1
// equals CGM_ELEMENT_FAILED, so leftover parameters fail the element.
int done() { return endOfElement(); }

int hBegmf() {
  std::string d;
  NEED(string(d));
  // The terminator is demanded before the effect, so an element with leftover parameters has none.
  NEED(!done());
  return cgmBeginMetafileEffect() ? CGM_ELEMENT_END : CGM_ELEMENT_DONE;
}
int hEndmf() {
  // The answer is ignored, because the play ends here with or without a terminator. Setting the
  // reason now keeps cgmReadTextCommand from recording a callback stop.
  endOfElement();
  S().end_reason = CGM_END_METAFILE;
  return CGM_ELEMENT_END;
}
int hBegpic() {
  std::string n;
  // Runs before the name is read, so it happens even if the name then turns out to be unreadable.
  cgmBeginPictureEffect();
  NEED(string(n));
  NEED(!done());
  return cgmBeginPictureName(n) ? CGM_ELEMENT_END : CGM_ELEMENT_DONE;
}
int hBegpicbody() {
  NEED(!done());
  return cgmBeginPictureBody() ? CGM_ELEMENT_END : CGM_ELEMENT_DONE;
}
int hNothing() { return done(); }
// Checks that N integers are present and stores none of them; numbers spelled out as text do not
// depend on a declared precision.
template <int N>
int hIntegers() {
  long long v;
  for (int i = 0; i < N; i++) NEED(integer(v));
  return done();
}
int hRealPrec() {
  double a, b;
  long long d;
  NEED(real(a) && real(b) && integer(d));
  return done();
}
int hString() {
  std::string s;
  NEED(string(s));
  return done();
}
int hIntString() {
  long long v;
  std::string s;
  NEED(integer(v) && string(s));
  return done();
}
int hVdcType() {
  int k = keyword({"integer", "real"});
  NEED(k >= 0);
  // The value 1 is what vdc tests for, so coordinates after this element are read as reals or
  // integers accordingly.
  S().vdc_type = k;
  return done();
}
int hMaxColour() {
  long long n;
  NEED(integer(n) && n >= 0);
  cgmSetMaximumColourIndex((unsigned long)n);
  return done();
}
int hValueExt() {
  long long v[6];
  for (auto& x : v) NEED(integer(x));
  // Only the last three of the six values are kept, with negatives as 0; the first three merely
  // have to be readable.
  for (int i = 0; i < 3; i++) S().value_max[i] = (unsigned long)(v[3 + i] < 0 ? 0 : v[3 + i]);
  return done();
}
int hFontList() {
  do {
    std::string n;
    NEED(string(n));
    if (S().fonts.size() < 4096) S().fonts.push_back(n);
  } while (endOfElement());
  return 0;
}
int hCharSetList() {
  do {
    std::string n;
    NEED(keyword({"std94", "std96", "std94multibyte", "std96multibyte", "completecode"}) >= 0 && string(n));
  } while (endOfElement());
  return 0;
}
int hKeywordOnly(std::initializer_list<const char*> list) {
  NEED(keyword(list) >= 0);
  return done();
}
int hScaleMode() {
  int k = keyword({"abstract", "metric"});
  double f;
  // The factor must be present for both modes, abstract included.
  NEED(k >= 0 && real(f));
  NEED(!done());
  return cgmScalingModeEffect(k, f) ? CGM_ELEMENT_END : CGM_ELEMENT_DONE;
}
int hMode(int& field, std::initializer_list<const char*> list) {
  int k = keyword(list);
  NEED(k >= 0);
  field = k;
  return done();
}
int hVdcExt() {
  cgmPoint a, b;
  NEED(point(a) && point(b));
  NEED(!done());
  double c[4] = {a.x, a.y, b.x, b.y};
  int r = cgmVdcExtentEffect(c);
  // Only a negative answer ends the play; a positive one counts as done.
  return r < 0 ? CGM_ELEMENT_END : CGM_ELEMENT_DONE;
}
int hBackColr() {
  long long v[3];
  // Three components are read whatever the colour mode, so an index is not accepted here.
  for (auto& x : v) NEED(integer(x));
  for (int i = 0; i < 3; i++) S().background[i] = (unsigned long)(v[i] < 0 ? 0 : v[i]);
  cgmApplyBackground();
  return done();
}
// The colour is dropped, but it must be read by the current mode so that the right number of
// integers is consumed.
int hColourOnly() {
  cgmColour c;
  NEED(colour(c));
  return done();
}
int hTransparency() {
  int k = keyword({"off", "on"});
  NEED(k >= 0);
  S().transparency = k;
  vekBackOpacity(k ? VEK_TRANSPARENT : VEK_OPAQUE);
  return done();
}
int hClipRect() {
  cgmPoint a, b;
  NEED(point(a) && point(b));
  double c[4] = {a.x, a.y, b.x, b.y};
  std::memcpy(S().clip, c, sizeof c);
  cgmApplyClipRectangle();
  return done();
}
int hClip() {
  int k = keyword({"off", "on"});
  NEED(k >= 0);
  S().clip_indicator = k;
  vekClip(k ? VEK_CLIPAREA : VEK_CLIPOFF);
  return done();
}
// The drawing function is a template argument, so each instance is a plain function without
// parameters, as the table needs. points has already consumed the terminator, hence the fixed 0 at
// the end.
template <void (*Draw)(const cgmPoint*, size_t), bool Incremental>
int hPoints() {
  NEED(points());
  if (Incremental) incremental();
  Draw(S().points.data(), S().points.size());
  return 0;
}
int hText() {
  cgmPoint p;
  std::string t;
  NEED(point(p));
  int k = keyword({"final", "notfinal"});
  NEED(k >= 0 && string(t));
  NEED(!done());
  // Keyword 0 is "final"; with "notfinal" the piece waits for its APPEND TEXT.
  cgmDrawText(p.x, p.y, t, k == 0);
  return 0;
}
int hRestrText() {
  double w, h;
  NEED(vdc(w) && vdc(h));
  // The height replaces the current character height and stays in force for later text; the width
  // is read and dropped.
  S().char_height = h;
  return hText();
}
int hApndText() {
  std::string t;
  int k = keyword({"final", "notfinal"});
  NEED(k >= 0 && string(t));
  NEED(!done());
  cgmAppendText(t, k == 0);
  return 0;
}
// The flag of a point is its keyword's position, 0 to 3. Incremental points add to the previous
// absolute point, and the sum carries on across a closing flag, so a new contour starts relative
// to the last point of the one before.
int hPolygonSet(bool incr) {
  std::vector<cgmPoint> pts;
  std::vector<int> flags;
  do {
    cgmPoint p;
    NEED(point(p));
    int k = keyword({"invis", "vis", "closeinvis", "closevis"});
    NEED(k >= 0);
    if (pts.size() >= (size_t(1) << 24)) return CGM_ELEMENT_FAILED;
    if (incr && !pts.empty()) p.x += pts.back().x, p.y += pts.back().y;
    pts.push_back(p), flags.push_back(k);
  } while (endOfElement());
  cgmDrawPolygonSet(pts.data(), flags.data(), pts.size());
  return 0;
}
// Reads nx by ny colours row by row, cell (i, j) landing at i * nx + j. The size is checked before
// anything is allocated: 2048 by 2048 is exactly the limit of 4194304 cells, and in direct mode it
// also needs at least 12582912 characters still unread.
bool cells(long long nx, long long ny, std::vector<cgmColour>& out, bool progress) {
  if (nx <= 0 || ny <= 0 || double(nx) * double(ny) > double(kCgmMaxCells)) return false;
  // Each component of a cell takes a character at the least: refuse what the rest cannot hold.
  if (double(nx) * double(ny) * (S().colour_mode ? 3 : 1) > double(src().size() - S().at)) return false;
  out.assign(size_t(nx) * size_t(ny), cgmColour{0, {0, 0, 0}});
  skipParentheses();
  for (long long i = 0; i < ny; i++) {
    for (long long j = 0; j < nx; j++) {
      if (!colour(out[size_t(i * nx + j)])) return false;
      skipParentheses();
    }
    if (progress) cgmReportProgress();
  }
  skipParentheses();
  return true;
}
int hCellArray() {
  cgmPoint pqr[3];
  long long nx, ny, prec;
  // The precision must be present but is not used, as each colour is read by the current colour
  // mode.
  NEED(point(pqr[0]) && point(pqr[1]) && point(pqr[2]) && integer(nx) && integer(ny) && integer(prec));
  std::vector<cgmColour> c;
  NEED(cells(nx, ny, c, true));
  cgmDrawCellArray(pqr, long(nx), long(ny), c);
  // The array has been drawn by now, so a missing terminator ends the play without undoing it.
  return done();
}
int hGdp() {
  long long id;
  NEED(integer(id));
  std::vector<cgmPoint> pts;
  // A comma right after the identifier ends the list with no points. A comma after a point has
  // already been swallowed by point, so there the opening quote ends the list.
  while (!skip() && peek() != '"' && peek() != '\'') {
    cgmPoint p;
    NEED(pts.size() < (size_t(1) << 20) && point(p));
    pts.push_back(p);
  }
  std::string data;
  NEED(string(data));
  NEED(!done());
  cgmGdpRecord(long(id), pts, data);
  return 0;
}
int hRect() {
  cgmPoint a, b;
  NEED(point(a) && point(b));
  NEED(!done());
  cgmDrawRectangle(a, b);
  return 0;
}
int hCircle() {
  cgmPoint c;
  double r;
  NEED(point(c) && vdc(r));
  NEED(!done());
  cgmDrawCircle(c, r);
  return 0;
}
int hArc3(bool closed) {
  cgmPoint p[3];
  NEED(point(p[0]) && point(p[1]) && point(p[2]));
  // An open arc passes -1; the keyword positions 0 and 1 are the pie and chord codes that
  // cgmDrawArc3Point takes.
  int k = -1;
  if (closed) NEED((k = keyword({"pie", "chord"})) >= 0);
  NEED(!done());
  cgmDrawArc3Point(p, k);
  return 0;
}
// Vectors are read as points: with or without their parentheses.
int hArcCtr(bool closed) {
  cgmPoint c, start, end;
  double r;
  NEED(point(c) && point(start) && point(end) && vdc(r));
  int k = -1;
  if (closed) NEED((k = keyword({"pie", "chord"})) >= 0);
  NEED(!done());
  cgmDrawArcCentre(c, start.x, start.y, end.x, end.y, r, k);
  return 0;
}
// Form 0 is a full ellipse, 1 an open arc and 2 a closed arc. The direction vectors are read only
// for the arcs, and a full ellipse passes a null pointer in their place. The close code is 1 for
// form 0, -1 for form 1 and the keyword's position for form 2.
int hEllipse(int form) {
  cgmPoint c, d1, d2, start{0, 0}, end{0, 0};
  NEED(point(c) && point(d1) && point(d2));
  if (form) NEED(point(start) && point(end));
  double v[4] = {start.x, start.y, end.x, end.y};
  int k = 1;
  if (form == 2) NEED((k = keyword({"pie", "chord"})) >= 0);
  NEED(!done());
  cgmDrawEllipse(c, d1, d2, form ? v : nullptr, form == 1 ? -1 : k);
  return 0;
}
int hIndex(long& field) {
  long long v;
  NEED(integer(v));
  field = long(v);
  return done();
}
// A nonzero mode means a scale factor, always read as a real; mode 0 means a length in VDC, whose
// syntax follows the VDC type.
int hWidth(double& field, int mode) {
  double v;
  NEED(mode ? real(v) : vdc(v));
  field = v;
  return done();
}
int hColour(cgmColour& field) {
  // Read into a local first, so a failed read leaves the attribute as it was.
  cgmColour c;
  NEED(colour(c));
  field = c;
  return done();
}
int hFontIndex() {
  long long v;
  NEED(integer(v));
  S().font_index = long(v);
  cgmFontIndexEffect();
  return done();
}
int hCharHeight() {
  NEED(vdc(S().char_height));
  // cgmSelectFont takes no arguments, so the new height has to be in the state before the call.
  cgmSelectFont();
  return done();
}
int hTwoVectors() {
  cgmPoint a, b;
  NEED(point(a) && point(b));
  return done();
}
int hTextAlign() {
  int h = keyword({"normhoriz", "left", "ctr", "right", "conthoriz"});
  int v = keyword({"normvert", "top", "cap", "half", "base", "bottom", "contvert"});
  double a, b;
  // Both keywords are consumed before either is tested. The two reals must follow for every
  // alignment, though their values are not kept.
  NEED(h >= 0 && v >= 0 && real(a) && real(b));
  S().align_h = h, S().align_v = v;
  cgmSetTextAlignment(h, v);
  return done();
}
int hIntStyle() {
  int k = keyword({"hollow", "solid", "pat", "hatch", "empty"});
  NEED(k >= 0);
  S().interior = k;
  return done();
}
int hHatch() {
  int r = hIndex(S().hatch_index);
  // Indices 3 and 4 change places, so a file's 3 is stored as 4; the else keeps the second test
  // from swapping it back.
  if (S().hatch_index == 3) S().hatch_index = 4;
  else if (S().hatch_index == 4) S().hatch_index = 3;
  return r;
}
int hEdgeVis() {
  int k = keyword({"off", "on"});
  NEED(k >= 0);
  S().edge_visibility = k;
  return done();
}
int hPoint() {
  cgmPoint p;
  NEED(point(p));
  return done();
}
int hPatTable() {
  long long idx, nx, ny, prec;
  NEED(integer(idx) && integer(nx) && integer(ny) && integer(prec));
  // The cells are read into the local pattern and handed over by move only when all of them were
  // readable, so a broken table stores nothing.
  cgmPattern pat{long(idx), long(nx), long(ny), {}};
  NEED(cells(nx, ny, pat.cells, false));
  cgmStorePattern(std::move(pat));
  return done();
}
int hColrTable() {
  long long first;
  NEED(integer(first));
  long long k = first;
  while (endOfElement()) {
    long long v[3];
    for (auto& x : v) NEED(integer(x));
    cgmColour c{1, {0, 0, 0}};
    for (int i = 0; i < 3; i++) c.c[i] = (unsigned long)(v[i] < 0 ? 0 : v[i]);
    // Negative indices are skipped but still counted: starting at -1, the first triple is dropped
    // and the second goes to entry 0. Each triple is stored as soon as it is read, so those before
    // a bad one remain.
    if (k >= 0) cgmStoreColour(uint64_t(k), c);
    k++;
  }
  return 0;
}
// Checks pairs of an attribute name and "bundled" or "indiv" and keeps nothing, so the element
// changes no state; an unlisted name still ends the play.
int hAsf() {
  do {
    NEED(keyword({"linetype", "linewidth", "linecolr", "markertype", "markersize", "markercolr", "textfontindex",
                  "textprec", "charexp", "charspace", "textcolr", "intstyle", "fillcolr", "hatchindex", "patindex",
                  "edgetype", "edgewidth", "edgecolr", "all", "allline", "allmarker", "alltext", "allfill",
                  "alledge"}) >= 0);
    NEED(keyword({"bundled", "indiv"}) >= 0);
  } while (endOfElement());
  return 0;
}
int hMessage() {
  std::string s;
  NEED(keyword({"noaction", "action"}) >= 0 && string(s));
  return done();
}
int hDomainRing() {
  // The parameters are not checked, so this element cannot fail, unlike others whose values are
  // dropped.
  passOver();
  return 0;
}

// Handlers take no arguments and the lambdas capture nothing; S() is evaluated when one runs, so
// the constant table holds no pointer into a particular play's state.
struct Entry {
  const char* name;
  int (*handler)();
};

// Names must be spelled as word returns them, in lower case without '_' or '$', or they can never
// match. The search is linear and takes the first match.
const Entry kElements[] = {
    {"begmf", hBegmf}, {"endmf", hEndmf}, {"begpic", hBegpic}, {"begpicbody", hBegpicbody}, {"endpic", hNothing},
    {"endmfdefaults", hNothing}, {"mfversion", hIntegers<1>}, {"mfdesc", hString}, {"vdctype", hVdcType},
    {"integerprec", hIntegers<2>}, {"realprec", hRealPrec}, {"indexprec", hIntegers<2>}, {"colrprec", hIntegers<1>},
    {"colrindexprec", hIntegers<1>}, {"maxcolrindex", hMaxColour}, {"colrvalueext", hValueExt},
    {"mfelemlist", hString}, {"begmfdefaults", hNothing}, {"fontlist", hFontList}, {"charsetlist", hCharSetList},
    {"charcoding", [] { return hKeywordOnly({"basic7bit", "basic8bit", "extd7bit", "extd8bit"}); }},
    {"scalemode", hScaleMode},
    {"colrmode", [] { return hMode(S().colour_mode, {"indexed", "direct"}); }},
    {"linewidthmode", [] { return hMode(S().line_width_mode, {"abstract", "scaled"}); }},
    {"markersizemode", [] { return hMode(S().marker_size_mode, {"abstract", "scaled"}); }},
    {"edgewidthmode", [] { return hMode(S().edge_width_mode, {"abstract", "scaled"}); }},
    {"vdcext", hVdcExt}, {"backcolr", hBackColr},
    {"vdcintegerprec", hIntegers<2>}, {"vdcrealprec", hRealPrec}, {"auxcolr", hColourOnly},
    {"transparency", hTransparency}, {"cliprect", hClipRect}, {"clip", hClip},
    {"line", hPoints<cgmDrawPolyline, false>}, {"incrline", hPoints<cgmDrawPolyline, true>},
    {"disjtline", hPoints<cgmDrawDisjointPolyline, false>}, {"incrdisjtline", hPoints<cgmDrawDisjointPolyline, true>},
    {"marker", hPoints<cgmDrawPolymarker, false>}, {"incrmarker", hPoints<cgmDrawPolymarker, true>},
    {"text", hText}, {"restrtext", hRestrText}, {"apndtext", hApndText},
    {"polygon", hPoints<cgmDrawPolygon, false>}, {"incrpolygon", hPoints<cgmDrawPolygon, true>},
    {"polygonset", [] { return hPolygonSet(false); }}, {"incrpolygonset", [] { return hPolygonSet(true); }},
    {"cellarray", hCellArray}, {"gdp", hGdp}, {"rect", hRect}, {"circle", hCircle},
    {"arc3pt", [] { return hArc3(false); }}, {"arc3ptclose", [] { return hArc3(true); }},
    {"arcctr", [] { return hArcCtr(false); }}, {"arcctrclose", [] { return hArcCtr(true); }},
    {"ellipse", [] { return hEllipse(0); }}, {"elliparc", [] { return hEllipse(1); }},
    {"elliparcclose", [] { return hEllipse(2); }},
    {"lineindex", [] { long v; return hIndex(v); }}, {"linetype", [] { return hIndex(S().line_type); }},
    {"linewidth", [] { return hWidth(S().line_width, S().line_width_mode); }},
    {"linecolr", [] { return hColour(S().line_colour); }}, {"markerindex", [] { long v; return hIndex(v); }},
    {"markertype", [] { return hIndex(S().marker_type); }},
    {"markersize", [] { return hWidth(S().marker_size, S().marker_size_mode); }},
    {"markercolr", [] { return hColour(S().marker_colour); }}, {"textindex", [] { long v; return hIndex(v); }},
    {"textfontindex", hFontIndex}, {"textprec", [] { return hKeywordOnly({"string", "char", "stroke"}); }},
    {"charexpan", [] { double v; return hWidth(v, 1); }}, {"charspace", [] { double v; return hWidth(v, 1); }},
    {"textcolr", [] { return hColour(S().text_colour); }}, {"charheight", hCharHeight}, {"charori", hTwoVectors},
    {"textpath", [] { return hKeywordOnly({"right", "left", "up", "down"}); }}, {"textalign", hTextAlign},
    {"charsetindex", [] { long v; return hIndex(v); }}, {"altcharsetindex", [] { long v; return hIndex(v); }},
    {"fillindex", [] { long v; return hIndex(v); }}, {"intstyle", hIntStyle},
    {"fillcolr", [] { return hColour(S().fill_colour); }}, {"hatchindex", hHatch},
    {"patindex", [] { return hIndex(S().pattern_index); }}, {"edgeindex", [] { long v; return hIndex(v); }},
    {"edgetype", [] { return hIndex(S().edge_type); }},
    {"edgewidth", [] { return hWidth(S().edge_width, S().edge_width_mode); }},
    {"edgecolr", [] { return hColour(S().edge_colour); }}, {"edgevis", hEdgeVis}, {"fillrefpt", hPoint},
    {"pattable", hPatTable}, {"patsize", hTwoVectors}, {"colrtable", hColrTable}, {"asf", hAsf},
    {"escape", hIntString}, {"domainring", hDomainRing}, {"message", hMessage}, {"appldata", hIntString},
};

}  // namespace

// Answers 0 when the play may go on, unknown elements included, and nonzero when it ends, with
// end_reason then set.
int cgmReadTextCommand() {
  cgmPlayState& s = S();
  skip();
  if (atEnd()) return s.end_reason = CGM_END_OF_FILE;
  if (peek() == '"' || peek() == '\'') {  // a quoted string where a name belongs: an unknown element
    std::string ignored;
    string(ignored);
    passOver();
    return 0;
  }
  size_t before = s.at;
  std::string name = word(false);
  if (s.at == before) s.at++;  // a name position holding a delimiter: consume it
  const Entry* entry = nullptr;
  for (const auto& e : kElements)
    if (name == e.name) {
      entry = &e;
      break;
    }
  if (!entry) {
    passOver();
    return 0;
  }
  // Pending text is drawn before the handler can change its attributes. Unknown elements have
  // returned above, so they do not break a chain of text pieces.
  if (s.text_pending && name != "apndtext") cgmFlushText();
  int r = entry->handler();
  cgmReportProgress();
  // A reason set by the handler, such as the one from hEndmf, is kept. Otherwise -1 is recorded as
  // a callback stop and a failed read as a framing error.
  if (r && !s.end_reason) s.end_reason = r == CGM_ELEMENT_END ? CGM_END_CALLBACK : CGM_END_FRAMING;
  return r;
}
