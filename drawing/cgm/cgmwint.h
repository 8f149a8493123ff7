// Writer internals shared by the element functions and the two encoding back ends: the writer
// state and the eighteen operations of a back end.
#pragma once

#include <cstdio>

#include "cgm.h"

struct cgmWriterOps {
  void (*begin)(cgmWriter* w, int cls, int id, int length);
  void (*colour_index)(cgmWriter* w, unsigned long value);
  void (*component)(cgmWriter* w, double value);
  void (*triple)(cgmWriter* w, const double* rgb);
  void (*index)(cgmWriter* w, long value);
  void (*enumeration)(cgmWriter* w, int value, const char* const* names);
  void (*integer)(cgmWriter* w, long value);
  void (*unsigned_integer)(cgmWriter* w, unsigned long value);
  void (*real)(cgmWriter* w, double value);
  void (*string)(cgmWriter* w, const char* text);
  void (*vdc)(cgmWriter* w, double value);
  void (*point)(cgmWriter* w, double x, double y);
  void (*colour)(cgmWriter* w, const double* colour);
  void (*raw)(cgmWriter* w, const char* text);
  int (*column)(cgmWriter* w);
  void (*pad)(cgmWriter* w, int column);
  void (*line_break)(cgmWriter* w);
  void (*end)(cgmWriter* w);
};

enum { CGM_STACK_DEPTH = 5 };

struct cgmWriter {
  FILE* file;
  const cgmWriterOps* ops;
  int encoding;
  int vdc_type;
  int integer_code, real_code, index_code, colour_code, colour_index_code;
  unsigned long max_colour_index;
  int colour_mode;
  int line_width_mode, marker_size_mode, edge_width_mode;
  int vdc_integer_code, vdc_real_code;
  int vdc_size, integer_size, real_size, index_size, direct_colour_size, colour_index_size;
  int colour_size;
  int line_width_size, marker_size_size, edge_width_size;
  int level;
  long counter[CGM_STACK_DEPTH];
  long long length_position[CGM_STACK_DEPTH];
  int column;
  int local_bits; /* component bits of the colour list being written, 0 outside one */
};

extern const cgmWriterOps cgmBinaryOps;
extern const cgmWriterOps cgmClearTextOps;

// Real precision rows: binary form and widths, clear-text range and digits.
struct cgmRealRow {
  int form, exponent_bits, fraction_bits;
  double minimum, maximum;
  int digits;
};
extern const cgmRealRow cgmRealRows[4];
inline int cgmRealSize(int code) { return code == 1 || code == 3 ? 8 : 4; }

// The largest unsigned value of a number of bits (up to 32), and a component scaled to it.
inline unsigned long cgmMaxUnsigned(int bits) { return (unsigned long)((1ULL << bits) - 1); }
unsigned long cgmScaleComponent(double value, int bits);

// One zero byte counted by the open elements (binary rows of colour lists).
void cgmBinaryPadByte(cgmWriter* w);
