// The CGM writer: one function per element, writing its parameters through the back end of the
// metafile's encoding and keeping the precisions and modes that size later parameters.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cgmwint.h"

// Writes a metafile as a run of elements, each a begin with class, id and expected length, then
// typed parameters, then end, through the back end picked by cgmBeginMetafile. The writer keeps
// the current precisions and modes, and the byte sizes derived from them give the lengths of later
// elements. A function that changes a precision or mode therefore writes its element under the old
// state first and updates the state afterwards. cgmBeginMetafile allocates the writer and
// cgmEndMetafile closes the file and frees it, so the pointer must not be used after that.
const cgmRealRow cgmRealRows[4] = {
    {0, 9, 23, -3.402823466e38, 3.402823466e38, 6},
    {0, 12, 52, -1.7976931348623157e308, 1.7976931348623157e308, 15},
    {1, 16, 16, -32768.99998474121, 32767.99998474121, 5},
    {1, 32, 32, -2147483649.0, 2147483648.0, 9},
};

// Truncates rather than rounds: with 8 bits, 0.5 gives 127 and 1.0 gives 255. Values above 1 count
// as 1.
unsigned long cgmScaleComponent(double value, int bits) {
  if (!(value > 0.0)) return 0;  // also NaN
  if (value > 1.0) value = 1.0;
  return (unsigned long)(double(cgmMaxUnsigned(bits)) * value);
}

namespace {

// In these name tables the position of a name is the enumeration value it stands for, so the order
// must not change. A null pointer ends each table.
const char* const kVdcTypes[] = {"integer", "real", nullptr};
const char* const kScaling[] = {"abstract", "metric", nullptr};
const char* const kColourModes[] = {"indexed", "direct", nullptr};
const char* const kWidthModes[] = {"abstract", "scaled", nullptr};
const char* const kOnOff[] = {"OFF", "ON", nullptr};
const char* const kFinal[] = {"NOT_FINAL", "   FINAL", nullptr};
const char* const kClose[] = {"pie", "chord", nullptr};
const char* const kPrecisions[] = {"STRING", "CHAR", "STROKE", nullptr};
const char* const kPaths[] = {"RIGHT", "LEFT", "UP", "DOWN", nullptr};
const char* const kHorizontal[] = {"NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ", nullptr};
const char* const kVertical[] = {"NORMVERT", "TOP", "CAP", "HALF", "BASE", "BOTTOM", "CONTVERT", nullptr};
const char* const kInterior[] = {"HOLLOW", "SOLID", "PAT", "HATCH", "EMPTY", nullptr};
const char* const kAsfValues[] = {"INDIV", "BUNDLED", nullptr};
const char* const kAsfTypes[] = {"LINE_TYPE", "LINE_WIDTH", "LINE_COLR", "MARKER_TYPE", "MARKER_SIZE",
                                 "MARKER_COLR", "TEXT_FONT_INDEX", "TEXT_PREC", "CHAR_EXP",
                                 "CHAR_SPACE", "TEXT_COLR", "INT_STYLE", "FILL_COLR", "HATCH_INDEX",
                                 "PAT_INDEX", "EDGE_TYPE", "EDGE_WIDTH", "EDGE_COLR", "ALL",
                                 "ALL_LINE", "ALL_MARKER", "ALL_TEXT", "ALL_FILL", "ALL_EDGE", nullptr};
const char* const kActions[] = {"NOACTION", "ACTION", nullptr};

// Codes 0 to 3 stand for 8, 16, 24 and 32 bits, and the code plus 1 is the size in bytes. Other
// bit counts are treated as 16.
int bitsCode(int bits) { return bits == 8 ? 0 : bits == 24 ? 2 : bits == 32 ? 3 : 1; }
// The cap keeps the length within an int, with room for the few bytes that callers add.
int len(const char* s) {
  size_t n = std::strlen(s);
  return n > 100000 ? 100000 : int(n);
}
// "Column n": a line break and blanks up to column n (nothing in binary).
void columnAt(cgmWriter* w, int n) {
  w->ops->line_break(w);
  w->ops->pad(w, n);
}
void simple(cgmWriter* w, int cls, int id) {
  w->ops->begin(w, cls, id, 0);
  w->ops->end(w);
}
// An enumeration takes two bytes in the binary encoding, which gives the fixed length.
void enumElement(cgmWriter* w, int cls, int id, int v, const char* const* names) {
  w->ops->begin(w, cls, id, 2);
  w->ops->enumeration(w, v, names);
  w->ops->end(w);
}
// The extra byte is the count that precedes the characters of a short binary string.
void stringElement(cgmWriter* w, int cls, int id, const char* text) {
  w->ops->begin(w, cls, id, len(text) + 1);
  w->ops->string(w, text);
  w->ops->end(w);
}
// The class is fixed at 5, the attribute elements, so callers pass only the id.
void indexElement(cgmWriter* w, int id, int v) {
  w->ops->begin(w, 5, id, w->index_size);
  w->ops->index(w, v);
  w->ops->end(w);
}
// The colour selection mode decides what c points to: three components in direct mode, a single
// index otherwise. colour_size follows the same mode.
void colourElement(cgmWriter* w, int cls, int id, const double* c) {
  w->ops->begin(w, cls, id, w->colour_size);
  w->ops->colour(w, c);
  w->ops->end(w);
}
// A negative n gives an element without points. With 2-byte coordinates, three points make a
// length of 12.
void pointsElement(cgmWriter* w, int id, int n, const double* p) {
  if (n < 0) n = 0;
  // Computed in long long because a large n would overflow an int; the cap then makes it fit
  // begin. The length passed for a long list is thus not its exact size.
  long long bytes = (long long)n * 2 * w->vdc_size;
  w->ops->begin(w, 4, id, bytes > 100000 ? 100000 : int(bytes));
  for (int i = 0; i < n; i++) {
    columnAt(w, 8);
    w->ops->point(w, p[2 * i], p[2 * i + 1]);
  }
  w->ops->end(w);
}
void fourVdc(cgmWriter* w, int cls, int id, double a, double b, double c, double d) {
  w->ops->begin(w, cls, id, 4 * w->vdc_size);
  w->ops->vdc(w, a), w->ops->vdc(w, b), w->ops->vdc(w, c), w->ops->vdc(w, d);
  w->ops->end(w);
}
// Integer precision elements: binary the bits, clear text the range of that many bits.
void precisionElement(cgmWriter* w, int cls, int id, int bits) {
  w->ops->begin(w, cls, id, w->integer_size);
  if (w->encoding == CGM_BINARY) {
    w->ops->integer(w, bits);
  } else {
    // The 64-bit shift keeps the 32-bit case, 2147483647, in range.
    long long hi = (1LL << (bits - 1)) - 1;
    w->ops->integer(w, long(-hi - 1));
    w->ops->raw(w, ",");
    w->ops->integer(w, long(hi));
  }
  w->ops->end(w);
}
// code is a row of cgmRealRows, not a number of bits; the mask keeps it inside the table.
void realPrecisionElement(cgmWriter* w, int cls, int id, int code) {
  const cgmRealRow& row = cgmRealRows[code & 3];
  // The binary form is one 2-byte enumeration and two integers.
  w->ops->begin(w, cls, id, 2 * w->integer_size + 2);
  if (w->encoding == CGM_BINARY) {
    w->ops->enumeration(w, row.form, nullptr);
    w->ops->integer(w, row.exponent_bits);
    w->ops->integer(w, row.fraction_bits);
  } else {
    w->ops->real(w, row.minimum);
    w->ops->raw(w, ",");
    w->ops->real(w, row.maximum);
    w->ops->raw(w, ",");
    w->ops->integer(w, row.digits);
  }
  w->ops->end(w);
}
// For 8 bits the binary encoding gets 8 and clear text gets the largest value, 255.
void unsignedPrecision(cgmWriter* w, int id, int bits) {
  w->ops->begin(w, 1, id, w->integer_size);
  if (w->encoding == CGM_BINARY)
    w->ops->integer(w, bits);
  else
    w->ops->unsigned_integer(w, cgmMaxUnsigned(bits));
  w->ops->end(w);
}
// Scaled widths are real factors and abstract ones are VDC lengths. This has to run after a change
// of a width mode, of real_size or of vdc_size, or later width elements announce a wrong length.
void updateWidthSizes(cgmWriter* w) {
  w->line_width_size = w->line_width_mode ? w->real_size : w->vdc_size;
  w->marker_size_size = w->marker_size_mode ? w->real_size : w->vdc_size;
  w->edge_width_size = w->edge_width_mode ? w->real_size : w->vdc_size;
}
// A class-5 element of one real (mode 1) or one VDC (mode 0).
void widthElement(cgmWriter* w, int id, int mode, int size, double v) {
  w->ops->begin(w, 5, id, size);
  if (mode)
    w->ops->real(w, v);
  else
    w->ops->vdc(w, v);
  w->ops->end(w);
}
// Zero asks for the metafile's own colour precision and is written as 0 in both encodings.
// Otherwise clear text gets the largest component value, such as 255 for 8 bits.
void localPrecision(cgmWriter* w, int bits) {
  if (w->encoding == CGM_BINARY || bits == 0)
    w->ops->integer(w, bits);
  else
    w->ops->unsigned_integer(w, cgmMaxUnsigned(bits));
}
// Writes nx by ny cells row by row. A cell takes three doubles from colours in direct mode and one
// in indexed mode.
void colourList(cgmWriter* w, int nx, int ny, int bits, const double* colours) {
  bool direct = w->colour_mode == 1;
  int per_line = direct ? 5 : 12;
  // local_bits tells the back end the component size inside the list. Bit counts it cannot use
  // fall back to 0, the metafile's own precision, and cell_bytes follows the same choice.
  w->local_bits = direct ? (bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits : 0) : 0;
  int cell_bytes = direct ? (w->local_bits ? 3 * w->local_bits / 8 : w->direct_colour_size)
                          : w->colour_index_size;
  w->ops->line_break(w);
  w->ops->raw(w, "(");
  for (int i = 0; i < ny; i++) {
    if (i > 0) columnAt(w, 3);
    for (int j = 0; j < nx; j++) {
      if (j > 0 && j % per_line == 0) columnAt(w, 3);
      // The size_t product keeps the offset from overflowing an int in large images.
      const double* c = colours + (size_t(i) * nx + j) * (direct ? 3 : 1);
      w->ops->colour(w, c);
      if (i != ny - 1 || j != nx - 1) w->ops->raw(w, ",");
    }
    // A binary row starts on an even byte. Three direct cells of 8 bits take 9 bytes, so one zero
    // byte follows them. The last row has no row after it to align.
    if (w->encoding == CGM_BINARY && i != ny - 1 && ((long long)nx * cell_bytes) % 2)
      cgmBinaryPadByte(w);
  }
  w->ops->raw(w, ")");
  // Back to 0 so that colours outside the list use the metafile's precision again.
  w->local_bits = 0;
}

}  // namespace

// Returns null when the name is missing or empty, memory runs out or the file cannot be opened. An
// encoding other than clear text is taken as binary.
cgmWriter* cgmBeginMetafile(const char* file_name, int encoding, const char* description) {
  if (!file_name || !*file_name) return nullptr;
  // The zeroed memory also supplies starting values: indexed colours, integer VDC and 8-bit colour
  // codes.
  auto* w = static_cast<cgmWriter*>(std::calloc(1, sizeof(cgmWriter)));
  if (!w) return nullptr;
  w->encoding = encoding == CGM_CLEAR_TEXT ? CGM_CLEAR_TEXT : CGM_BINARY;
  // The binary file is opened for update and without newline translation, so byte counts and file
  // positions agree.
  w->file = std::fopen(file_name, w->encoding == CGM_CLEAR_TEXT ? "w" : "w+b");
  if (!w->file) {
    std::free(w);
    return nullptr;
  }
  w->ops = w->encoding == CGM_CLEAR_TEXT ? &cgmClearTextOps : &cgmBinaryOps;
  // Starting precisions of a CGM before any element changes them. Each size below must match its
  // code: integer code 1 is 16 bits, hence a size of 2.
  w->integer_code = 1, w->real_code = 2, w->index_code = 1;
  w->max_colour_index = 63;
  w->line_width_mode = w->marker_size_mode = w->edge_width_mode = 1;
  w->vdc_integer_code = 1, w->vdc_real_code = 2;
  w->vdc_size = 2, w->integer_size = 2, w->real_size = 4, w->index_size = 2;
  w->direct_colour_size = 3, w->colour_index_size = 1, w->colour_size = 1;
  w->line_width_size = w->marker_size_size = w->edge_width_size = 4;
  // Level -1 means that no element is open.
  w->level = -1;
  w->column = 1;
  // Comes last because writing an element already uses the back end, the sizes and the level set
  // above.
  stringElement(w, 0, 1, description ? description : "");
  return w;
}

// Closes elements that are still open, such as a binary defaults element, so that END METAFILE is
// not nested inside one. A null writer is accepted.
void cgmEndMetafile(cgmWriter* w) {
  if (!w) return;
  while (w->level >= 0) w->ops->end(w);
  simple(w, 0, 2);
  std::fclose(w->file);
  std::free(w);
}

long long cgmTell(cgmWriter* w) { return ftello(w->file); }
// Moves only the file position. The writer's column and level stay as they were, so a caller that
// overwrites earlier output must restore both the position and the column.
void cgmSeek(cgmWriter* w, long long position) { fseeko(w->file, position, SEEK_SET); }
void cgmFlush(cgmWriter* w) { std::fflush(w->file); }
int cgmEncoding(const cgmWriter* w) { return w->encoding; }

void cgmBeginPicture(cgmWriter* w, const char* name) { stringElement(w, 0, 3, name); }
void cgmBeginPictureBody(cgmWriter* w) { simple(w, 0, 4); }
void cgmEndPicture(cgmWriter* w) { simple(w, 0, 5); }

void cgmMetafileVersion(cgmWriter* w, int n) {
  w->ops->begin(w, 1, 1, w->integer_size);
  w->ops->integer(w, n);
  w->ops->end(w);
}
void cgmMetafileDescription(cgmWriter* w, const char* text) { stringElement(w, 1, 2, text); }
// Only type 1 is real. Both VDC precisions are remembered, so a change of type picks up the one
// set earlier for it.
void cgmVdcType(cgmWriter* w, int type) {
  enumElement(w, 1, 3, type, kVdcTypes);
  w->vdc_type = type == 1;
  w->vdc_size = w->vdc_type ? cgmRealSize(w->vdc_real_code) : w->vdc_integer_code + 1;
  updateWidthSizes(w);
}
void cgmIntegerPrecision(cgmWriter* w, int bits) {
  // Written before the new size is stored, because the element's own parameter still has the old
  // precision.
  precisionElement(w, 1, 4, bits);
  w->integer_code = bitsCode(bits);
  w->integer_size = w->integer_code + 1;
}
// code selects a row of cgmRealRows. Codes 1 and 3 take 8 bytes and the others 4, and scaled
// widths change size with it.
void cgmRealPrecision(cgmWriter* w, int code) {
  realPrecisionElement(w, 1, 5, code);
  w->real_code = code & 3;
  w->real_size = cgmRealSize(w->real_code);
  updateWidthSizes(w);
}
void cgmIndexPrecision(cgmWriter* w, int bits) {
  precisionElement(w, 1, 6, bits);
  w->index_code = bitsCode(bits);
  w->index_size = w->index_code + 1;
}
// A direct colour has three components, so 16 bits give 6 bytes. colour_size changes only while
// direct colours are selected; otherwise the new size waits for cgmColourSelectionMode.
void cgmColourPrecision(cgmWriter* w, int bits) {
  unsignedPrecision(w, 7, bits);
  w->colour_code = bitsCode(bits);
  w->direct_colour_size = 3 * (w->colour_code + 1);
  if (w->colour_mode == 1) w->colour_size = w->direct_colour_size;
}
// The counterpart for indexed colours: colour_size follows only while indices are selected.
void cgmColourIndexPrecision(cgmWriter* w, int bits) {
  unsignedPrecision(w, 8, bits);
  w->colour_index_code = bitsCode(bits);
  w->colour_index_size = w->colour_index_code + 1;
  if (w->colour_mode == 0) w->colour_size = w->colour_index_size;
}
// n is written in the colour index precision, so that precision has to be set first.
void cgmMaximumColourIndex(cgmWriter* w, unsigned long n) {
  w->ops->begin(w, 1, 9, w->colour_index_size);
  w->ops->colour_index(w, n);
  w->ops->end(w);
  w->max_colour_index = n;
}
void cgmColourValueExtent(cgmWriter* w, const double* minimum, const double* maximum) {
  w->ops->begin(w, 1, 10, 2 * w->direct_colour_size);
  w->ops->triple(w, minimum);
  columnAt(w, 15);
  w->ops->triple(w, maximum);
  w->ops->end(w);
}
// Binary writes the count and then class and id pairs. Clear text joins the entries in one string,
// where class -1 with id 0 or 1 gives a set name and a pair such as 4 and 1 gives "4,1".
void cgmMetafileElementList(cgmWriter* w, int n, const int* classes, const int* ids) {
  w->ops->begin(w, 1, 11, 31);
  if (w->encoding == CGM_BINARY) {
    w->ops->integer(w, n);
    for (int i = 0; i < n; i++) w->ops->index(w, classes[i]), w->ops->index(w, ids[i]);
  } else {
    static const char* const special[] = {"drawing_set", "drawing_plus"};
    std::string names;
    for (int i = 0; i < n; i++) {
      if (classes[i] == -1 && (ids[i] == 0 || ids[i] == 1)) names += special[ids[i]];
      else names += std::to_string(classes[i]) + "," + std::to_string(ids[i]);
      names += ' ';
    }
    w->ops->string(w, names.c_str());
  }
  w->ops->end(w);
}
// In binary the defaults are one element that contains others, so it stays open until
// cgmEndMetafileDefaults. In clear text the start and the end are separate elements. The two calls
// must be paired.
void cgmBeginMetafileDefaults(cgmWriter* w) {
  w->ops->begin(w, 1, 12, 31);
  if (w->encoding != CGM_BINARY) w->ops->end(w);
}
void cgmEndMetafileDefaults(cgmWriter* w) {
  if (w->encoding == CGM_BINARY) return w->ops->end(w);
  simple(w, 1, 0);
}
// names ends with a null pointer; a null list writes an element without fonts.
void cgmFontList(cgmWriter* w, const char* const* names) {
  w->ops->begin(w, 1, 13, 31);
  for (; names && *names; names++) {
    columnAt(w, 10);
    w->ops->string(w, *names);
  }
  w->ops->end(w);
}

void cgmScalingMode(cgmWriter* w, int mode, float factor) {
  // Two bytes for the mode and four for the factor, whatever the real precision is.
  w->ops->begin(w, 2, 1, 6);
  w->ops->enumeration(w, mode, kScaling);
  if (w->encoding == CGM_BINARY) {
    // The back end takes the real format from real_code, so it is switched for this one value.
    // Without the restore, later reals would be written in the wrong format.
    int saved = w->real_code;
    w->real_code = 0;  // always a 32-bit IEEE float
    w->ops->real(w, factor);
    w->real_code = saved;
  } else {
    w->ops->real(w, factor);
  }
  w->ops->end(w);
}
// After this call the colour arguments of the attribute functions change shape: three components
// for mode 1, one index otherwise.
void cgmColourSelectionMode(cgmWriter* w, int mode) {
  enumElement(w, 2, 2, mode, kColourModes);
  w->colour_mode = mode == 1;
  w->colour_size = w->colour_mode ? w->direct_colour_size : w->colour_index_size;
}
// Mode 1 makes later widths real factors; otherwise they are VDC lengths.
void cgmLineWidthSpecificationMode(cgmWriter* w, int mode) {
  enumElement(w, 2, 3, mode, kWidthModes);
  w->line_width_mode = mode == 1;
  updateWidthSizes(w);
}
void cgmMarkerSizeSpecificationMode(cgmWriter* w, int mode) {
  enumElement(w, 2, 4, mode, kWidthModes);
  w->marker_size_mode = mode == 1;
  updateWidthSizes(w);
}
void cgmEdgeWidthSpecificationMode(cgmWriter* w, int mode) {
  enumElement(w, 2, 5, mode, kWidthModes);
  w->edge_width_mode = mode == 1;
  updateWidthSizes(w);
}
void cgmVdcExtent(cgmWriter* w, double x1, double y1, double x2, double y2) { fourVdc(w, 2, 6, x1, y1, x2, y2); }
// Written as three components whatever the colour selection mode is, unlike the other colour
// attributes.
void cgmBackgroundColour(cgmWriter* w, const double* rgb) {
  w->ops->begin(w, 2, 7, w->direct_colour_size);
  w->ops->triple(w, rgb);
  w->ops->end(w);
}

// The size in use changes only while VDC are integers. Under real VDC the code is just remembered
// for a later cgmVdcType.
void cgmVdcIntegerPrecision(cgmWriter* w, int bits) {
  precisionElement(w, 3, 1, bits);
  w->vdc_integer_code = bitsCode(bits);
  if (w->vdc_type == 0) w->vdc_size = w->vdc_integer_code + 1, updateWidthSizes(w);
}
// The mirror case: the size changes only while VDC are real.
void cgmVdcRealPrecision(cgmWriter* w, int code) {
  realPrecisionElement(w, 3, 2, code);
  w->vdc_real_code = code & 3;
  if (w->vdc_type == 1) w->vdc_size = cgmRealSize(w->vdc_real_code), updateWidthSizes(w);
}
void cgmAuxiliaryColour(cgmWriter* w, const double* colour) { colourElement(w, 3, 3, colour); }
void cgmTransparency(cgmWriter* w, int on) { enumElement(w, 3, 4, on, kOnOff); }
void cgmClipRectangle(cgmWriter* w, double x1, double y1, double x2, double y2) { fourVdc(w, 3, 5, x1, y1, x2, y2); }
void cgmClipIndicator(cgmWriter* w, int on) { enumElement(w, 3, 6, on, kOnOff); }

void cgmPolyline(cgmWriter* w, int n, const double* points) { pointsElement(w, 1, n, points); }
void cgmPolymarker(cgmWriter* w, int n, const double* points) { pointsElement(w, 3, n, points); }
void cgmPolygon(cgmWriter* w, int n, const double* points) { pointsElement(w, 7, n, points); }

// Binary writes the string whole. In clear text, 120 characters become a TEXT of 50, an APPEND
// TEXT of 50 and a last one of 20.
void cgmText(cgmWriter* w, int final_flag, double x, double y, const char* text) {
  size_t n = std::strlen(text);
  bool split = w->encoding == CGM_CLEAR_TEXT && n > 50;
  // Two coordinates, a 2-byte flag and the count byte of the string.
  w->ops->begin(w, 4, 4, len(text) + 2 * w->vdc_size + 3);
  w->ops->point(w, x, y);
  columnAt(w, 10);
  if (!split) {
    w->ops->enumeration(w, final_flag, kFinal);
    w->ops->string(w, text);
    return w->ops->end(w);
  }
  // Clear text: pieces of 50 characters, the rest in APPEND TEXT elements.
  std::string piece;
  for (;;) {
    bool last = n <= 50;
    piece.assign(text, last ? n : 50);
    // Only the last piece carries the caller's flag; the earlier ones say that more text follows.
    w->ops->enumeration(w, last ? final_flag : 0, kFinal);
    w->ops->string(w, piece.c_str());
    w->ops->end(w);
    if (last) return;
    text += 50, n -= 50;
    w->ops->begin(w, 4, 6, 0);
  }
}

// p and q are opposite corners and r is the corner that ends the first row, so the three points
// also fix the direction of the cells.
void cgmCellArray(cgmWriter* w, const double* p, const double* q, const double* r, int nx, int ny,
                  int bits, const double* colours) {
  w->ops->begin(w, 4, 9, 31);
  w->ops->point(w, p[0], p[1]);
  w->ops->point(w, q[0], q[1]);
  w->ops->point(w, r[0], r[1]);
  w->ops->line_break(w);
  w->ops->integer(w, nx);
  w->ops->integer(w, ny);
  localPrecision(w, bits);
  // Representation mode 1 means that the cells are listed one by one instead of as runs. Only the
  // binary encoding has this parameter.
  if (w->encoding == CGM_BINARY) w->ops->enumeration(w, 1, nullptr);
  colourList(w, nx, ny, bits, colours);
  w->ops->end(w);
}
// Two opposite corners are written as a list of two points.
void cgmRectangle(cgmWriter* w, const double* points) { pointsElement(w, 11, 2, points); }

// The first three pairs are points, the centre and an end of each conjugate diameter. The last
// four values are the start and end directions seen from the centre. Together they are the ten VDC
// counted by both callers.
static void arcParameters(cgmWriter* w, const double* c, const double* a, const double* b, double dx1,
                          double dy1, double dx2, double dy2) {
  w->ops->point(w, c[0], c[1]);
  w->ops->point(w, a[0], a[1]);
  w->ops->point(w, b[0], b[1]);
  w->ops->vdc(w, dx1), w->ops->vdc(w, dy1), w->ops->vdc(w, dx2), w->ops->vdc(w, dy2);
}
void cgmEllipticalArc(cgmWriter* w, const double* centre, const double* cd1, const double* cd2,
                      double dx1, double dy1, double dx2, double dy2) {
  w->ops->begin(w, 4, 18, 10 * w->vdc_size);
  arcParameters(w, centre, cd1, cd2, dx1, dy1, dx2, dy2);
  w->ops->end(w);
}
// The close type adds one 2-byte enumeration to the arc's parameters.
void cgmEllipticalArcClose(cgmWriter* w, const double* centre, const double* cd1, const double* cd2,
                           double dx1, double dy1, double dx2, double dy2, int close_type) {
  w->ops->begin(w, 4, 19, 10 * w->vdc_size + 2);
  arcParameters(w, centre, cd1, cd2, dx1, dy1, dx2, dy2);
  w->ops->enumeration(w, close_type, kClose);
  w->ops->end(w);
}

void cgmLineBundleIndex(cgmWriter* w, int index) { indexElement(w, 1, index); }
void cgmLineType(cgmWriter* w, int index) { indexElement(w, 2, index); }
void cgmMarkerBundleIndex(cgmWriter* w, int index) { indexElement(w, 5, index); }
void cgmMarkerType(cgmWriter* w, int index) { indexElement(w, 6, index); }
void cgmTextBundleIndex(cgmWriter* w, int index) { indexElement(w, 9, index); }
void cgmTextFontIndex(cgmWriter* w, int index) { indexElement(w, 10, index); }
void cgmFillBundleIndex(cgmWriter* w, int index) { indexElement(w, 21, index); }
void cgmHatchIndex(cgmWriter* w, int index) { indexElement(w, 24, index); }
void cgmPatternIndex(cgmWriter* w, int index) { indexElement(w, 25, index); }
// Mode and size are read at the time of the call, so a width must suit the specification mode in
// force.
void cgmLineWidth(cgmWriter* w, double width) { widthElement(w, 3, w->line_width_mode, w->line_width_size, width); }
void cgmMarkerSize(cgmWriter* w, double size) { widthElement(w, 7, w->marker_size_mode, w->marker_size_size, size); }
void cgmEdgeWidth(cgmWriter* w, double width) { widthElement(w, 28, w->edge_width_mode, w->edge_width_size, width); }
void cgmLineColour(cgmWriter* w, const double* colour) { colourElement(w, 5, 4, colour); }
void cgmMarkerColour(cgmWriter* w, const double* colour) { colourElement(w, 5, 8, colour); }
void cgmTextColour(cgmWriter* w, const double* colour) { colourElement(w, 5, 14, colour); }
void cgmFillColour(cgmWriter* w, const double* colour) { colourElement(w, 5, 23, colour); }
void cgmEdgeColour(cgmWriter* w, const double* colour) { colourElement(w, 5, 29, colour); }
void cgmTextPrecision(cgmWriter* w, int precision) { enumElement(w, 5, 11, precision, kPrecisions); }
// Expansion and spacing are real numbers in any width mode, hence the fixed mode 1.
void cgmCharacterExpansionFactor(cgmWriter* w, double value) { widthElement(w, 12, 1, w->real_size, value); }
void cgmCharacterSpacing(cgmWriter* w, double value) { widthElement(w, 13, 1, w->real_size, value); }
// A height is a VDC length, hence the fixed mode 0.
void cgmCharacterHeight(cgmWriter* w, double height) { widthElement(w, 15, 0, w->vdc_size, height); }
// Two vectors, each commented in clear text.
static void twoVectors(cgmWriter* w, int id, const char* c1, const char* c2, double a, double b, double c,
                       double d) {
  w->ops->begin(w, 5, id, 4 * w->vdc_size);
  w->ops->raw(w, c1);
  w->ops->vdc(w, a);
  w->ops->raw(w, ",");
  w->ops->vdc(w, b);
  columnAt(w, 8);
  w->ops->raw(w, c2);
  w->ops->vdc(w, c);
  w->ops->raw(w, ",");
  w->ops->vdc(w, d);
  w->ops->end(w);
}
void cgmCharacterOrientation(cgmWriter* w, double upx, double upy, double basex, double basey) {
  twoVectors(w, 16, "% char up   %", "% char base %", upx, upy, basex, basey);
}
void cgmTextPath(cgmWriter* w, int path) { enumElement(w, 5, 17, path, kPaths); }
// cont_h and cont_v are written even when neither alignment is a continuous one, so the length
// stays fixed: two enumerations and two reals.
void cgmTextAlignment(cgmWriter* w, int horizontal, int vertical, double cont_h, double cont_v) {
  w->ops->begin(w, 5, 18, 2 * w->real_size + 4);
  w->ops->enumeration(w, horizontal, kHorizontal);
  w->ops->enumeration(w, vertical, kVertical);
  w->ops->real(w, cont_h);
  w->ops->real(w, cont_v);
  w->ops->end(w);
}
void cgmInteriorStyle(cgmWriter* w, int style) { enumElement(w, 5, 22, style, kInterior); }
void cgmEdgeVisibility(cgmWriter* w, int on) { enumElement(w, 5, 30, on, kOnOff); }
void cgmFillReferencePoint(cgmWriter* w, double x, double y) {
  w->ops->begin(w, 5, 31, 2 * w->vdc_size);
  w->ops->point(w, x, y);
  w->ops->end(w);
}
// The colours have the same layout and local precision rules as in cgmCellArray.
void cgmPatternTable(cgmWriter* w, int index, int nx, int ny, int bits, const double* colours) {
  w->ops->begin(w, 5, 32, 31);
  w->ops->index(w, index);
  w->ops->integer(w, nx);
  w->ops->integer(w, ny);
  localPrecision(w, bits);
  colourList(w, nx, ny, bits, colours);
  w->ops->end(w);
}
void cgmPatternSize(cgmWriter* w, double hx, double hy, double wx, double wy) {
  twoVectors(w, 33, "% height %", "% width  %", hx, hy, wx, wy);
}
// Sets n entries from first on, a negative first counting as 0. The components are read in threes
// whatever the selection mode is. Two entries of 3 bytes after a 1-byte index give a length of 7.
void cgmColourTable(cgmWriter* w, int first, int n, const double* components) {
  if (n < 0) n = 0;
  long long bytes = (long long)n * w->direct_colour_size + w->colour_index_size;
  w->ops->begin(w, 5, 34, bytes > 100000 ? 100000 : int(bytes));
  w->ops->colour_index(w, (unsigned long)(first < 0 ? 0 : first));
  for (int k = 0; k < n; k++) {
    if (k > 0) columnAt(w, 18);
    w->ops->triple(w, components + 3 * k);
  }
  w->ops->end(w);
}
// types and values run in parallel, and each pair is two 2-byte enumerations.
void cgmAspectSourceFlags(cgmWriter* w, int n, const int* types, const int* values) {
  if (n < 0) n = 0;
  w->ops->begin(w, 5, 35, 4 * n > 100000 ? 100000 : 4 * n);
  for (int i = 0; i < n; i++) {
    columnAt(w, 4);
    w->ops->enumeration(w, types[i], kAsfTypes);
    w->ops->enumeration(w, values[i], kAsfValues);
  }
  w->ops->end(w);
}
// Two bytes for the action and one for the string's count come on top of the text.
void cgmMessage(cgmWriter* w, int action, const char* text) {
  w->ops->begin(w, 7, 1, len(text) + 3);
  w->ops->enumeration(w, action, kActions);
  w->ops->string(w, text);
  w->ops->end(w);
}
