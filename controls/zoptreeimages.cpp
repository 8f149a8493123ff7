// The tree's default node images and its drag cursor, drawn as character maps ('.' is the
// background index 1, digits the other indices) and registered under their names.
#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "zopattrib.h"
#include "zoptreeint.h"

namespace {

// Turns pictures typed as text into palette images and registers them by name, so that they can be
// referred to by a string. Each picture is a fixed array of strings whose widths are checked while
// compiling. makeImage converts the characters to pixel indices, creates the image, attaches its
// colours and registers it last. zopTreeMakeImages does this picture by picture with a matching
// colour list, so a new digit in a picture needs a new colour in its list.
template <size_t H>
using Picture = std::array<std::string_view, H>;

// Also catches missing rows: an array with too few initialisers is filled up with empty views,
// whose size 0 differs from the width.
template <size_t H>
constexpr bool rowsOf(const Picture<H>& p, size_t width) {
  for (std::string_view row : p)
    if (row.size() != width) return false;
  return true;
}

constexpr Picture<16> kLeaf = {
    "................", "................", "......2222......", "....22333322....",
    "...2334444332...", "...3445665443...", "..234566776432..", "..234567776432..",
    "..234566766432..", "..234456665432..", "...3445555443...", "...2334444332...",
    "....22333322....", "......2222......", "................", "................",
};
// Uses the digits 2 to 8, so its list below holds seven colours; kExpanded stops at 6 and has
// five.
constexpr Picture<16> kCollapsed = {
    "................", "................", "..33333.........", ".3566653........",
    "3777777333333...", "3888888888883...", "3577777777742...", "3577777777742...",
    "3577777777742...", "3577777777742...", "3577777777742...", "3577777777742...",
    "3444444444442...", ".22222222222....", "................", "................",
};
constexpr Picture<16> kExpanded = {
    "................", "................", "..44444.........", ".4355534........",
    "4333333444444...", "436666666664....", "4364444444444444", "436455555555554.",
    "43645555555554..", "4345555555554...", "434555555554....", "44555555554.....",
    "4222222222244...", ".44444444444....", "................", "................",
};
constexpr Picture<16> kBlank = {
    "................", "..2222222222....", "..2666666662....", "..26666666622...",
    "..266666666262..", "..2666666662222.", "..2666666666652.", "..2666666666652.",
    "..2666666666652.", "..2666666666652.", "..2666666666652.", "..2666666666652.",
    "..2666666666652.", "..2555555555552.", "..2222222222224.", "...344444444443.",
};
// The outline of kBlank with runs of 3 as lines, so both can share one colour list.
constexpr Picture<16> kPaper = {
    "................", "..2222222222....", "..2666666662....", "..26333336622...",
    "..266666666262..", "..2633333662222.", "..2666666666652.", "..2633333333652.",
    "..2666666666652.", "..2633333333652.", "..2666666666652.", "..2633333333652.",
    "..2666666666652.", "..2555555555552.", "..2222222222224.", "...344444444443.",
};
// An arrow at the top left above a small dotted box; '0' is the transparent background.
constexpr Picture<24> kDragCursor = {
    "1000000000000000", "1100000000000000", "1210000000000000", "1221000000000000",
    "1222100000000000", "1222210000000000", "1222221000000000", "1222222100000000",
    "1222222210000000", "1222222221000000", "1222221111100000", "1221221000000000",
    "1210122100000000", "1100122100000000", "1000012210000000", "0000012210000000",
    "0000001100000000", "0000000000000000", "0000101010101000", "0000000000000000",
    "0000100000001000", "0000000000000000", "0000101010101000", "0000000000000000",
};
// makeImage reads 16 characters from each row without a bounds check, so a shorter row must stop
// the build here.
static_assert(rowsOf(kLeaf, 16) && rowsOf(kCollapsed, 16) && rowsOf(kExpanded, 16) &&
              rowsOf(kBlank, 16) && rowsOf(kPaper, 16) && rowsOf(kDragCursor, 16));

template <size_t H>
Zhandle* makeImage(const char* name, const Picture<H>& picture,
                   std::initializer_list<const char*> colours, bool background) {
  unsigned char pixels[16 * H];
  for (size_t y = 0; y < H; ++y)
    for (size_t x = 0; x < 16; ++x) {
      char c = picture[y][x];
      // Pixels go row by row from the top: the character at x 3, y 2 lands in pixels[35].
      pixels[y * 16 + x] = static_cast<unsigned char>(c == '.' ? 1 : c - '0');
    }
  Zhandle* image = ZopImage(16, static_cast<unsigned>(H), pixels, sizeof pixels);
  if (!image) return nullptr;
  // Index 1 is the background of the node images; their own colours start at 2.
  unsigned index = background ? 2 : 0;
  if (background) ZopSetAttribute(image, "1", "255 255 255");
  // The keys are decimal palette indices. For IMGLEAF "56 56 56" gets key "2" and "222 222 222"
  // key "7"; for the cursor "BGCOLOR" gets key "0".
  for (const char* colour : colours) {
    char key[8];
    std::snprintf(key, sizeof key, "%u", index++);
    ZopSetAttribute(image, key, colour);
  }
  ZopSetHandle(name, image);
  return image;
}

}  // namespace

void zopTreeMakeImages() {
  // The hot spot is the top left pixel, where the arrow's tip is drawn. It is skipped when the
  // image could not be created.
  if (Zhandle* cursor = makeImage("treeDragCursor", kDragCursor,
                                  {"BGCOLOR", "0 0 0", "255 255 255"}, false))
    ZopSetAttribute(cursor, "HOTSPOT", "0:0");
  makeImage("IMGLEAF", kLeaf,
            {"56 56 56", "99 99 99", "128 128 128", "161 161 161", "192 192 192", "222 222 222"},
            true);
  makeImage("IMGCOLLAPSED", kCollapsed,
            {"156 156 0", "0 0 0", "206 206 99", "255 255 206", "255 206 156", "255 255 156",
             "247 247 247"},
            true);
  makeImage("IMGEXPANDED", kExpanded,
            {"156 156 0", "255 255 156", "0 0 0", "255 206 156", "206 206 99"}, true);
  // The fourth letter picks the picture: 'B' in IMGBLANK, 'P' in IMGPAPER.
  for (const char* name : {"IMGBLANK", "IMGPAPER"})
    makeImage(name, name[3] == 'B' ? kBlank : kPaper,
              {"000 000 000", "119 119 119", "136 136 136", "187 187 187", "255 255 255"}, true);
}
