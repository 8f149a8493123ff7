// RGB-to-map conversion: an exact palette when the image has few colours, otherwise median
// cut over a colour histogram and Floyd-Steinberg error diffusion through an inverse map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "vek.h"

namespace {

// Turns three 8-bit colour planes into one palette index per pixel and a palette of n entries. An
// image with at most n colours gets them exactly; otherwise its pixels are counted in a coarse
// grid of cells, the grid is cut into boxes, and each box gives one averaged colour. The same grid
// is then cleared and reused as a cache from cell to nearest palette colour while the image is
// dithered. Boxes and averaged colours live in arrays shared by the whole process, so two
// conversions must not run at once.
constexpr int kRedCells = 32, kGreenCells = 64, kBlueCells = 32;
constexpr int kRedScale = 2, kGreenScale = 3, kBlueScale = 1;  // distance weights

using Histogram = uint16_t;  // [red][green][blue] cells, counts and later palette index + 1

inline size_t cellIndex(int r, int g, int b) {
  // Blue varies fastest, so cells of equal red and green are adjacent: (1, 2, 3) gives (1 * 64 +
  // 2) * 32 + 3 = 2115.
  return (static_cast<size_t>(r) * kGreenCells + g) * kBlueCells + b;
}

// Inclusive cell ranges. The volume is the squared weighted diagonal, so 0 marks a box that cannot
// be split; the population counts occupied cells, not pixels.
struct Box {
  int r0, r1, g0, g1, b0, b1;
  long long volume;
  long long population;
};

// Palette under construction and its boxes: process-wide scratch.
Box gBoxes[256];
int gPalR[256], gPalG[256], gPalB[256];

// Shrinks a box to the occupied cells it holds and recomputes its volume and population.
void vekUpdateBox(const Histogram* hist, Box* box) {
  // The limits start crossed over, so the first occupied cell sets all six.
  int rmin = box->r1 + 1, rmax = box->r0 - 1, gmin = box->g1 + 1, gmax = box->g0 - 1;
  int bmin = box->b1 + 1, bmax = box->b0 - 1;
  long long pop = 0;
  for (int r = box->r0; r <= box->r1; r++)
    for (int g = box->g0; g <= box->g1; g++) {
      const Histogram* row = hist + cellIndex(r, g, 0);
      for (int b = box->b0; b <= box->b1; b++)
        if (row[b]) {
          pop++;
          rmin = std::min(rmin, r), rmax = std::max(rmax, r);
          gmin = std::min(gmin, g), gmax = std::max(gmax, g);
          bmin = std::min(bmin, b), bmax = std::max(bmax, b);
        }
    }
  // An empty box keeps its limits and gets volume 0 below, which keeps it from being picked for a
  // split.
  if (pop) {
    box->r0 = rmin, box->r1 = rmax, box->g0 = gmin, box->g1 = gmax, box->b0 = bmin, box->b1 = bmax;
  }
  // Each factor is the cell width in colour values times the distance weight: red 8 * 2, green 4 *
  // 3, blue 8 * 1.
  long long dr = 16LL * (box->r1 - box->r0), dg = 12LL * (box->g1 - box->g0),
            db = 8LL * (box->b1 - box->b0);
  box->volume = pop ? dr * dr + dg * dg + db * db : 0;
  box->population = pop;
}

int vekMedianCutSplit(const Histogram* hist, int count, int n) {
  while (count < n) {
    Box* pick = nullptr;
    // The first half of the palette goes to the most populated boxes, the rest to the largest. For
    // n = 256 the population decides up to 128 boxes, the volume from 129 on.
    if (2 * count <= n) {
      for (int i = 0; i < count; i++)
        if (gBoxes[i].volume > 0 && (!pick || gBoxes[i].population > pick->population))
          pick = &gBoxes[i];
    } else {
      for (int i = 0; i < count; i++)
        if (gBoxes[i].volume > 0 && (!pick || gBoxes[i].volume > pick->volume)) pick = &gBoxes[i];
    }
    // No box spans more than one cell any more, so the palette ends up with fewer than n colours.
    if (!pick) break;
    Box* other = &gBoxes[count];
    *other = *pick;
    int wr = 16 * (pick->r1 - pick->r0), wg = 12 * (pick->g1 - pick->g0),
        wb = 8 * (pick->b1 - pick->b0);
    // The longest weighted side is cut. On a tie green goes before red, and red before blue.
    if (wb > wr && wb > wg) {
      // Cells 4 to 9 split into 4 to 6 and 7 to 9. As the box was shrunk to its occupied cells,
      // both end cells are occupied and neither half is empty.
      int m = (pick->b0 + pick->b1) / 2;
      pick->b1 = m, other->b0 = m + 1;
    } else if (wg >= wr) {
      int m = (pick->g0 + pick->g1) / 2;
      pick->g1 = m, other->g0 = m + 1;
    } else {
      int m = (pick->r0 + pick->r1) / 2;
      pick->r1 = m, other->r0 = m + 1;
    }
    vekUpdateBox(hist, pick);
    vekUpdateBox(hist, other);
    count++;
  }
  return count;
}

void vekBoxColor(const Histogram* hist, const Box& box, int i) {
  long long total = 0, rs = 0, gs = 0, bs = 0;
  for (int r = box.r0; r <= box.r1; r++)
    for (int g = box.g0; g <= box.g1; g++)
      for (int b = box.b0; b <= box.b1; b++) {
        long long c = hist[cellIndex(r, g, b)];
        if (!c) continue;
        total += c;
        // Cells count with their centre value: a red cell spans 8 values, hence 8 * r + 4, and a
        // green one spans 4.
        rs += c * (8 * r + 4), gs += c * (4 * g + 2), bs += c * (8 * b + 4);
      }
  if (total == 0) {
    gPalR[i] = gPalG[i] = gPalB[i] = 0;
    return;
  }
  // Adding half the total rounds to nearest: one pixel in red cell 0 and five in cell 1 sum to 64,
  // and (64 + 3) / 6 gives 11.
  gPalR[i] = static_cast<int>((rs + total / 2) / total);
  gPalG[i] = static_cast<int>((gs + total / 2) / total);
  gPalB[i] = static_cast<int>((bs + total / 2) / total);
}

int vekSelectColors(const Histogram* hist, int n) {
  gBoxes[0] = {0, kRedCells - 1, 0, kGreenCells - 1, 0, kBlueCells - 1, 0, 0};
  vekUpdateBox(hist, &gBoxes[0]);
  int count = vekMedianCutSplit(hist, 1, n);
  for (int i = 0; i < count; i++) vekBoxColor(hist, gBoxes[i], i);
  return count;
}

// Returns the squared distance from v to the nearest point of the range and adds that to the
// farthest end to maxd. For v = 10, range 20 to 44 and scale 2, these are 400 and 4624.
inline int axisDist(int v, int lo, int hi, int scale, int* maxd) {
  int center = (lo + hi) >> 1, mind = 0, t;
  if (v < lo) {
    mind = (v - lo) * scale, t = (v - hi) * scale;
  } else if (v > hi) {
    mind = (v - hi) * scale, t = (v - lo) * scale;
  } else {
    t = (v <= center ? v - hi : v - lo) * scale;
  }
  *maxd += t * t;
  return mind * mind;
}

// Palette colours that can be nearest to some cell of the block whose first cell centre is
// (r0, g0, b0) in colour values.
int vekNearbyColors(int count, int r0, int g0, int b0, int* cand) {
  // The far corner is the centre of the last cell: three steps of 8 in red and blue, seven steps
  // of 4 in green.
  int r1 = r0 + 3 * 8, g1 = g0 + 7 * 4, b1 = b0 + 3 * 8;
  int mind[256], minmax = INT32_MAX;
  for (int i = 0; i < count; i++) {
    int maxd = 0;
    mind[i] = axisDist(gPalR[i], r0, r1, kRedScale, &maxd) +
              axisDist(gPalG[i], g0, g1, kGreenScale, &maxd) +
              axisDist(gPalB[i], b0, b1, kBlueScale, &maxd);
    // Some colour is within minmax of the whole block, so a colour whose smallest distance exceeds
    // it cannot win. The colour that set minmax passes its own test, so the list has at least one
    // entry.
    minmax = std::min(minmax, maxd);
  }
  int nc = 0;
  for (int i = 0; i < count; i++)
    if (mind[i] <= minmax) cand[nc++] = i;
  return nc;
}

void vekFillInverseCell(Histogram* hist, int count, int r, int g, int b) {
  // Masking the low bits finds the block start: red 13 gives 12, green 13 gives 8.
  int br = r & ~3, bg = g & ~7, bb = b & ~3;  // first cell of the 4 x 8 x 4 block
  int cand[256];
  int nc = vekNearbyColors(count, br * 8 + 4, bg * 4 + 2, bb * 8 + 4, cand);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 8; j++)
      for (int k = 0; k < 4; k++) {
        int cr = (br + i) * 8 + 4, cg = (bg + j) * 4 + 2, cb = (bb + k) * 8 + 4;
        int best = cand[0], bestd = INT32_MAX;
        for (int c = 0; c < nc; c++) {
          int p = cand[c];
          int dr = (cr - gPalR[p]) * kRedScale, dg = (cg - gPalG[p]) * kGreenScale,
              db = (cb - gPalB[p]) * kBlueScale;
          int d = dr * dr + dg * dg + db * db;
          // The strict comparison gives ties to the lower palette index, as candidates are in
          // ascending order.
          if (d < bestd) bestd = d, best = p;
        }
        // Stored one higher, because 0 means a cell not filled yet.
        hist[cellIndex(br + i, bg + j, bb + k)] = static_cast<Histogram>(best + 1);
      }
}

void vekDitherMap(Histogram* hist, int count, const int* limit, int width, int height,
                  const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                  unsigned char* index, int16_t* errors) {
  const unsigned char* planes[3] = {red, green, blue};
  const int* pal[3] = {gPalR, gPalG, gPalB};
  for (int y = 0; y < height; y++) {
    // Rows alternate direction, so the diffused error does not drift to one side.
    int dir = (y & 1) ? -1 : 1;
    size_t rowStart = static_cast<size_t>(y) * width;
    int x = dir > 0 ? 0 : width - 1;
    // errors[(col + 1) * 3 + ch] holds what the row before deposited for column col; the
    // entry of the column just left behind is rewritten with this row's deposits.
    int carry[3] = {0, 0, 0}, below[3] = {0, 0, 0}, belowPrev[3] = {0, 0, 0};
    for (int step = 0; step < width; step++, x += dir) {
      size_t at = rowStart + x;
      int v[3];
      for (int ch = 0; ch < 3; ch++) {
        // Errors are kept in sixteenths and rounded here: an error of 10 carries 70, and (70 + 8)
        // >> 4 gives 4.
        int cur = (carry[ch] + errors[(x + 1) * 3 + ch] + 8) >> 4;
        // Keeps the subscript of the limit table within 0 to 510.
        cur = std::clamp(cur, -255, 255);
        cur = limit[cur + 255] + planes[ch][at];
        v[ch] = std::clamp(cur, 0, 255);
      }
      int cr = v[0] >> 3, cg = v[1] >> 2, cb = v[2] >> 3;
      Histogram* cell = hist + cellIndex(cr, cg, cb);
      // Blocks are filled on first use, so colours the image does not reach cost nothing.
      if (*cell == 0) vekFillInverseCell(hist, count, cr, cg, cb);
      int p = *cell - 1;
      index[at] = static_cast<unsigned char>(p);
      for (int ch = 0; ch < 3; ch++) {
        int e = v[ch] - pal[ch][p];
        // The column behind receives 3e from this pixel on top of 5e and 1e from earlier ones.
        errors[(x - dir + 1) * 3 + ch] = static_cast<int16_t>(belowPrev[ch] + 3 * e);
        // belowPrev now holds the 5e for this column plus the 1e from the pixel before, and below
        // keeps 1e for the column ahead. With 7e carried on and 3e behind, all sixteen parts are
        // handed out.
        belowPrev[ch] = below[ch] + 5 * e;
        below[ch] = e;
        carry[ch] = 7 * e;
      }
    }
    // The last column has no later pixel to write its deposit, so it is stored here; x has already
    // stepped past the row.
    for (int ch = 0; ch < 3; ch++) errors[(x - dir + 1) * 3 + ch] = static_cast<int16_t>(belowPrev[ch]);
  }
}

bool vekRgbExactPalette(size_t pixels, const unsigned char* red, const unsigned char* green,
                        const unsigned char* blue, unsigned char* index, int n, vekColor* palette) {
  uint32_t list[256];
  int count = 0;
  auto find = [&](uint32_t c) { return std::lower_bound(list, list + count, c) - list; };
  for (size_t i = 0; i < pixels; i++) {
    uint32_t c = static_cast<uint32_t>(red[i]) << 16 | green[i] << 8 | blue[i];
    // Runs of equal pixels skip the search.
    if (i && c == (static_cast<uint32_t>(red[i - 1]) << 16 | green[i - 1] << 8 | blue[i - 1]))
      continue;
    ptrdiff_t at = find(c);
    if (at < count && list[at] == c) continue;
    // One colour too many ends the attempt before index or palette is written, leaving both to the
    // median cut.
    if (count == n) return false;
    std::memmove(list + at + 1, list + at, (count - at) * sizeof list[0]);
    list[at] = c;
    count++;
  }
  // Indexes need a second pass because each insertion shifts the larger colours up by one place.
  for (size_t i = 0; i < pixels; i++) {
    uint32_t c = static_cast<uint32_t>(red[i]) << 16 | green[i] << 8 | blue[i];
    index[i] = static_cast<unsigned char>(find(c));
  }
  for (int i = 0; i < n; i++)
    palette[i] = i < count ? vekEncodeColor(list[i] >> 16, (list[i] >> 8) & 255, list[i] & 255) : 0;
  return true;
}

void vekMedianCut(int width, int height, const unsigned char* red, const unsigned char* green,
                  const unsigned char* blue, unsigned char* index, int n, vekColor* palette) {
  size_t pixels = static_cast<size_t>(width) * height;
  std::unique_ptr<int[]> limitStore(new (std::nothrow) int[511]);
  std::unique_ptr<Histogram[]> hist(new (std::nothrow) Histogram[kRedCells * kGreenCells * kBlueCells]());
  // One spare column on each side takes the write behind the first pixel of a row, in either
  // direction.
  std::unique_ptr<int16_t[]> errors(new (std::nothrow) int16_t[(static_cast<size_t>(width) + 2) * 3]());
  // Without memory, index and palette stay untouched, and the caller is not told.
  if (!limitStore || !hist || !errors) return;
  int* limit = limitStore.get();
  for (int e = -255; e <= 255; e++) {
    // Small errors pass whole, medium ones at half rate, large ones stop at 32: 10 stays 10, 30
    // becomes 23, 100 becomes 32.
    int a = std::abs(e), v = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
    limit[e + 255] = e < 0 ? -v : v;
  }
  for (size_t i = 0; i < pixels; i++) {
    Histogram& h = hist[cellIndex(red[i] >> 3, green[i] >> 2, blue[i] >> 3)];
    // Counts stop at the maximum; wrapping to 0 would make a very frequent colour look absent.
    if (h != 0xFFFF) h++;
  }
  int count = vekSelectColors(hist.get(), n);
  // The counts must go before dithering, which would read them as palette indexes plus one.
  std::memset(hist.get(), 0, sizeof(Histogram) * kRedCells * kGreenCells * kBlueCells);
  vekDitherMap(hist.get(), count, limit, width, height, red, green, blue, index, errors.get());
  for (int i = 0; i < n; i++) palette[i] = i < count ? vekEncodeColor(gPalR[i], gPalG[i], gPalB[i]) : 0;
}

}  // namespace

void vekRgbToMap(int width, int height, const unsigned char* red, const unsigned char* green,
                 const unsigned char* blue, unsigned char* index, int n, vekColor* palette) {
  if (width <= 0 || height <= 0 || !red || !green || !blue || !index || !palette) return;
  // An n outside 1 to 256 means 256, and the palette must then have room for 256 entries.
  if (n < 1 || n > 256) n = 256;
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (vekRgbExactPalette(pixels, red, green, blue, index, n, palette)) return;
  vekMedianCut(width, height, red, green, blue, index, n, palette);
}
