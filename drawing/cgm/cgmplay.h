// Interpreter internals: the play state shared by the command readers, the element handlers and
// the drawing operations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cgm.h"

// A colour as read: an index or an (r, g, b) triple, by the colour selection mode of its reading.
struct cgmColour {
  int direct;  // 0 index, 1 triple
  unsigned long c[3];
};

struct cgmPattern {
  long index, nx, ny;
  std::vector<cgmColour> cells;
};

struct cgmPoint {
  double x, y;
};

struct cgmPlayState {
  FILE* file;
  long long file_size;
  int encoding;
  int first_picture;
  int end_reason;
  // canvas rectangle and visible area, pixels
  int cxmin, cxmax, cymin, cymax;
  int vxmin_px, vxmax_px, vymin_px, vymax_px;
  // binary element
  std::vector<uint8_t> params;
  size_t length, pos;
  int bit;
  int nesting;  // inside a defaults replacement
  std::vector<cgmPoint> points;
  // precisions (bits; real forms 0 float32, 1 float64, 2 fixed32, 3 fixed64)
  int integer_bits, real_form, index_bits, colour_bits, colour_index_bits, vdc_integer_bits, vdc_real_form;
  // modes
  int vdc_type, scaling_mode;
  double factor;
  short client_scaled;
  int colour_mode;
  int line_width_mode, marker_size_mode, edge_width_mode;
  double extent[4];
  double wx1, wx2, wy1, wy2, sx, sy, ppmm_x, ppmm_y;
  double vxmin, vxmax, vymin, vymax;
  // colours
  unsigned long max_colour_index;
  unsigned long value_max[3];
  std::vector<cgmColour> table;  // direct triples, max_colour_index + 1 entries
  unsigned long background[3];
  int transparency;
  double clip[4];
  int clip_indicator;
  std::vector<std::string> fonts;
  std::vector<cgmPattern> patterns;
  // attributes
  long line_type;
  double line_width;
  cgmColour line_colour;
  long marker_type;
  double marker_size;
  cgmColour marker_colour;
  long font_index;
  int typeface, font_style;
  cgmColour text_colour;
  double char_height;
  int align_h, align_v;
  int interior;
  cgmColour fill_colour;
  long hatch_index, pattern_index;
  long edge_type;
  double edge_width;
  cgmColour edge_colour;
  int edge_visibility;
  // text of a TEXT ... NOT_FINAL waiting for its APPEND TEXT pieces
  bool text_pending;
  double text_x, text_y;
  std::string text;
  // clear text: the whole file and the read position
  std::string source;
  size_t at;
};

extern cgmPlayState* cgmState;

enum { CGM_END_METAFILE = 1, CGM_END_OF_FILE = 2, CGM_END_FRAMING = 3, CGM_END_CALLBACK = 4 };

// Reading and dispatching (cgmplay.cpp, cgmbinary.cpp).
int cgmReadBinaryCommand();
int cgmDispatchBinary(int cls, int id);
void cgmReportProgress();
void cgmResetPrecisions();

// What an element handler answers: its element was read and applied (the play goes on); it
// could not be read (the binary play passes over the rest of the element and goes on, the
// clear-text play ends there); or the play ends here (END METAFILE, or a callback said so).
enum cgmElementResult { CGM_ELEMENT_DONE = 0, CGM_ELEMENT_FAILED = 1, CGM_ELEMENT_END = -1 };

// Element effects shared by both encodings (cgmbinary.cpp); nonzero ends the play.
int cgmBeginMetafileEffect();
void cgmBeginPictureEffect();
int cgmBeginPictureName(const std::string& name);
int cgmBeginPictureBody();
void cgmSetMaximumColourIndex(unsigned long n);
int cgmScalingModeEffect(int mode, double factor);
int cgmVdcExtentEffect(double* corners);
void cgmFontIndexEffect();
void cgmStorePattern(cgmPattern&& pattern);
void cgmStoreColour(uint64_t index, const cgmColour& c);
int cgmReadTextCommand();
constexpr size_t kCgmMaxCells = size_t(1) << 22;

// Trace records (cgmtrace.cpp): GDP -4 and -5 with their text data record.
void cgmGdpRecord(long id, const std::vector<cgmPoint>& points, const std::string& text);
long cgmTraceSampleType();
long cgmTraceSampleCount();

// Drawing and attribute mapping (cgmdraw.cpp).
void cgmDrawDefaults();
bool cgmApplyVdcExtent(double x1, double y1, double x2, double y2);
void cgmComputeVisibleBounds();
int cgmToCanvasX(double x);
int cgmToCanvasY(double y);
int cgmLengthToPixels(double length);
unsigned long cgmTableEntry(unsigned long index, int component);
vekColor cgmMapColour(const cgmColour& c);
void cgmSelectFont();
void cgmSetTextAlignment(int horizontal, int vertical);
void cgmFlushText();
void cgmDrawPolyline(const cgmPoint* p, size_t n);
void cgmDrawDisjointPolyline(const cgmPoint* p, size_t n);
void cgmDrawPolymarker(const cgmPoint* p, size_t n);
void cgmDrawText(double x, double y, const std::string& text, bool final_piece);
void cgmAppendText(const std::string& text, bool final_piece);
void cgmDrawPolygon(const cgmPoint* p, size_t n);
void cgmDrawPolygonSet(const cgmPoint* p, const int* flags, size_t n);
void cgmDrawCellArray(const cgmPoint* pqr, long nx, long ny, const std::vector<cgmColour>& cells);
void cgmDrawRectangle(cgmPoint a, cgmPoint b);
void cgmDrawCircle(cgmPoint c, double r);
void cgmDrawArc3Point(const cgmPoint* p, int close);  // close -1 open, 0 pie, 1 chord
void cgmDrawArcCentre(cgmPoint c, double dx1, double dy1, double dx2, double dy2, double r, int close);
void cgmDrawEllipse(cgmPoint c, cgmPoint d1, cgmPoint d2, const double* vectors, int close);
void cgmApplyBackground();
void cgmApplyClipRectangle();
