// The colour quantizer: exact colours up to the wanted count, else a median cut over a 5-6-5
// histogram, an inverse colour map filled block by block as pixels reach it, and serpentine
// Floyd-Steinberg diffusion with a limited error.
#include "qzquantize.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
// The conversion to a palette tries the lossless route first: qzQuantizeRGB2Map calls
// qzQuantizeExact and turns to qzQuantizeReduce when that returns 0. The reduction counts pixels
// in a coarse colour grid, cuts the occupied part into boxes and averages each box into a palette
// entry. It then clears the same grid and reuses it as a lookup from colour to palette index while
// it dithers, so the averages must be taken before the clearing. The other converters go pixel by
// pixel through a palette or fixed gray weights.
constexpr int kR = 32, kG = 64, kB = 32;
// Set only by a successful qzQuantizeReduce, whose return value tells just success or failure;
// qzQuantizeRGB2Map reads the count straight after it.
int lastColorCount = 0;

// Bounds are inclusive cell indices. The volume and cells fields are stale after a bound moves
// until shrink runs again.
struct Box {
  int r0, r1, g0, g1, b0, b1;
  int64_t volume;
  int64_t cells;
};

struct Quantizer {
  // Both roles need 16 bits: index + 1 reaches 256, and 0 is kept to mean an empty cell or one not
  // yet filled.
  uint16_t* hist;  // [r][g][b], then the inverse map (index + 1)
  unsigned char pr[256], pg[256], pb[256];
  int colors = 0;

  uint16_t& cell(int r, int g, int b) { return hist[(r * kG + g) * kB + b]; }

  // Pulls each face in until it touches an occupied cell, then recomputes volume and cells. A low
  // bound stops at its high bound, so even an empty box ends as one cell.
  void shrink(Box& x) {
    auto emptyR = [&](int r) {
      for (int g = x.g0; g <= x.g1; ++g)
        for (int b = x.b0; b <= x.b1; ++b)
          if (cell(r, g, b)) return false;
      return true;
    };
    auto emptyG = [&](int g) {
      for (int r = x.r0; r <= x.r1; ++r)
        for (int b = x.b0; b <= x.b1; ++b)
          if (cell(r, g, b)) return false;
      return true;
    };
    auto emptyB = [&](int b) {
      for (int r = x.r0; r <= x.r1; ++r)
        for (int g = x.g0; g <= x.g1; ++g)
          if (cell(r, g, b)) return false;
      return true;
    };
    while (x.r0 < x.r1 && emptyR(x.r0)) ++x.r0;
    while (x.r0 < x.r1 && emptyR(x.r1)) --x.r1;
    while (x.g0 < x.g1 && emptyG(x.g0)) ++x.g0;
    while (x.g0 < x.g1 && emptyG(x.g1)) --x.g1;
    while (x.b0 < x.b1 && emptyB(x.b0)) ++x.b0;
    while (x.b0 < x.b1 && emptyB(x.b1)) --x.b1;
    // A cell spans 8 levels of red or blue and 4 of green; times the weights 2, 3 and 1 this gives
    // 16, 12 and 8. The volume is the squared diagonal, not a product, so a box that is flat on
    // one axis can still be split.
    int64_t dr = (x.r1 - x.r0) * 16, dg = (x.g1 - x.g0) * 12, db = (x.b1 - x.b0) * 8;
    x.volume = dr * dr + dg * dg + db * db;
    int64_t n = 0;
    for (int r = x.r0; r <= x.r1; ++r)
      for (int g = x.g0; g <= x.g1; ++g)
        for (int b = x.b0; b <= x.b1; ++b)
          if (cell(r, g, b)) ++n;
    x.cells = n;
  }

  // Only boxes of volume above 0 are split, so that no box is ever left empty.
  int medianCut(std::vector<Box>& boxes, int wanted) {
    while (static_cast<int>(boxes.size()) < wanted) {
      int chosen = -1;
      // Early splits take the box with the most occupied cells, later ones the box with the
      // longest diagonal. With 256 wanted, the rule changes once there are 129 boxes.
      if (wanted < 2 * static_cast<int>(boxes.size())) {
        int64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
          if (boxes[i].volume > best) best = boxes[i].volume, chosen = static_cast<int>(i);
      } else {
        int64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
          if (boxes[i].cells > best && boxes[i].volume > 0)
            best = boxes[i].cells, chosen = static_cast<int>(i);
      }
      if (chosen < 0) break;
      Box& b1 = boxes[chosen];
      Box b2 = b1;
      int er = (b1.r1 - b1.r0) * 16, eg = (b1.g1 - b1.g0) * 12, eb = (b1.b1 - b1.b0) * 8;
      // Green wins a tie with red, and blue must be strictly longest: a red range of 3 and a green
      // range of 4 both give 48, and green is cut.
      int axis = 0, most = er;
      if (eg >= most) axis = 1, most = eg;
      if (eb > most) axis = 2;
      if (axis == 0) {
        // The cut is at the middle of the range, not at the median count. Because shrink left
        // occupied cells on both end faces, each half keeps at least one: bounds 4 and 9 become 4
        // to 6 and 7 to 9.
        int mid = (b1.r0 + b1.r1) / 2;
        b1.r1 = mid, b2.r0 = mid + 1;
      } else if (axis == 1) {
        int mid = (b1.g0 + b1.g1) / 2;
        b1.g1 = mid, b2.g0 = mid + 1;
      } else {
        int mid = (b1.b0 + b1.b1) / 2;
        b1.b1 = mid, b2.b0 = mid + 1;
      }
      shrink(b1);
      shrink(b2);
      boxes.push_back(b2);
    }
    return static_cast<int>(boxes.size());
  }

  // Averages the centres of the occupied cells weighted by their counts, rounded to nearest: three
  // pixels in red cell 10 and one in cell 11 give (3 * 84 + 92 + 2) / 4 = 86.
  void boxColor(const Box& x, int i) {
    int64_t total = 0, sr = 0, sg = 0, sb = 0;
    for (int r = x.r0; r <= x.r1; ++r)
      for (int g = x.g0; g <= x.g1; ++g)
        for (int b = x.b0; b <= x.b1; ++b)
          if (int64_t w = cell(r, g, b)) {
            total += w;
            sr += w * (8 * r + 4);
            sg += w * (4 * g + 2);
            sb += w * (8 * b + 4);
          }
    // An image without pixels has no weights; the divisor 1 then yields black instead of a
    // division by zero.
    if (total == 0) total = 1;
    pr[i] = static_cast<unsigned char>((sr + total / 2) / total);
    pg[i] = static_cast<unsigned char>((sg + total / 2) / total);
    pb[i] = static_cast<unsigned char>((sb + total / 2) / total);
  }

  // Fills the 4 x 8 x 4 block of inverse-map cells holding cell (r, g, b).
  void fillBlock(int r, int g, int b) {
    int br = r >> 2, bg = g >> 3, bb = b >> 2;
    // These are the first and last cell centres of the block, which spans 32 levels on each axis.
    // Red cell 13 lies in block 3, with centres from 100 to 124.
    int minR = (br << 5) + 4, minG = (bg << 5) + 2, minB = (bb << 5) + 4;
    int maxR = minR + 24, maxG = minG + 28, maxB = minB + 24;
    int cR = (minR + maxR) >> 1, cG = (minG + maxG) >> 1, cB = (minB + maxB) >> 1;
    int mindist[256];
    int minmax = INT_MAX;
    auto axis = [](int x, int lo, int hi, int centre, int scale, int& minD, int& maxD) {
      int t;
      if (x < lo) {
        t = (x - lo) * scale, minD = t * t;
        t = (x - hi) * scale, maxD = t * t;
      } else if (x > hi) {
        t = (x - hi) * scale, minD = t * t;
        t = (x - lo) * scale, maxD = t * t;
      } else {
        minD = 0;
        t = (x <= centre ? x - hi : x - lo) * scale, maxD = t * t;
      }
    };
    for (int i = 0; i < colors; ++i) {
      int mn = 0, mx = 0, a, z;
      axis(pr[i], minR, maxR, cR, 2, a, z), mn += a, mx += z;
      axis(pg[i], minG, maxG, cG, 3, a, z), mn += a, mx += z;
      axis(pb[i], minB, maxB, cB, 1, a, z), mn += a, mx += z;
      mindist[i] = mn;
      // The smallest of the farthest distances: one colour is at least this near to every cell of
      // the block. A colour whose nearest approach is larger cannot win a cell, so the next loop
      // skips it.
      if (mx < minmax) minmax = mx;
    }
    int best[128], bestColor[128];
    for (int k = 0; k < 128; ++k) best[k] = INT_MAX, bestColor[k] = 0;
    constexpr int sR = 16, sG = 12, sB = 8;
    for (int i = 0; i < colors; ++i) {
      if (mindist[i] > minmax) continue;
      int inR = (minR - pr[i]) * 2, inG = (minG - pg[i]) * 3, inB = (minB - pb[i]) * 1;
      int d0 = inR * inR + inG * inG + inB * inB;
      // Squares are advanced by differences instead of being recomputed: a step s adds 2ds + s *
      // s, and that increment itself grows by 2 * s * s. In blue, with d = 3 and s = 8, 9 + 112 =
      // 121 and 121 + 240 = 361, the squares of 11 and 19.
      inR = inR * (2 * sR) + sR * sR;
      inG = inG * (2 * sG) + sG * sG;
      inB = inB * (2 * sB) + sB * sB;
      int k = 0, xx0 = inR;
      for (int ir = 0; ir < 4; ++ir) {
        int d1 = d0, xx1 = inG;
        for (int ig = 0; ig < 8; ++ig) {
          int d2 = d1, xx2 = inB;
          for (int ib = 0; ib < 4; ++ib, ++k) {
            // The strict comparison gives a tie to the lower palette index. Blue runs fastest in
            // k, and the write-back loop below must keep that order.
            if (d2 < best[k]) best[k] = d2, bestColor[k] = i;
            d2 += xx2;
            xx2 += 2 * sB * sB;
          }
          d1 += xx1;
          xx1 += 2 * sG * sG;
        }
        d0 += xx0;
        xx0 += 2 * sR * sR;
      }
    }
    int k = 0;
    for (int ir = 0; ir < 4; ++ir)
      for (int ig = 0; ig < 8; ++ig)
        for (int ib = 0; ib < 4; ++ib, ++k)
          cell((br << 2) + ir, (bg << 3) + ig, (bb << 2) + ib) =
              static_cast<uint16_t>(bestColor[k] + 1);
  }
};

// Passes small errors whole, halves the growth from 16 and stops at 32, so that a large error
// cannot smear far: 20 becomes 18, 47 becomes 31 and 100 becomes 32. The sign is kept.
int errorLimit(int e) {
  int a = e < 0 ? -e : e, v;
  if (a < 16)
    v = a;
  else if (a < 48)
    v = 16 + (a - 16) / 2;
  else
    v = 32;
  return e < 0 ? -v : v;
}
}  // namespace

int qzQuantizeColorCount() { return lastColorCount; }

// Collects the distinct colours in a sorted table, so the palette comes out in ascending red,
// green, blue order. It returns 0 when there are more than the limit, and also for an image
// without pixels. The map is untouched until all colours are known to fit, so a caller may pass a
// source plane as the map and still run qzQuantizeReduce on intact planes after a 0.
int qzQuantizeExact(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                    int width, int height, unsigned char* map, unsigned char* paletteRed,
                    unsigned char* paletteGreen, unsigned char* paletteBlue, int maximum) {
  int limit = maximum < 256 ? maximum : 256;
  uint32_t table[256];
  int n = 0;
  int64_t count = int64_t(width) * height;
  auto find = [&](uint32_t c, int& at) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (c < table[mid])
        hi = mid - 1;
      else if (c > table[mid])
        lo = mid + 1;
      else
        return at = mid, true;
    }
    at = lo;
    return false;
  };
  // No 24-bit colour equals this value, so the first pixel is looked up; after that, runs of one
  // colour skip the search.
  uint32_t last = 0xFFFFFFFF;
  for (int64_t k = 0; k < count; ++k) {
    uint32_t c = (uint32_t(red[k]) << 16) | (uint32_t(green[k]) << 8) | blue[k];
    if (c == last) continue;
    last = c;
    int at;
    if (find(c, at)) continue;
    if (n >= limit) return 0;
    std::memmove(table + at + 1, table + at, (n - at) * sizeof(uint32_t));
    table[at] = c;
    ++n;
  }
  int at = 0;
  last = 0xFFFFFFFF;
  // Indices need a second pass because an insertion shifts the entries after it, which makes
  // positions found earlier stale.
  for (int64_t k = 0; k < count; ++k) {
    uint32_t c = (uint32_t(red[k]) << 16) | (uint32_t(green[k]) << 8) | blue[k];
    if (c != last) find(c, at), last = c;
    map[k] = static_cast<unsigned char>(at);
  }
  for (int i = 0; i < n; ++i) {
    paletteRed[i] = static_cast<unsigned char>(table[i] >> 16);
    paletteGreen[i] = static_cast<unsigned char>(table[i] >> 8);
    paletteBlue[i] = static_cast<unsigned char>(table[i]);
  }
  return n;
}

// Returns 0 on success and 1 when memory runs out, before anything is written to the outputs. The
// map may share storage with a source plane, because counting is finished first and each pixel is
// then read before its index is stored.
int qzQuantizeReduce(const unsigned char* red, const unsigned char* green,
                     const unsigned char* blue, int width, int height, unsigned char* map,
                     unsigned char* paletteRed, unsigned char* paletteGreen,
                     unsigned char* paletteBlue, int count) {
  if (count < 1 || count > 256) count = 256;
  Quantizer q;
  q.hist = static_cast<uint16_t*>(std::calloc(kR * kG * kB, sizeof(uint16_t)));
  // One row of pending errors in sixteenths, three per pixel, with a spare slot at each end so
  // that the diffusion needs no edge tests. Pixel x uses slot x + 1.
  auto* errors = static_cast<int16_t*>(std::calloc((static_cast<size_t>(width) + 2) * 3, 2));
  if (!q.hist || !errors) {
    std::free(q.hist);
    std::free(errors);
    return 1;
  }
  const int64_t total = int64_t(width) * height;
  for (int64_t k = 0; k < total; ++k) {
    uint16_t& c = q.cell(red[k] >> 3, green[k] >> 2, blue[k] >> 3);
    // The count stops at its maximum; wrapping to 0 would make a crowded cell look empty.
    if (c < 65535) ++c;
  }
  std::vector<Box> boxes;
  boxes.reserve(static_cast<size_t>(count));
  boxes.push_back(Box{0, kR - 1, 0, kG - 1, 0, kB - 1, 0, 0});
  q.shrink(boxes[0]);
  q.colors = q.medianCut(boxes, count);
  for (int i = 0; i < q.colors; ++i) q.boxColor(boxes[i], i);
  std::memset(q.hist, 0, kR * kG * kB * sizeof(uint16_t));

  int dir = 1;
  for (int row = 0; row < height; ++row) {
    const int64_t base = int64_t(row) * width;
    int x = dir > 0 ? 0 : width - 1;
    int e = dir > 0 ? 0 : width + 1;  // error slot of the pixel before the first one
    int cur[3] = {0, 0, 0}, below[3] = {0, 0, 0}, prev[3] = {0, 0, 0};
    for (int n = 0; n < width; ++n, x += dir, e += dir) {
      const unsigned char pix[3] = {red[base + x], green[base + x], blue[base + x]};
      int v[3];
      for (int c = 0; c < 3; ++c) {
        // Adds the share from the previous pixel to the one stored by the row above, and rounds
        // from sixteenths to whole levels.
        int t = (cur[c] + errors[(e + dir) * 3 + c] + 8) >> 4;
        t = t < -255 ? -255 : t > 255 ? 255 : t;
        t = errorLimit(t) + pix[c];
        v[c] = t < 0 ? 0 : t > 255 ? 255 : t;
      }
      uint16_t& cellv = q.cell(v[0] >> 3, v[1] >> 2, v[2] >> 3);
      // The fill writes through the same grid, so the reference cellv then holds a nonzero entry.
      if (cellv == 0) q.fillBlock(v[0] >> 3, v[1] >> 2, v[2] >> 3);
      int index = cellv - 1;
      map[base + x] = static_cast<unsigned char>(index);
      const int chosen[3] = {q.pr[index], q.pg[index], q.pb[index]};
      for (int c = 0; c < 3; ++c) {
        int err = v[c] - chosen[c];
        int next = err, delta = err * 2;
        err += delta;  // 3/16
        // Slot e belongs to the pixel behind, whose old error has already been used, so one buffer
        // serves both rows. An error of 16 sends 48 sixteenths here, 80 straight below, 16 below
        // and ahead, and 112 to the next pixel, which adds up to the whole error.
        errors[e * 3 + c] = static_cast<int16_t>(prev[c] + err);
        err += delta;  // 5/16
        prev[c] = below[c] + err;
        below[c] = next;
        err += delta;  // 7/16
        cur[c] = err;
      }
    }
    // The row's last pixel has no successor to add a 3/16 share, so its pending sum is stored
    // here.
    for (int c = 0; c < 3; ++c) errors[e * 3 + c] = static_cast<int16_t>(prev[c]);
    dir = -dir;
  }
  for (int i = 0; i < q.colors; ++i) {
    paletteRed[i] = q.pr[i];
    paletteGreen[i] = q.pg[i];
    paletteBlue[i] = q.pb[i];
  }
  lastColorCount = q.colors;
  std::free(q.hist);
  std::free(errors);
  return 0;
}

// On entry count holds the wanted number of colours, with null or a value outside 1 to 256 meaning
// 256; on success it receives the number used. The palette needs room for that many entries.
int qzQuantizeRGB2Map(int width, int height, const unsigned char* red, const unsigned char* green,
                      const unsigned char* blue, unsigned char* map, qzColor* palette, int* count) {
  int wanted = count ? *count : 256;
  if (wanted <= 0 || wanted > 256) wanted = 256;
  unsigned char r[256], g[256], b[256];
  int n = qzQuantizeExact(red, green, blue, width, height, map, r, g, b, wanted);
  if (n == 0) {
    if (qzQuantizeReduce(red, green, blue, width, height, map, r, g, b, wanted)) return QZ_ERR_MEM;
    n = qzQuantizeColorCount();
  }
  for (int i = 0; i < n; ++i) palette[i] = qzColorEncode(r[i], g[i], b[i]);
  if (count) *count = n;
  return QZ_ERR_NONE;
}

int qzConvertRGB2Map(int width, int height, const unsigned char* red, const unsigned char* green,
                     const unsigned char* blue, unsigned char* map, int* count, qzColor* palette) {
  return qzQuantizeRGB2Map(width, height, red, green, blue, map, palette, count);
}

void qzConvertMap2RGB(int width, int height, const unsigned char* map, int count,
                      const qzColor* palette, unsigned char* red, unsigned char* green,
                      unsigned char* blue) {
  const int64_t total = int64_t(width) * height;
  for (int64_t k = 0; k < total; ++k) {
    qzColor c = map[k] < count ? palette[map[k]] : 0;
    qzColorDecode(red + k, green + k, blue + k, c);
  }
}

// The weights add up to 100, so white stays 255, while pure red gives 7650 / 100 = 76. The
// optional palette receives all 256 gray levels.
void qzConvertRGB2Gray(int width, int height, const unsigned char* red, const unsigned char* green,
                       const unsigned char* blue, unsigned char* gray, qzColor* palette) {
  const int64_t total = int64_t(width) * height;
  for (int64_t k = 0; k < total; ++k)
    gray[k] = static_cast<unsigned char>((30 * red[k] + 59 * green[k] + 11 * blue[k]) / 100);
  if (palette)
    for (int i = 0; i < 256; ++i) palette[i] = qzColorEncode(i, i, i);
}

// Weighs each palette entry once and then only looks pixels up. The source palette is fully read
// before grayPalette is written, so both may be the same array.
void qzConvertMap2Gray(int width, int height, const unsigned char* map, int count,
                       const qzColor* palette, unsigned char* gray, qzColor* grayPalette) {
  unsigned char level[256] = {};
  for (int i = 0; i < count && i < 256; ++i) {
    unsigned char r, g, b;
    qzColorDecode(&r, &g, &b, palette[i]);
    level[i] = static_cast<unsigned char>((30 * r + 59 * g + 11 * b) / 100);
  }
  const int64_t total = int64_t(width) * height;
  for (int64_t k = 0; k < total; ++k) gray[k] = level[map[k]];
  if (grayPalette)
    for (int i = 0; i < 256; ++i) grayPalette[i] = qzColorEncode(i, i, i);
}
