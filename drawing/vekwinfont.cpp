// GDI base driver, text: fonts by typeface, the native font strings (toolkit form, comma form
// and the font dialog), metrics, alignment, orientation, and text drawn directly or, under the
// xor write modes, through an offscreen bitmap.
#include <win32/comdlg.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vekwinint.h"

namespace {

// Fonts reach the device context through selectFont, which swaps out the old one and refreshes the
// metrics cached in the record. The slots build a font from typeface, style and size or from a
// native string, then report metrics or place text with them. They work on the current record and
// change nothing when there is none. Text position depends on three things that must agree: the
// alignment set on the DC, the font's escapement, and the alignment and orientation read from the
// canvas.
constexpr int kFaceSize = LF_FACESIZE - 1;  // 31 characters

double radians(double degrees) { return degrees * M_PI / 180.0; }

// Measures the font selected in the DC at that moment, so it must run after the selection. If the
// query fails, the zeroed structure yields zero metrics.
void readMetrics(vekwinCanvas* w) {
  TEXTMETRICA tm;
  memset(&tm, 0, sizeof tm);
  GetTextMetricsA(w->dc, &tm);
  w->max_width = tm.tmMaxCharWidth;
  w->line_height = tm.tmHeight + tm.tmExternalLeading;
  w->ascent = tm.tmAscent;
  w->descent = tm.tmDescent;
}

// Replaces the current font; a font that could not be made keeps the current one.
bool selectFont(vekwinCanvas* w, HFONT font) {
  if (!font) return false;
  // GDI does not delete a font that is still selected, so the DC's original font goes back first.
  // That also means the next SelectObject returns the original again, keeping previous_font
  // correct.
  if (w->font) {
    SelectObject(w->dc, w->previous_font);
    DeleteObject(w->font);
  }
  w->font = font;
  w->previous_font = static_cast<HFONT>(SelectObject(w->dc, font));
  readMetrics(w);
  return true;
}

// Points to the negative pixel height of the canvas's resolution.
int pointsToHeight(const vekwinCanvas* w, int points) {
  // Dividing by 2.84, about the number of points in a millimetre, gives millimetres, and xres
  // turns these into pixels. At 3.78 pixels per millimetre, 12 points come to about 15.97 before
  // vekTrunc. The minus sign tells GDI the value is a character height, not a cell height.
  return -vekTrunc(points / 2.84 * w->canvas->xres);
}

// The target must have room for LF_FACESIZE bytes. Longer names are cut and the result is
// terminated.
void copyFace(char* face, const char* begin, size_t n) {
  if (n > size_t(kFaceSize)) n = kFaceSize;
  memcpy(face, begin, n);
  face[n] = '\0';
}

// Typeface from the face name: the last of the tests that matches wins.
void typefaceFromFace(vekPrivateCanvas* c, const char* face) {
  // Matching is case-sensitive, and a face that matches no test leaves the typeface as it was.
  if (strstr(face, "Times")) c->typeface = VEK_TIMES_ROMAN;
  if (strstr(face, "Courier")) c->typeface = VEK_COURIER;
  if (strstr(face, "Arial") || strstr(face, "Helv")) c->typeface = VEK_HELVETICA;
  if (strstr(face, "System")) c->typeface = VEK_SYSTEM;
}

// The caller's size may change: vekwinMakeFont writes a point size back as a negative pixel
// height.
void font(int* typeface, int* style, int* size) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  vekwinMakeFont(w, typeface, style, size);
}

void fontDialog(vekwinCanvas* w, char* string) {
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  CHOOSEFONTA cf;
  memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = GetForegroundWindow();
  cf.lpLogFont = &lf;
  cf.Flags = CF_EFFECTS | CF_SCREENFONTS;
  // Cancelling the dialog leaves the font, the string and the canvas unchanged.
  if (!ChooseFontA(&cf)) return;
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  if (!selectFont(w, CreateFontIndirectA(&lf))) return;
  // Style is a pair of bits, 1 for bold and 2 for italic, so 3 means both.
  int style = (lf.lfWeight != FW_NORMAL ? 1 : 0) | (lf.lfItalic ? 2 : 0);
  // The string is replaced by the comma form, which nativeFont can parse again, for example
  // "Arial, -16 1 -u". The caller's buffer must hold VEK_NATIVEFONT_SIZE bytes.
  snprintf(string, VEK_NATIVEFONT_SIZE, "%s, %d %d%s%s", lf.lfFaceName, int(lf.lfHeight), style,
           lf.lfUnderline ? " -u" : "", lf.lfStrikeOut ? " -k" : "");
  vekPrivateCanvas* c = w->canvas;
  c->font_style = style;
  // This is a height in GDI's sign convention; the font code passes negative values on without
  // converting them from points.
  c->font_size = lf.lfHeight;
  typefaceFromFace(c, lf.lfFaceName);
}

// Spaces around the word are ignored, but case and length must match: " BOLD " equals "BOLD",
// "Bold" does not.
bool sameWord(const char* begin, const char* end, const char* word) {
  while (begin < end && *begin == ' ') begin++;
  while (end > begin && end[-1] == ' ') end--;
  size_t n = size_t(end - begin);
  return n == strlen(word) && memcmp(begin, word, n) == 0;
}

void nativeFont(char* string) {
  vekwinCanvas* w = vekwinCur;
  if (!w || !string) return;
  // A string that begins with -d requests the font dialog, which also writes the choice back into
  // it.
  if (string[0] == '-' && string[1] == 'd') {
    fontDialog(w, string);
    return;
  }
  char face[LF_FACESIZE] = "";
  int size = 0, weight = FW_NORMAL;
  bool italic = false, underline = false, strikeout = false;
  // A colon anywhere selects this form. "Arial:BOLD,ITALIC:12" gives face Arial, both attributes
  // and size 12.
  if (const char* colon = strchr(string, ':')) {
    // Toolkit form: face, colon, attributes separated by commas, colon, size (9 when absent).
    copyFace(face, string, size_t(colon - string));
    const char* attrs = colon + 1;
    const char* second = strchr(attrs, ':');
    // Without a second colon the attributes run to the end of the string and the size stays 9.
    const char* end = second ? second : attrs + strlen(attrs);
    for (const char* p = attrs; p < end;) {
      const char* comma = static_cast<const char*>(memchr(p, ',', size_t(end - p)));
      const char* stop = comma ? comma : end;
      if (sameWord(p, stop, "BOLD")) weight = FW_BOLD;
      if (sameWord(p, stop, "ITALIC")) italic = true;
      if (sameWord(p, stop, "UNDERLINE")) underline = true;
      if (sameWord(p, stop, "STRIKEOUT")) strikeout = true;
      p = comma ? comma + 1 : end;
    }
    size = 9;
    if (second && sscanf(second + 1, "%d", &size) != 1) size = 9;
  } else {
    // Comma form: face, comma, size, style and up to two flag letters (-u, -k).
    const char* comma = strchr(string, ',');
    copyFace(face, string, comma ? size_t(comma - string) : strlen(string));
    int style = 0;
    char f1 = 0, f2 = 0;
    // Fields that are absent keep their defaults, so a bare face name gives size 0, which lets GDI
    // choose its default height.
    if (comma) sscanf(comma, ",%d %d -%c -%c", &size, &style, &f1, &f2);
    if (style == 1 || style == 3) weight = FW_BOLD;
    if (style == 2 || style == 3) italic = true;
    underline = f1 == 'u' || f2 == 'u';
    strikeout = f1 == 'k' || f2 == 'k';
  }
  // Zero or more counts as points; a negative size is already a pixel height.
  int height = size >= 0 ? pointsToHeight(w, size) : size;
  // Passing the current escapement keeps text rotated across a font change.
  HFONT f = CreateFontA(height, 0, w->escapement, w->escapement, weight, italic, underline,
                        strikeout, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FF_MODERN, face);
  if (!selectFont(w, f)) return;
  // The canvas fields change after the font is in place, so a failed creation leaves them
  // describing the font still in use.
  vekPrivateCanvas* c = w->canvas;
  c->font_style = (weight != FW_NORMAL ? 1 : 0) | (italic ? 2 : 0);
  c->font_size = size;
  typefaceFromFace(c, face);
}

// Answers from the metrics cached at the last font selection, without asking the device. Null
// outputs are skipped.
void fontDim(int* max_width, int* height, int* ascent, int* descent) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return;
  if (max_width) *max_width = w->max_width;
  if (height) *height = w->line_height;
  if (ascent) *ascent = w->ascent;
  if (descent) *descent = w->descent;
}

SIZE extent(vekwinCanvas* w, const char* text) {
  // Stays zero if the measurement fails.
  SIZE sz = {0, 0};
  GetTextExtentPointA(w->dc, text, int(strlen(text)), &sz);
  return sz;
}

void textSize(const char* text, int* width, int* height) {
  vekwinCanvas* w = vekwinCur;
  if (!w || !text) return;
  SIZE sz = extent(w, text);
  if (width) *width = sz.cx;
  if (height) *height = sz.cy;
}

// Splits the alignment code into GDI's horizontal and vertical flags. Codes 5, 7 and 9 fall to the
// left default, and 0, 4 and 5 to the top default.
int textAlignment(int alignment) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return alignment;
  UINT horizontal = TA_LEFT, vertical = TA_TOP;
  switch (alignment) {
    case 0: case 1: case 8: case 10: horizontal = TA_CENTER; break;
    case 2: case 4: case 6: case 11: horizontal = TA_RIGHT; break;
    default: break;
  }
  switch (alignment) {
    case 1: case 6: case 7: vertical = TA_BOTTOM; break;
    // Codes 2, 3 and 8 mean vertically centred, for which GDI has no flag. They use the baseline
    // here, and text() shifts the position to make up the difference; 9, 10 and 11 are true
    // baseline alignments.
    case 2: case 3: case 8: case 9: case 10: case 11: vertical = TA_BASELINE; break;
    default: break;
  }
  SetTextAlign(w->dc, horizontal | vertical);
  return alignment;
}

double textOrientation(double degrees) {
  vekwinCanvas* w = vekwinCur;
  if (!w) return degrees;
  // GDI counts rotation in tenths of a degree, so 45.5 becomes 455. The angle is part of a GDI
  // font, so a changed angle needs a new font, and an unchanged one skips that work.
  int tenths = vekTrunc(degrees * 10);
  if (tenths != w->escapement) {
    w->escapement = tenths;
    vekPrivateCanvas* c = w->canvas;
    // Local copies are passed because vekwinMakeFont overwrites the size, which must not leak into
    // the canvas.
    int t = c->typeface, s = c->font_style, z = c->font_size;
    vekwinMakeFont(w, &t, &s, &z);
  }
  return degrees;
}

// Text under the xor modes: composed in a bitmap holding the canvas pixels behind it.
void xorText(vekwinCanvas* w, int x, int y, const char* text) {
  const vekPrivateCanvas* c = w->canvas;
  x = vekwinNear(x);
  y = vekwinNear(y);
  SIZE sz = extent(w, text);
  int tw = sz.cx, th = sz.cy;
  double theta = c->text_orientation, cs = std::cos(radians(theta)), sn = std::sin(radians(theta));
  int W = tw, H = th;
  if (theta != 0) {
    // The bitmap encloses the rotated text at every angle.
    W = vekTrunc(std::fabs(tw * cs) + std::fabs(th * sn));
    H = vekTrunc(std::fabs(th * cs) + std::fabs(tw * sn));
  }
  if (W <= 0 || H <= 0) return;
  // Distance from the middle of the text down to its baseline: height 20 with descent 4 gives 6.
  // When rotated, the offset is turned with the text, so at 90 degrees it points right instead of
  // down.
  int t = th / 2 - w->descent;
  int cx = W / 2, cy = H / 2 + t;
  if (theta != 0) {
    cx = W / 2 + vekTrunc(t * sn);
    cy = H / 2 + vekTrunc(t * cs);
  }
  // From here x and y move from the anchor point to the centre of the text, since the bitmap is
  // placed by its centre. A right-aligned anchor, for instance, moves left by half the width.
  int a = c->text_alignment;
  if (theta == 0) {
    if (a == 2 || a == 4 || a == 6 || a == 11) x -= W / 2;
    if (a == 3 || a == 5 || a == 7 || a == 9) x += W / 2;
    if (a == 0 || a == 4 || a == 5) y += H / 2;
    if (a == 1 || a == 6 || a == 7) y -= H / 2;
    if (a == 9 || a == 10 || a == 11) y -= t;
  } else {
    int hw = tw / 2, hh = th / 2;
    double d2 = double(tw) * tw + double(th) * th;
    auto T = [](double v) { return vekTrunc(v); };
    // Half the diagonal reaches from centre to corner; given one leg, this returns the other. Text
    // of 30 by 40 at 90 degrees has H 30, so root(2500 - 900) is 20.
    auto root = [&](double v) { return T(std::sqrt(v > 0 ? v : 0) / 2); };
    switch (a) {
      case 0: x += T(hh * sn); y += T(cs * hh); break;
      case 1: x -= T(hh * sn); y -= T(cs * hh); break;
      case 2: x -= T(cs * hw); y += T(sn * hw); break;
      case 3: x += T(cs * hw); y -= T(sn * hw); break;
      case 4: x -= root(d2 - double(H) * H); y += H / 2; break;
      case 5: x -= W / 2; y += root(d2 - double(W) * W); break;
      case 6: x += W / 2; y -= root(d2 - double(W) * W); break;
      case 7: x += root(d2 - double(H) * H); y -= H / 2; break;
      case 9: x += T(cs * hw) - T(sn * t); y -= T(cs * t) + T(sn * hw); break;
      case 10: x -= T(sn * t); y -= T(cs * t); break;
      case 11: x -= T(cs * hw) + T(sn * t); y -= T(cs * t) - T(sn * hw); break;
      default: break;
    }
  }
  HBITMAP bm = CreateCompatibleBitmap(w->dc, W, H);
  if (!bm) return;
  HDC mdc = CreateCompatibleDC(w->dc);
  HGDIOBJ oldBitmap = SelectObject(mdc, bm);
  // For an odd height the spare row goes above the centre: H 5 puts the top at y - 3.
  int left = x - W / 2, top = y + H / 2 - H;
  BitBlt(mdc, 0, 0, W, H, w->dc, left, top, SRCCOPY);
  // Combining the pixels with themselves leaves a neutral background. If image_rop is SRCINVERT
  // they become zero, and the final transfer then changes just the glyph pixels.
  if (c->back_opacity == VEK_TRANSPARENT) BitBlt(mdc, 0, 0, W, H, w->dc, left, top, w->image_rop);
  SetBkMode(mdc, c->back_opacity == VEK_OPAQUE ? OPAQUE : TRANSPARENT);
  SetTextColor(mdc, w->foreground);
  SetBkColor(mdc, w->background);
  HGDIOBJ oldFont = w->font ? SelectObject(mdc, w->font) : nullptr;
  // Matches cx and cy, which mark the middle of the baseline.
  SetTextAlign(mdc, TA_BASELINE | TA_CENTER);
  TextOutA(mdc, cx, cy, text, int(strlen(text)));
  BitBlt(w->dc, left, top, W, H, mdc, 0, 0, w->image_rop);
  if (oldFont) SelectObject(mdc, oldFont);
  // The bitmap must leave the memory DC before it can be deleted.
  SelectObject(mdc, oldBitmap);
  DeleteDC(mdc);
  DeleteObject(bm);
}

void text(int x, int y, const char* s) {
  vekwinCanvas* w = vekwinCur;
  if (!w || !s) return;
  const vekPrivateCanvas* c = w->canvas;
  if ((c->write_mode == VEK_XOR || c->write_mode == VEK_NOT_XOR) &&
      w->sim_xor_text[0] != '0') {
    xorText(w, x, y, s);
    return;
  }
  x = vekwinNear(x);
  y = vekwinNear(y);
  int a = c->text_alignment;
  if (a == 8 || a == 2 || a == 3) {
    // Moves the baseline below the anchor so that the text is centred on it: height 20 and descent
    // 4 give 6. With rotation the shift follows the text's own downward direction.
    int off = extent(w, s).cy / 2 - w->descent;
    double theta = c->text_orientation;
    if (theta == 0) {
      y += off;
    } else {
      x += vekTrunc(std::sin(radians(theta)) * off);
      y += vekTrunc(std::cos(radians(theta)) * off);
    }
  }
  TextOutA(w->dc, x, y + 1, s, int(strlen(s)));
}

}  // namespace

// A positive size is taken as points and written back as a negative pixel height, so passing the
// result in again keeps the same height. Zero asks GDI for its default height. The size is updated
// even if the font then cannot be created.
void vekwinMakeFont(vekwinCanvas* w, int* typeface, int* style, int* size) {
  int height = *size;
  if (*size > 0) {
    height = pointsToHeight(w, *size);
    *size = height;
  } else if (*size == 0) {
    height = 0;
  }
  int weight = (*style == 1 || *style == 3) ? FW_BOLD : FW_NORMAL;
  BOOL italic = *style == 2 || *style == 3;
  // Used for typefaces outside the three cases, with no family preference.
  const char* face = "System";
  BYTE family = 0;
  switch (*typeface) {
    case VEK_COURIER: face = "Courier New"; family = FF_MODERN; break;
    case VEK_TIMES_ROMAN: face = "Times New Roman"; family = FF_ROMAN; break;
    case VEK_HELVETICA: face = "Arial"; family = FF_SWISS; break;
    default: break;
  }
  selectFont(w, CreateFontA(height, 0, w->escapement, w->escapement, weight, italic, 0, 0,
                            DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            family, face));
}

// Fills in the text entries of the table and leaves the other slots alone.
void vekwinFontSlots(vekCanvasSlots* s) {
  s->text = text;
  s->fontdim = fontDim;
  s->textsize = textSize;
  s->font = font;
  s->nativefont = nativeFont;
  s->textalignment = textAlignment;
  s->textorientation = textOrientation;
}
