// Zoom routines: the destination-to-source table of software zooming and the one-axis clipping
// of stretched transfers.
#include <cmath>

#include "vekint.h"

// Both routines relate destination pixels to source pixels. The table gives each source index n /
// m entries and spreads the remainder with an integer error term: n = 5, m = 3 yields 0 0 1 2 2,
// and n = 2, m = 5 yields 1 3.
void vekZoomTable(int n, int m, int* table) {
  if (n <= 0 || m <= 0 || !table) return;
  int q = n / m, rem = n % m, e = 0, k = 0;
  for (int j = 0; j < m && k < n; j++) {
    e += 2 * rem;
    int run = q;
    if (e >= m) {
      run++;
      e -= 2 * m;
    }
    for (int i = 0; i < run && k < n; i++) table[k++] = j;
  }
  while (k < n) table[k++] = m - 1;  // unreachable with the error rule; keeps n entries
}

int vekZoomClip(int extent, int pos, int len, int* out_pos, int* out_len, int s, int srclen,
                int* out_s, int* out_srclen, int forward) {
  if (len == 0) return 0;
  float f = float(srclen) / float(len);
  int64_t p = pos, l = len;
  if (len > 0) {
    if (pos >= extent || int64_t(pos) + len < 0) return 0;
    if (p < 0) {
      // Cuts whole source pixels: at two destination pixels per source pixel, position -3 moves to
      // -1, not 0, which keeps the scale exact.
      int64_t k = int64_t(std::ceil(double(int64_t(std::ceil(double(p) * f))) / f));
      p -= k;
      l += k;
    }
    if (p + l > extent) {
      int64_t over = p + l - extent;
      l -= int64_t(double(int64_t(double(over) * f)) / f);
    }
  } else {
    if (int64_t(pos) + len >= extent || pos < 0) return 0;
    if (p >= extent) {
      p = extent - 1;
      l = int64_t(pos) - (extent - 1) + len;
    }
    if (p + l < 0) l = -(p + 1);
  }
  int64_t sl = int64_t(double(l) * f + 0.5);
  int64_t so = s;
  // The source start advances by what was cut at the near end, or at the far end when the source
  // runs backwards.
  if (forward) {
    if (p != pos) so += int64_t(double(p - pos) * f);
  } else {
    int64_t farOld = int64_t(pos) + len, farNew = p + l;
    if (farNew != farOld) so += int64_t(double(farOld - farNew) * f);
  }
  *out_pos = vekSat(p);
  *out_len = vekSat(l);
  *out_s = vekSat(so);
  *out_srclen = vekSat(sl);
  return 1;
}
