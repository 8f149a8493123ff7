// Binary encoding of CGM elements: headers, partitions of long elements, pad bytes, big-endian
// integers, fixed and IEEE reals, strings.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cgmwint.h"

namespace {

// Writes elements as big-endian bytes, with begin and end bracketing each one and the value
// writers in between. Data bytes pass through putByte, which counts them for each open element on
// the level stack and starts a new partition when one fills up. Lengths not known in advance are
// written as zero and patched later, so the output file must be seekable. The words written here
// bypass that counting, and callers account for them where an outer element needs it. Callers
// reach the encoder through the cgmBinaryOps table.
void rawWord(cgmWriter* w, unsigned v) {
  std::fputc((v >> 8) & 0xFF, w->file);
  std::fputc(v & 0xFF, w->file);
}

// Returns to the saved position afterwards, so writing carries on at the end of the data.
void rewriteWord(cgmWriter* w, long long position, unsigned v) {
  long long here = ftello(w->file);
  fseeko(w->file, position, SEEK_SET);
  rawWord(w, v);
  fseeko(w->file, here, SEEK_SET);
}

// Counts a byte for the open elements from level 0 up to (not including) `below`.
void countOuter(cgmWriter* w, int below) {
  for (int l = 0; l < below; l++) w->counter[l]++;
}

void putByte(cgmWriter* w, unsigned b) {
  // Runs from the innermost element outwards, so an outer element's check already includes the
  // length word just added inside it. A length position of 0 marks a short header, which has no
  // partitions.
  for (int l = w->level; l >= 0; l--) {
    if (w->length_position[l] == 0 || w->counter[l] < 32766 - 2 * l) continue;
    // Closes the full partition with the continuation flag: at level 0, 32766 bytes are stored as
    // 0xFFFE.
    rewriteWord(w, w->length_position[l], unsigned(w->counter[l]) | 0x8000u);
    w->length_position[l] = ftello(w->file);
    rawWord(w, 0);
    // The two bytes of the new length word count as data for the enclosing elements, but not for
    // the element being split.
    countOuter(w, l), countOuter(w, l);
    w->counter[l] = 0;
  }
  countOuter(w, w->level + 1);
  std::fputc(b & 0xFF, w->file);
}

void putInt(cgmWriter* w, long long v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) putByte(w, unsigned((uint64_t(v) >> (8 * i)) & 0xFF));
}

// NaN gives 0 and fractions are cut towards zero, so -2.7 becomes -2. The limits keep the
// conversion to an integer defined.
long long clampToInt(double v, double lo, double hi) {
  if (!(v == v)) return 0;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return (long long)std::trunc(v);
}

void begin(cgmWriter* w, int cls, int id, int length) {
  // Class in the top four bits, id in the next seven, length in the low five: class 4, id 1 and
  // length 8 make 0x4028. A length field of 31 announces a separate length word, so a length up to
  // 30 must be exact, as it isn't patched later.
  unsigned head = unsigned(cls) * 4096u + unsigned(id) * 32u;
  long long position = 0;
  if (length <= 30) {
    putInt(w, head + unsigned(length), 2);
  } else {
    putInt(w, head + 31, 2);
    position = ftello(w->file);
    putInt(w, 0, 2);
  }
  // The level rises after the header is written, so header bytes count for the enclosing elements
  // and not for this one.
  if (w->level + 1 >= CGM_STACK_DEPTH) return;  // beyond the stack: written flat
  w->level++;
  w->counter[w->level] = 0;
  w->length_position[w->level] = position;
}

void end(cgmWriter* w) {
  if (w->level < 0) return;
  int l = w->level;
  // Elements occupy an even number of bytes. The pad byte counts for the outer elements only, so
  // seven data bytes are recorded as 7 though eight are written.
  if (w->counter[l] & 1) {
    countOuter(w, l);
    std::fputc(0, w->file);
  }
  if (w->length_position[l]) rewriteWord(w, w->length_position[l], unsigned(w->counter[l]));
  w->level--;
}

void colourIndex(cgmWriter* w, unsigned long v) { putInt(w, (long long)v, w->colour_index_code + 1); }
// local_bits, when set, overrides the file's colour precision; otherwise the code gives the size,
// with 0 meaning one byte.
void component(cgmWriter* w, double v) {
  int bits = w->local_bits ? w->local_bits : 8 * (w->colour_code + 1);
  putInt(w, (long long)cgmScaleComponent(v, bits), bits / 8);
}
void triple(cgmWriter* w, const double* c) {
  for (int i = 0; i < 3; i++) component(w, c[i]);
}
void index(cgmWriter* w, long v) { putInt(w, v, w->index_code + 1); }
void enumeration(cgmWriter* w, int v, const char* const*) { putInt(w, v, 2); }
void integer(cgmWriter* w, long v) { putInt(w, v, w->integer_code + 1); }
void unsignedInteger(cgmWriter* w, unsigned long v) { putInt(w, (long long)v, w->integer_code + 1); }

// Fixed point: the whole part and the fraction, each in `bytes` bytes.
void putFixed(cgmWriter* w, double x, int bytes) {
  double limit = double(1LL << (8 * bytes - 1));
  bool inside = std::isfinite(x) && x >= -limit && x < limit;
  // floor keeps the fraction non-negative: -1.25 in two bytes is whole part -2 and fraction 0.75,
  // stored as 49152. Values out of range take the nearest limit with a zero fraction.
  long long whole = clampToInt(std::floor(x), -limit, limit - 1);
  double frac = inside ? x - std::floor(x) : 0.0;
  putInt(w, whole, bytes);
  putInt(w, (long long)(frac * limit * 2.0), bytes);
}

void realBy(cgmWriter* w, double x, int code) {
  switch (code) {
    case 0: {
      float f = float(x);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      putInt(w, bits, 4);
      break;
    }
    case 1: {
      uint64_t bits;
      std::memcpy(&bits, &x, 8);
      putInt(w, (long long)bits, 8);
      break;
    }
    case 2: return putFixed(w, x, 2);
    default: return putFixed(w, x, 4);
  }
}
void real(cgmWriter* w, double x) { realBy(w, x, w->real_code); }

// Below 255 the length is one byte. A 300-byte string gets 255, then the word 0x012C, then its
// bytes. These partitions are separate from the ones putByte makes for the element.
void string(cgmWriter* w, const char* text) {
  size_t n = std::strlen(text);
  if (n < 255) {
    putByte(w, unsigned(n));
  } else {
    putByte(w, 255);
    // Partitions of at most 32767 bytes, each after a word flagged 0x8000 when more follow.
    while (n > 32767) {
      putInt(w, 0x8000 | 32767, 2);
      for (int i = 0; i < 32767; i++) putByte(w, (unsigned char)*text++);
      n -= 32767;
    }
    putInt(w, (long long)n, 2);
  }
  while (*text) putByte(w, (unsigned char)*text++);
}

void vdc(cgmWriter* w, double v) {
  if (w->vdc_type == 1) return realBy(w, v, w->vdc_real_code);
  int bytes = w->vdc_integer_code + 1;
  double hi = double((1LL << (8 * bytes - 1)) - 1);
  putInt(w, clampToInt(v, -hi - 1, hi), bytes);
}
void point(cgmWriter* w, double x, double y) { vdc(w, x), vdc(w, y); }
void colour(cgmWriter* w, const double* c) {
  if (w->colour_mode == 1) return triple(w, c);
  colourIndex(w, (unsigned long)clampToInt(c[0], 0, 4294967295.0));
}
// Layout calls have no effect in the binary form, but the shared table needs an entry for them.
void raw(cgmWriter*, const char*) {}
int column(cgmWriter*) { return 0; }
void pad(cgmWriter*, int) {}
void lineBreak(cgmWriter*) {}

}  // namespace

void cgmBinaryPadByte(cgmWriter* w) { putByte(w, 0); }

// Filled by position, so the order must match the fields of cgmWriterOps.
const cgmWriterOps cgmBinaryOps = {begin,   colourIndex, component, triple, index,  enumeration,
                                   integer, unsignedInteger, real,  string, vdc,    point,
                                   colour,  raw,         column,    pad,    lineBreak, end};
