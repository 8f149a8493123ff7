// Vector-font file reader: name line, header and glyph records into an owned glyph table.
#include "vekvfont.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Parses a stroke-font text file character by character into a newly allocated glyph table.
// vekVectorFontRead runs readHeader and then readGlyphs on the same stream, so the read position
// is the state they share. The number reader puts back the character that ended a number, which
// lets an operation letter follow directly.
int skipSpace(FILE* f) {
  int c;
  do {
    c = getc(f);
  } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  return c;
}

// Reads one decimal integer as "%d" does, saturating instead of overflowing.
bool readInt(FILE* f, long long* out) {
  int c = skipSpace(f);
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    c = getc(f);
  }
  if (c < '0' || c > '9') {
    if (c != EOF) ungetc(c, f);
    return false;
  }
  long long v = 0;
  while (c >= '0' && c <= '9') {
    // Once the value is this large further digits are consumed but not added. It is then far
    // beyond the int range, so clampInt still yields the limit.
    if (v < LLONG_MAX / 16) v = v * 10 + (c - '0');
    c = getc(f);
  }
  if (c != EOF) ungetc(c, f);
  *out = neg ? -v : v;
  return true;
}

int clampInt(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

bool readHeader(FILE* f, vekVectorFontData* font) {
  std::strcpy(font->name, "Unknown");
  long long v[4];
  // The position is kept because the attempt at four integers may consume part of a name line,
  // which is then read again from here.
  long pos = ftell(f);
  int n = 0;
  while (n < 4 && readInt(f, &v[n])) n++;
  if (n < 4) {
    // Not four integers: the first line is the font's name, of which 255 characters are kept.
    if (pos < 0 || fseek(f, pos, SEEK_SET) != 0) return false;
    int c = skipSpace(f);
    if (c == EOF) return false;
    size_t len = 0;
    while (c != EOF && c != '\n') {
      if (len < sizeof font->name - 1) font->name[len++] = static_cast<char>(c);
      c = getc(f);
    }
    while (len > 0 && (font->name[len - 1] == '\r' || font->name[len - 1] == ' ')) len--;
    font->name[len] = 0;
    for (n = 0; n < 4; n++)
      if (!readInt(f, &v[n])) return false;
  }
  font->metrics = {clampInt(v[0]), clampInt(v[1]), clampInt(v[2]), clampInt(v[3])};
  return font->metrics.height > 0;
}

bool readGlyphs(FILE* f, vekVectorFontData* font) {
  for (;;) {
    long long rec[4];
    for (int i = 0; i < 4; i++)
      if (!readInt(f, &rec[i])) return true;  // no further record
    if (rec[0] < 0 || rec[0] > 255 || rec[3] < 0 || rec[3] > INT_MAX / 3) return false;
    int code = static_cast<int>(rec[0]);
    std::vector<signed char>& s = font->strokes[code];
    // A code that occurs twice keeps its last record.
    s.clear();
    // The reservation is capped at 4096 strokes, so a huge count in the file does not claim memory
    // before its strokes are read.
    s.reserve(static_cast<size_t>(rec[3] < 4096 ? rec[3] : 4096) * 3);
    for (long long k = 0; k < rec[3]; k++) {
      int op = skipSpace(f);
      long long x, y;
      if ((op != 'm' && op != 'l') || !readInt(f, &x) || !readInt(f, &y)) return false;
      s.push_back(static_cast<signed char>(op));
      s.push_back(static_cast<signed char>(x));
      s.push_back(static_cast<signed char>(y));
    }
    // The pointer is taken after the last push_back, since growth would move the list.
    font->glyphs[code] = {clampInt(rec[1]), clampInt(rec[2]), static_cast<int>(rec[3]),
                          s.empty() ? nullptr : s.data()};
  }
}

}  // namespace

vekVectorFontData* vekVectorFontRead(FILE* file) {
  if (!file) return nullptr;
  try {
    // The parentheses zero the table, so codes missing from the file have no strokes and no
    // advance.
    std::unique_ptr<vekVectorFontData> font(new vekVectorFontData());
    if (!readHeader(file, font.get()) || !readGlyphs(file, font.get())) return nullptr;
    return font.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
