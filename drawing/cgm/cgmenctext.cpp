// Clear-text encoding of CGM elements: element names, numbers printed in the C locale whatever
// the process locale says, quoting, and the column the writer aligns its lines to.
#include <charconv>
#include <cmath>
#include <cstring>

#include "cgmwint.h"

namespace {

// Writes elements as readable text: begin prints the element name, the value writers print their
// values after it, and end adds a semicolon and a line break. Names are looked up by class and id
// in the tables below, where an entry's position is its id. Text goes out through print, which
// keeps the writer's column up to date for pad. Numbers are formatted with std::to_chars, which
// ignores the process locale. Callers reach these functions through the cgmClearTextOps table.
const char* const kNames0[] = {"", "BEGMF", "ENDMF", "BEG_PIC", "BEG_PIC_BODY", "END_PIC"};
const char* const kNames1[] = {"END_MF_DEFAULTS", "MF_VERSION", "MF_DESC", "VDC_TYPE", "INTEGER_PREC",
                               "REAL_PREC", "INDEX_PREC", "COLR_PREC", "COLR_INDEX_PREC",
                               "MAX_COLR_INDEX", "COLR_VALUE_EXT", "MF_ELEM_LIST", "BEG_MF_DEFAULTS",
                               "FONT_LIST", "CHAR_SET_LIST", "CHAR_CODING"};
const char* const kNames2[] = {"", "SCALE_MODE", "COLR_MODE", "LINE_WIDTH_MODE", "MARKER_SIZE_MODE",
                               "EDGE_WIDTH_MODE", "VDC_EXT", "BACK_COLR"};
const char* const kNames3[] = {"", "VDC_INTEGER_PREC", "VDC_REAL_PREC", "AUX_COLR", "TRANSPARENCY",
                               "CLIP_RECT", "CLIP"};
const char* const kNames4[] = {"", "LINE", "DISJT_LINE", "MARKER", "TEXT", "RESTR_TEXT", "APND_TEXT",
                               "POLYGON", "POLYGON_SET", "CELL_ARRAY", "GDP", "RECT", "CIRCLE",
                               "ARC_3_PT", "ARC_3_PT_CLOSE", "ARC_CTR", "ARC_CTR_CLOSE", "ELLIPSE",
                               "ELLIP_ARC", "ELLIP_ARC_CLOSE"};
const char* const kNames5[] = {"", "LINE_INDEX", "LINE_TYPE", "LINE_WIDTH", "LINE_COLR", "MARKER_INDEX",
                               "MARKER_TYPE", "MARKER_SIZE", "MARKER_COLR", "TEXT_INDEX",
                               "TEXT_FONT_INDEX", "TEXT_PREC", "CHAR_EXPAN", "CHAR_SPACE", "TEXT_COLR",
                               "CHAR_HEIGHT", "CHAR_ORI", "TEXT_PATH", "TEXT_ALIGN", "CHAR_SET_INDEX",
                               "ALT_CHAR_SET_INDEX", "FILL_INDEX", "INT_STYLE", "FILL_COLR",
                               "HATCH_INDEX", "PAT_INDEX", "EDGE_INDEX", "EDGE_TYPE", "EDGE_WIDTH",
                               "EDGE_COLR", "EDGE_VIS", "FILL_REF_PT", "PAT_TABLE", "PAT_SIZE",
                               "COLR_TABLE", "ASF"};
const char* const kNames6[] = {"", "ESCAPE", "DOMAIN_RING"};
const char* const kNames7[] = {"", "MESSAGE", "APPL_DATA"};

struct NameList {
  const char* const* names;
  int count;
};
// Indexed by class. Each count must equal the length of its name array, because begin relies on it
// for the bounds check.
constexpr NameList kClasses[] = {{kNames0, 6}, {kNames1, 16}, {kNames2, 8}, {kNames3, 7},
                                 {kNames4, 20}, {kNames5, 36}, {kNames6, 3}, {kNames7, 3}};

// The column grows by the byte count, so a newline must go through lineBreak instead or the column
// would drift.
void print(cgmWriter* w, const char* text, size_t n) {
  std::fwrite(text, 1, n, w->file);
  w->column += int(n);
}
void print(cgmWriter* w, const char* text) { print(w, text, std::strlen(text)); }

template <class T>
void printNumber(cgmWriter* w, T v) {
  // Room for the leading space, a sign and the 20 digits of a 64-bit integer. to_chars adds no
  // terminator, so the length is passed explicitly.
  char buf[40];
  buf[0] = ' ';
  auto r = std::to_chars(buf + 1, buf + sizeof buf, v);
  print(w, buf, size_t(r.ptr - buf));
}

void begin(cgmWriter* w, int cls, int id, int) {
  // The length argument is ignored, as text elements end at their semicolon. An unknown class or
  // id prints no name.
  if (cls >= 0 && cls < 8 && id >= 0 && id < kClasses[cls].count) print(w, kClasses[cls].names[id]);
}
void colourIndex(cgmWriter* w, unsigned long v) { printNumber(w, v); }
// Scales to the same bit count as the binary encoder, so both forms carry the same component
// value.
void component(cgmWriter* w, double v) {
  int bits = w->local_bits ? w->local_bits : 8 * (w->colour_code + 1);
  printNumber(w, cgmScaleComponent(v, bits));
}
void triple(cgmWriter* w, const double* c) {
  for (int i = 0; i < 3; i++) component(w, c[i]);
}
void integer(cgmWriter* w, long v) { printNumber(w, v); }
// names is a list ended by a null pointer. A value outside it, or a null list, is printed as a
// plain number.
void enumeration(cgmWriter* w, int v, const char* const* names) {
  int n = 0;
  while (names && names[n]) n++;
  if (v < 0 || v >= n) return printNumber(w, v);
  print(w, " ");
  print(w, names[v]);
}
void unsignedInteger(cgmWriter* w, unsigned long v) { printNumber(w, v); }
void real(cgmWriter* w, double v) {
  // Infinity and NaN would come out as words and not numbers, so they are written as 0.
  if (!std::isfinite(v)) v = 0.0;
  char buf[40];
  buf[0] = ' ';
  // Six significant digits: 1234567 is written as 1.23457e+06.
  auto r = std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::general, 6);
  print(w, buf, size_t(r.ptr - buf));
}
void string(cgmWriter* w, const char* text) {
  print(w, "\"");
  // A quote inside the text is doubled so that it doesn't end the string: a"b is written as
  // "a""b".
  for (const char* p = text; *p; p++) print(w, p, 1), (*p == '"' ? print(w, "\"") : void());
  print(w, "\"");
}
void vdc(cgmWriter* w, double v) {
  if (w->vdc_type == 1) return real(w, v);
  if (!(v == v)) v = 0.0;
  // Integer coordinates are held to the 32-bit range and then cut towards zero, so -2.7 becomes
  // -2.
  v = v < -2147483648.0 ? -2147483648.0 : v > 2147483647.0 ? 2147483647.0 : v;
  printNumber(w, (long long)std::trunc(v));
}
void raw(cgmWriter* w, const char* text) {
  print(w, " ");
  print(w, text);
}
// raw puts a space before each mark, so the integer point 3, 4 is written as ( 3 , 4 ).
void point(cgmWriter* w, double x, double y) {
  raw(w, "(");
  vdc(w, x);
  raw(w, ",");
  vdc(w, y);
  raw(w, ")");
}
void colour(cgmWriter* w, const double* c) {
  if (w->colour_mode == 1) return triple(w, c);
  // NaN becomes index 0, and the clamp below comes before the cast because converting a negative
  // or oversized double to an unsigned type is undefined.
  double v = c[0] == c[0] ? c[0] : 0.0;
  colourIndex(w, (unsigned long)(v < 0 ? 0 : v > 4294967295.0 ? 4294967295.0 : v));
}
int column(cgmWriter* w) { return w->column; }
// Adds nothing when the column has already reached n.
void pad(cgmWriter* w, int n) {
  while (w->column < n) print(w, " ");
}
// Columns count from 1. The newline is written directly, so it isn't counted as a character of the
// new line.
void lineBreak(cgmWriter* w) {
  std::fputc('\n', w->file);
  w->column = 1;
}
void end(cgmWriter* w) {
  print(w, ";");
  lineBreak(w);
}

}  // namespace

// Filled by position like the binary table, so the order must follow cgmWriterOps. The index slot
// reuses integer, since precision makes no difference in text.
const cgmWriterOps cgmClearTextOps = {begin,   colourIndex, component, triple, integer, enumeration,
                                      integer, unsignedInteger, real,  string, vdc,     point,
                                      colour,  raw,         column,    pad,    lineBreak, end};
