// The fixed uniform palettes of the colour controls (216 and 125 colours with room for three extra
// colours) and the mapping of RGB images onto them with error diffusion per channel.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zopcolor.h"

namespace {

// Maps images onto colour cubes whose index is a sum of three per-channel shares, so each plane
// can be dithered on its own and added in. The two sets are built once from their level lists, and
// gSelected points to the one in use. Extra colours go into the set selected at that moment, while
// their decoded copies and count are shared, so select the palette before setting them.
struct PaletteSet {
  int levels;                 // per channel
  int uniform;                // levels cubed
  unsigned char level[256];   // channel value to its nearest level's value
  unsigned char share[3][256];  // channel value to its share of the index (red, green, blue)
  vekColor colors[220];       // the uniform colours, then the extra ones; unset entries black
};

PaletteSet makeSet(int levels, const int* values, int half, int step) {
  PaletteSet p{};
  p.levels = levels;
  p.uniform = levels * levels * levels;
  for (int v = 0; v < 256; ++v) {
    // Rounds to the nearest level: with half 25 and step 51, 25 gives 0, 26 gives 1 and 255 gives
    // 5, the last of six.
    int k = (v + half) / step;
    p.level[v] = static_cast<unsigned char>(values[k]);
    p.share[0][v] = static_cast<unsigned char>(k);
    p.share[1][v] = static_cast<unsigned char>(levels * k);
    p.share[2][v] = static_cast<unsigned char>(levels * levels * k);
  }
  // Red varies fastest, in the same order as the shares above, so the summed shares land on the
  // matching colour.
  for (int b = 0; b < levels; ++b)
    for (int g = 0; g < levels; ++g)
      for (int r = 0; r < levels; ++r)
        p.colors[r + levels * g + levels * levels * b] =
            vekEncodeColor(values[r], values[g], values[b]);
  return p;
}

constexpr int kValues216[] = {0, 51, 102, 153, 204, 255};
constexpr int kValues125[] = {0, 64, 127, 192, 255};
PaletteSet gSet216 = makeSet(6, kValues216, 25, 51);
PaletteSet gSet125 = makeSet(5, kValues125, 32, 64);
PaletteSet* gSelected = &gSet216;

struct Extra {
  unsigned char r, g, b;
};
// Kept as separate channels so that they compare directly with image bytes.
Extra gExtra[3];
int gExtraCount = 0;

unsigned char clampByte(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

// Error diffusion of one plane. quantise(pixel, level value) is told the level of every pixel.
template <typename Quantise>
void diffuse(int width, int height, const unsigned char* plane, const PaletteSet& set,
             Quantise quantise) {
  // Held as int because the error added to a pixel can take it outside 0 to 255; levelOf clamps it
  // only for the lookup.
  std::vector<int> current(plane, plane + width), next(width);
  auto levelOf = [&](int value) { return static_cast<int>(set.level[clampByte(value)]); };
  for (int y = 0; y + 1 < height; ++y) {
    const unsigned char* below = plane + static_cast<std::size_t>(y + 1) * width;
    std::copy(below, below + width, next.begin());
    std::size_t row = static_cast<std::size_t>(y) * width;
    for (int i = 1; i + 1 < width; ++i) {
      int level = levelOf(current[i]);
      quantise(row + i, level);
      int e = current[i] - level;
      // The right neighbour takes what the others leave, so nothing is lost to rounding: an error
      // of 100 gives e8 12 and e16 6, thus 6, 18 and 30 below and 46 to the right.
      int e8 = e >> 3, e16 = e >> 4;
      next[i + 1] += e16;
      next[i - 1] += e16 + e8;
      next[i] += e16 + 2 * e8;
      current[i + 1] += e - 3 * e16 - 3 * e8;
    }
    // The edge columns receive error but pass none on, which keeps i - 1 and i + 1 inside the row.
    // With width 1 the single pixel is handled once, by the next line.
    if (width > 1) quantise(row + width - 1, levelOf(current[width - 1]));
    quantise(row, levelOf(current[0]));
    current.swap(next);
  }
  // The last row has nothing below it, so it is only quantised. This needs a height of at least 1,
  // which both callers check.
  std::size_t last = static_cast<std::size_t>(height - 1) * width;
  for (int i = 0; i < width; ++i) quantise(last + i, levelOf(current[i]));
}

}  // namespace

void zopColorSelectPalette(int n) { gSelected = n == 125 ? &gSet125 : &gSet216; }

void zopColorGetPalette(vekColor** colors, int* count) {
  if (colors) *colors = gSelected->colors;
  // Three extra slots and one more entry that stays black: 220 or 129 colours.
  if (count) *count = gSelected->uniform + 4;
}

// Null or a negative n changes nothing; 0 switches matching off but leaves the stored colours in
// place.
void zopColorSetExtraColors(const vekColor* colors, int n) {
  if (!colors || n < 0) return;
  n = std::min(n, 3);
  for (int i = 0; i < n; ++i) {
    gSelected->colors[gSelected->uniform + i] = colors[i];
    vekDecodeColor(colors[i], &gExtra[i].r, &gExtra[i].g, &gExtra[i].b);
  }
  gExtraCount = n;
}

void zopColorGetExtraColors(vekColor** colors, int* count) {
  if (colors) *colors = gSelected->colors + gSelected->uniform;
  if (count) *count = gExtraCount;
}

void zopColorRgbToMap(int width, int height, const unsigned char* red, const unsigned char* green,
                      const unsigned char* blue, unsigned char* index) {
  if (width < 1 || height < 1 || !red || !green || !blue || !index) return;
  const PaletteSet& set = *gSelected;
  std::size_t size = static_cast<std::size_t>(width) * height;
  // Cleared first because each channel adds its share: levels 255, 51 and 0 in the 216 set give 5
  // + 6 + 0 = 11.
  std::memset(index, 0, size);
  const unsigned char* planes[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    diffuse(width, height, planes[c], set, [&](std::size_t at, int level) {
      index[at] = static_cast<unsigned char>(index[at] + set.share[c][level]);
    });
  if (gExtraCount == 0) return;
  // Compares the source pixels, not the dithered ones, so only an exact match takes an extra
  // index. Of duplicate extra colours the first wins.
  for (std::size_t at = 0; at < size; ++at)
    for (int k = 0; k < gExtraCount; ++k)
      if (red[at] == gExtra[k].r && green[at] == gExtra[k].g && blue[at] == gExtra[k].b) {
        index[at] = static_cast<unsigned char>(set.uniform + k);
        break;
      }
}

void zopColorDitherRgb(int width, int height, unsigned char* red, unsigned char* green,
                       unsigned char* blue) {
  if (width < 1 || height < 1 || !red || !green || !blue) return;
  std::size_t size = static_cast<std::size_t>(width) * height;
  // Each pass fills all of it before the copy back, so one buffer serves the three planes.
  std::vector<unsigned char> out(size);
  for (unsigned char* plane : {red, green, blue}) {
    diffuse(width, height, plane, *gSelected,
            [&](std::size_t at, int level) { out[at] = static_cast<unsigned char>(level); });
    std::memcpy(plane, out.data(), size);
  }
}
