// Fonts and text output: CreateFont, GetTextMetrics, extents, TextOut/ExtTextOut with the
// alignment, background and clipping rules, and DrawTextA.
#include "font.h"
#include "kernel/codepage.h"
#include "paint.h"
#include "smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace gdi;

namespace {

// Turns a DC's selected font into measured and drawn text. The LOGFONT is realised here on demand,
// and the resulting RealFont gives the glyph advances that both the measuring calls and the
// drawing path add up. TextOutA, ExtTextOutA and DrawTextA all end in text_out, which decodes the
// bytes into characters, works out pen steps and the baseline origin, paints the background, then
// the glyphs, then underline and strikeout. DrawTextA first splits, wraps and shortens its text
// into lines, and sets the DC's text alignment for the time it draws them.
RealFont& font_of(DC& dc) { return realize(dc.st.font->lf); }

// The characters of a text as the code page shows it, with the first byte of each.
struct Shown {
  std::vector<uint32_t> cps;
  // Byte offsets into the text, not byte values, parallel to cps. A one-byte character followed by
  // a two-byte one gives {0, 1}; the end of the last character is the text length, which callers
  // must know themselves.
  std::vector<int> first;
};

Shown shown_chars(const char* s, int n) {
  Shown out;
  uint32_t cp = 0;
  size_t at = 0, len = 0;
  for (codepage::Chars it(std::string_view(s, (size_t)n)); it.next(&cp, &at, &len);) {
    out.cps.push_back(cp);
    out.first.push_back((int)at);
  }
  return out;
}

// Adds the same advances that text_out uses when it gets no dx, so measured and drawn widths
// agree. Escapement plays no part. n must not be negative, because it is cast to size_t.
int extent(RealFont& f, const char* s, int n) {
  int cx = 0;
  uint32_t cp = 0;
  size_t at = 0, len = 0;
  for (codepage::Chars it(std::string_view(s, (size_t)n)); it.next(&cp, &at, &len);) cx += f.glyph_of(cp).advance;
  return cx;
}

// Draws text with its baseline origin at device point (bx, by), pen positions from `adv`.
void draw_glyphs(DC& dc, RealFont& f, const std::vector<uint32_t>& cps, double bx, double by,
                 const std::vector<int>& adv, uint32_t color, const Region* extra_clip) {
  const DC::Target* t = dc.target();
  if (!t) return;
  // lfEscapement counts tenths of a degree anticlockwise, so 900 becomes pi / 2. Device y grows
  // downwards, which is why the pen's sine term is subtracted from by below.
  double a = dc.st.font->lf.lfEscapement * 3.14159265358979323846 / 1800.0;
  double c = std::cos(a), sn = std::sin(a);
  double pen = 0;
  Surface& s_ = *t->surface;
  if (s_.bpp == 1) color = Surface::to_mono(color);
  const bool smooth = smooth_text(dc, dc.st.font->lf);
  // Only the part of each glyph's box inside the clip's box is visited.
  RECT area = t->box;
  // Shrinks the box that is visited. The exact shape of the region is still tested pixel by pixel
  // in the loop.
  if (extra_clip) {
    const RECT e = extra_clip->box();
    area = RECT{std::max(area.left, e.left), std::max(area.top, e.top), std::min(area.right, e.right),
                std::min(area.bottom, e.bottom)};
  }
  for (size_t i = 0; i < cps.size(); i++) {
    // Smoothing changes the glyph image alone: the pen steps in adv were computed beforehand, so
    // the layout is the same either way.
    const Glyph& g = smooth ? f.smooth_glyph_of(cps[i]) : f.glyph_of(cps[i]);
    // The pen runs on unrounded and each glyph is rounded from the origin, so rounding errors do
    // not pile up along a slanted line.
    int ox = (int)std::lround(bx + pen * c), oy = (int)std::lround(by - pen * sn);
    // Held in long long so that subtracting it from a clip edge cannot overflow.
    const long long gx = (long long)ox + g.left, gy = (long long)oy - g.top;
    // Glyph columns that fall inside the area. With area.left 10, gx 7 and width 8, x0 is 3; a
    // glyph wholly left of the area gets x0 equal to its width and the loop does nothing.
    const int x0 = (int)std::clamp<long long>(area.left - gx, 0, g.width);
    const int x1 = (int)std::clamp<long long>(area.right - gx, 0, g.width);
    const int y0 = (int)std::clamp<long long>(area.top - gy, 0, g.height);
    const int y1 = (int)std::clamp<long long>(area.bottom - gy, 0, g.height);
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const uint8_t cover = g.cover(x, y);
        if (!cover) continue;
        int px = ox + g.left + x, py = oy - g.top + y;
        // The area is just a bounding box, and the clip may have holes or steps inside it.
        if (!clip_has(*t, px, py)) continue;
        if (extra_clip && !extra_clip->contains(px, py)) continue;
        // Clipping works in device coordinates; ox and oy move the pixel to its place on the
        // surface.
        put_text_pixel(s_, px + t->ox, py + t->oy, color, cover);
      }
    pen += adv[i];
  }
}

// dx, when given, is indexed by byte and needs n entries. Empty text is accepted, even with a null
// s, and still fills the rectangle under ETO_OPAQUE.
BOOL text_out(HDC hdc, int x, int y, UINT options, const RECT* rc, const char* s, int n, const INT* dx) {
  auto dc = dc_of(hdc);
  if (!dc || n < 0 || (n > 0 && !s)) return FALSE;
  RealFont& f = font_of(*dc);
  const TEXTMETRICA& tm = f.metrics();
  const Shown chars = shown_chars(s, n);
  std::vector<int> adv(chars.cps.size());
  for (size_t i = 0; i < adv.size(); i++) {
    if (!dx) {
      adv[i] = f.glyph_of(chars.cps[i]).advance;
      continue;
    }
    // a character of several bytes advances by the sum of their entries
    const int end = i + 1 < adv.size() ? chars.first[i + 1] : n;
    // With first[i] 3 and the next character at 5, the advance is dx[3] + dx[4].
    for (int b = chars.first[i]; b < end; b++) adv[i] += dx[b];
  }
  int cx = 0;
  for (int v : adv) cx += v;
  UINT align = dc->st.text_align;
  // The passed x and y are ignored in this mode; the text starts at the DC's current position.
  if (align & TA_UPDATECP) {
    x = dc->st.pos.x;
    y = dc->st.pos.y;
  }
  // Alignment along the text direction, in logical units.
  int hx = 0;
  // TA_CENTER includes the bit of TA_RIGHT, so it serves as the mask for the horizontal choice.
  // Testing single bits would take centred text for right-aligned.
  switch (align & TA_CENTER) {
    case TA_CENTER: hx = -cx / 2; break;
    case TA_RIGHT: hx = -cx; break;
    default: break;
  }
  int vy = 0;  // baseline offset from the reference point
  // TA_BASELINE likewise includes the bit of TA_BOTTOM. Positive vy puts the baseline below the
  // reference point: an ascent of 12 gives 12 for top alignment, a descent of 3 gives -3 for
  // bottom.
  switch (align & TA_BASELINE) {
    case TA_BASELINE: vy = 0; break;
    case TA_BOTTOM: vy = -tm.tmDescent; break;
    default: vy = tm.tmAscent; break;
  }
  double a = dc->st.font->lf.lfEscapement * 3.14159265358979323846 / 1800.0;
  double c = std::cos(a), sn = std::sin(a);
  // Rotates the offset (hx, vy) by the escapement. At 900 the cosine is 0 and the sine 1, so the
  // baseline lies vy to the right of the reference point, and right-aligned text starts cx below
  // it and runs up to it.
  double bx = dc->devx(x) + hx * c + vy * sn, by = dc->devy(y) - hx * sn + vy * c;
  bx = std::clamp(bx, -(double)kCoordLimit, (double)kCoordLimit);
  by = std::clamp(by, -(double)kCoordLimit, (double)kCoordLimit);
  if (align & TA_UPDATECP) {
    // From x 10 with a width of 30, left-aligned text leaves the position at 40, right-aligned
    // text at -20, and centred text does not move it.
    int nx = x + ((align & TA_CENTER) == TA_RIGHT ? -cx : (align & TA_CENTER) == TA_CENTER ? 0 : cx);
    dc->st.pos = POINT{nx, y};
  }
  std::optional<Region> clip_rc;
  if (rc && (options & ETO_CLIPPED))
    clip_rc = Region::rect(dc->devx(rc->left), dc->devy(rc->top), dc->devx(rc->right), dc->devy(rc->bottom));
  uint32_t bk = color_pixel(*dc, dc->st.bk_color);
  // The rectangle replaces the cell box as background, whatever the background mode, and is filled
  // even when there is no text.
  if (rc && (options & ETO_OPAQUE)) {
    fill_region(*dc, Region::rect(dc->devx(rc->left), dc->devy(rc->top), dc->devx(rc->right), dc->devy(rc->bottom)),
                solid_paint(bk), 0);
  } else if (dc->st.bk_mode == OPAQUE && n > 0) {
    // the cell box behind the text
    if (dc->st.font->lf.lfEscapement == 0) {
      // by is the baseline whatever the alignment, so the top of the cell is one ascent above it.
      int l = (int)std::lround(bx), top = (int)std::lround(by) - tm.tmAscent;
      Region box = Region::rect(l, top, l + cx, top + tm.tmHeight);
      if (clip_rc) box = box & *clip_rc;
      fill_region(*dc, box, solid_paint(bk), 0);
    } else {
      POINT q[4];
      // (ux, uy) points along the text and (px, py) from its top to its bottom. At 900 they are
      // (0, -1) and (1, 0), so the cell extends to the right of its top edge.
      double ux = c, uy = -sn, px = sn, py = c;  // along, down
      double ox = bx - px * tm.tmAscent, oy = by - py * tm.tmAscent;
      // The corners go round the cell in order: top start, top end, bottom end, bottom start.
      // Another order would make the polygon cross itself.
      q[0] = {(LONG)std::lround(ox), (LONG)std::lround(oy)};
      q[1] = {(LONG)std::lround(ox + ux * cx), (LONG)std::lround(oy + uy * cx)};
      q[2] = {(LONG)std::lround(ox + ux * cx + px * tm.tmHeight), (LONG)std::lround(oy + uy * cx + py * tm.tmHeight)};
      q[3] = {(LONG)std::lround(ox + px * tm.tmHeight), (LONG)std::lround(oy + py * tm.tmHeight)};
      int four = 4;
      Region box = Region::polygon(q, &four, 1, ALTERNATE);
      if (clip_rc) box = box & *clip_rc;
      fill_region(*dc, box, solid_paint(bk), 0);
    }
  }
  uint32_t color = color_pixel(*dc, dc->st.text_color);
  // Must follow the background fill, which would otherwise cover the glyphs.
  draw_glyphs(*dc, f, chars.cps, bx, by, adv, color, clip_rc ? &*clip_rc : nullptr);
  const LOGFONTA& lf = dc->st.font->lf;
  // The lines are upright rectangles, so they are drawn just for text without escapement.
  if ((lf.lfUnderline || lf.lfStrikeOut) && n > 0 && lf.lfEscapement == 0) {
    int l = (int)std::lround(bx), base = (int)std::lround(by);
    auto line = [&](int top, int th) {
      Region r = Region::rect(l, top, l + cx, top + th);
      if (clip_rc) r = r & *clip_rc;
      fill_region(*dc, r, solid_paint(color), 0);
    };
    if (lf.lfUnderline) line(base + f.underline_pos, f.underline_thickness);
    // strike_pos is measured upwards from the baseline and underline_pos downwards; both lines
    // share one thickness.
    if (lf.lfStrikeOut) line(base - f.strike_pos, f.underline_thickness);
  }
  return TRUE;
}

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<Font>();
  f->lf = *lf;
  // A caller's name may fill the whole array without a terminator; this keeps later string reads
  // inside it.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)register_object(f);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeout, DWORD charset, DWORD outprecision, DWORD clipprecision, DWORD quality,
                  DWORD pitchfamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Reduced to 0 or 1 before the cast, since a true value such as 256 would become 0 as a BYTE.
  lf.lfItalic = (BYTE)(italic ? 1 : 0);
  lf.lfUnderline = (BYTE)(underline ? 1 : 0);
  lf.lfStrikeOut = (BYTE)(strikeout ? 1 : 0);
  lf.lfCharSet = (BYTE)charset;
  lf.lfOutPrecision = (BYTE)outprecision;
  lf.lfClipPrecision = (BYTE)clipprecision;
  lf.lfQuality = (BYTE)quality;
  lf.lfPitchAndFamily = (BYTE)pitchfamily;
  // Cuts a long name to LF_FACESIZE - 1 characters. With a null face the name stays empty and
  // GetTextFaceA reports the mapped family instead.
  if (face) snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
  return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  auto dc = dc_of(hdc);
  if (!dc || !tm) return FALSE;
  *tm = font_of(*dc).metrics();
  return TRUE;
}

// With no buffer the result counts the terminator, with a buffer it does not. For the face
// "abcde", a null out gives 6, while a size of 4 writes "abc" and returns 3.
int GetTextFaceA(HDC hdc, int size, LPSTR out) {
  auto dc = dc_of(hdc);
  if (!dc) return 0;
  const char* face = dc->st.font->lf.lfFaceName[0] ? dc->st.font->lf.lfFaceName : map_family(dc->st.font->lf);
  int len = (int)strnlen(face, LF_FACESIZE);
  if (!out) return len + 1;
  if (size <= 0) return 0;
  int n = std::min(len, size - 1);
  std::memcpy(out, face, (size_t)n);
  out[n] = 0;
  return n;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE size) {
  auto dc = dc_of(hdc);
  if (!dc || !size || n < 0 || (n > 0 && !s)) return FALSE;
  RealFont& f = font_of(*dc);
  size->cx = extent(f, s, n);
  // The height is that of the font, so empty text measures 0 wide but one line high.
  size->cy = f.metrics().tmHeight;
  return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR s, int n, LPSIZE size) { return GetTextExtentPoint32A(hdc, s, n, size); }

// The range includes both ends, so widths needs last - first + 1 entries. These are single byte
// codes, hence the limit of 255.
BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) {
  auto dc = dc_of(hdc);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  RealFont& f = font_of(*dc);
  for (UINT c = first; c <= last; c++) widths[c - first] = f.glyph((uint8_t)c).advance;
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR s, int n) { return text_out(hdc, x, y, 0, nullptr, s, n, nullptr); }

// A count too large for int turns negative in the cast, and text_out then refuses it.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR s, UINT n, const INT* dx) {
  return text_out(hdc, x, y, options, rc, s, (int)n, dx);
}

// ---- DrawText -----------------------------------------------------------------------------------

namespace {

struct Line {
  std::string text;   // prefix characters removed
  // A byte index into text as it stands after the prefixes are gone; -1 means no underline.
  int underline = -1;  // index of the character after a single '&'
};

// "&File" becomes "File" with underline 0, "A && B" becomes "A & B" with none, and a lone '&' at
// the end is dropped.
Line strip_prefix(const std::string& s, UINT fmt) {
  Line l;
  if (fmt & DT_NOPREFIX) {
    l.text = s;
    return l;
  }
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '&' && i + 1 < s.size()) {
      // The first marked character wins. DT_HIDEPREFIX still removes the '&' but records no mark.
      if (s[i + 1] != '&' && l.underline < 0 && !(fmt & DT_HIDEPREFIX)) l.underline = (int)l.text.size();
      i++;
    } else if (s[i] == '&') {
      continue;
    }
    l.text += s[i];
  }
  return l;
}

std::string expand_tabs(const std::string& s, RealFont& f, UINT fmt) {
  if (!(fmt & DT_EXPANDTABS)) return s;
  std::string out;
  // At least 1, or the padding loop would not end for a font whose space has no width.
  int space = std::max(1, f.glyph(' ').advance);
  int tab = 8 * f.metrics().tmAveCharWidth;
  int x = 0;
  size_t run = 0;  // start of the text since the last tab
  for (char ch : s) {
    if (ch == '\t') {
      x += extent(f, out.data() + run, (int)(out.size() - run));
      // Text that ends exactly on a stop moves to the next one. With stops every 48, spaces 5 wide
      // and x at 20, six spaces are added and x becomes 50, slightly past the stop.
      int next = (x / tab + 1) * tab;
      while (x < next) {
        out += ' ';
        x += space;
      }
      run = out.size();
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

// Returns the height of all lines, or 0 for a bad argument. A negative n means that s ends at its
// terminator.
int DrawTextA(HDC hdc, LPCSTR s, int n, LPRECT rc, UINT fmt) {
  auto dc = dc_of(hdc);
  if (!dc || !s || !rc) return 0;
  std::string text = n < 0 ? std::string(s) : std::string(s, (size_t)n);
  // every line and piece is shown as the whole text is
  const codepage::ShownAs as(codepage::shows_utf8(text));
  RealFont& f = font_of(*dc);
  const TEXTMETRICA& tm = f.metrics();
  int width = rc->right - rc->left;
  // Split into lines (unless single-line), then wrap words.
  std::vector<std::string> raw;
  if (fmt & DT_SINGLELINE) {
    // Line breaks vanish without a space in their place: "a\r\nb" becomes "ab".
    std::string one;
    for (char ch : text)
      if (ch != '\r' && ch != '\n') one += ch;
    raw.push_back(one);
  } else {
    std::string cur;
    for (size_t i = 0; i < text.size(); i++) {
      if (text[i] == '\r' || text[i] == '\n') {
        raw.push_back(cur);
        cur.clear();
        // A CR LF pair is one break, while either alone also counts as one.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
      } else {
        cur += text[i];
      }
    }
    // Pushed even when empty, so empty text has one line and "a\n" has two.
    raw.push_back(cur);
  }
  std::vector<Line> lines;
  for (const std::string& r : raw) {
    // Tabs go first, so that the underline index refers to the final text.
    Line l = strip_prefix(expand_tabs(r, f, fmt), fmt);
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) || extent(f, l.text.data(), (int)l.text.size()) <= width) {
      lines.push_back(l);
      continue;
    }
    // break at spaces; a word wider than the line stands alone
    size_t start = 0;
    while (start < l.text.size()) {
      size_t end = start, last_fit = std::string::npos;
      while (end < l.text.size()) {
        size_t next = l.text.find(' ', end);
        if (next == std::string::npos) next = l.text.size();
        // The first word is accepted at any width, so each round takes something. With a width of
        // 50 and 10 per character, "aaa bbb cc" becomes three lines, as "aaa bbb" needs 70 and
        // "bbb cc" needs 60.
        if (extent(f, l.text.data() + start, (int)(next - start)) > width && last_fit != std::string::npos) break;
        last_fit = next;
        end = next + 1;
        if (next == l.text.size()) break;
      }
      if (last_fit == std::string::npos) last_fit = l.text.size();
      Line part;
      part.text = l.text.substr(start, last_fit - start);
      // Rebased to the piece: index 6 in a piece that starts at 4 becomes 2.
      if (l.underline >= (int)start && l.underline < (int)last_fit) part.underline = l.underline - (int)start;
      lines.push_back(part);
      start = last_fit;
      while (start < l.text.size() && l.text[start] == ' ') start++;
    }
  }
  if ((fmt & DT_END_ELLIPSIS) && (fmt & DT_SINGLELINE) && !lines.empty()) {
    // cut the line so that it and "..." fit the rectangle
    Line& l = lines.front();
    if (extent(f, l.text.data(), (int)l.text.size()) > width) {
      int dots = extent(f, "...", 3);
      // Decided once for the whole line, so that the cuts below remove whole characters by one
      // rule. If not even the dots fit, they stand alone.
      const bool utf8 = codepage::shows_utf8(l.text);
      while (!l.text.empty() && extent(f, l.text.data(), (int)l.text.size()) + dots > width)
        l.text.resize(codepage::char_before(l.text, l.text.size(), utf8));
      // Cleared before the dots are added, or the underline could land beneath one of them.
      if (l.underline >= (int)l.text.size()) l.underline = -1;
      l.text += "...";
    }
  }
  int height = (int)lines.size() * tm.tmHeight;
  int max_w = 0;
  for (const Line& l : lines) max_w = std::max(max_w, extent(f, l.text.data(), (int)l.text.size()));
  // Measures without drawing: left and top stay, right and bottom are moved to fit the text.
  if (fmt & DT_CALCRECT) {
    rc->right = rc->left + max_w;
    rc->bottom = rc->top + height;
    return height;
  }
  int y = rc->top;
  if (fmt & DT_SINGLELINE) {
    // Vertical placement applies to single-line text. A rectangle 40 high and a line of 16 put y
    // 12 below the top.
    if (fmt & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - tm.tmHeight) / 2;
    else if (fmt & DT_BOTTOM) y = rc->bottom - tm.tmHeight;
  }
  UINT saved_align = dc->st.text_align;
  // text_out reads the alignment from the DC. This makes x and y the top left corner and leaves
  // out TA_UPDATECP, which would ignore them; the caller's value is restored at the end.
  dc->st.text_align = TA_LEFT | TA_TOP;
  UINT opts = (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (const Line& l : lines) {
    int w = extent(f, l.text.data(), (int)l.text.size());
    int x = rc->left;
    if (fmt & DT_CENTER) x = rc->left + (width - w) / 2;
    else if (fmt & DT_RIGHT) x = rc->right - w;
    text_out(hdc, x, y, opts, rc, l.text.data(), (int)l.text.size(), nullptr);
    if (l.underline >= 0 && l.underline < (int)l.text.size()) {
      int ux = x + extent(f, l.text.data(), l.underline);
      // Measures the whole character, which may take several bytes.
      int uw = extent(f, l.text.data() + l.underline,
                      (int)codepage::char_size(l.text, (size_t)l.underline, codepage::shows_utf8(l.text)));
      int uy = y + tm.tmAscent + f.underline_pos;
      Region r = Region::rect(dc->devx(ux), dc->devy(uy), dc->devx((long long)ux + uw),
                              dc->devy((long long)uy + f.underline_thickness));
      // text_out clips its own output to the rectangle, but this fill bypasses it and needs the
      // same cut.
      if (!(fmt & DT_NOCLIP))
        r = r & Region::rect(dc->devx(rc->left), dc->devy(rc->top), dc->devx(rc->right), dc->devy(rc->bottom));
      fill_region(*dc, r, solid_paint(color_pixel(*dc, dc->st.text_color)), 0);
    }
    y += tm.tmHeight;
  }
  dc->st.text_align = saved_align;
  return height;
}
