// Vector text: the built-in stroke font's fixed rows and metrics, widths and the byte map,
// sizes, directions, transforms, alignment of single and multiple lines, bounds, and the
// font-file loader with bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recording_driver.h"
#include "vek.h"
#include "vekvfont.h"

namespace {

// Draws short strings on a canvas whose driver logs its calls, then compares the logged polylines
// point by point with expected text. Tests that draw set up a RecCanvas first, and polylines()
// empties the log, draws and hands back the "poly" entries. Size, direction, transform, alignment
// and font stay in force from one call to the next, so an expectation depends on the statements
// before it in the same test. The loader tests write small font files to the temporary folder, or
// read one from memory, and judge the result by character size, strokes and glyph fields.
const char* kFontFile = "../../drawing/fonts/simplex2.vfn";

struct RecCanvas {
  vekCanvas* canvas;
  RecCanvas() {
    canvas = vekCreateCanvas(rec::handle(), "200x200");
    vekActivate(canvas);
    // Creating and activating the canvas may log calls of their own; they are dropped so that a
    // test sees just what it draws.
    rec::log().clear();
  }
  ~RecCanvas() { vekKillCanvas(canvas); }
};

// Empties the log before drawing, so the result holds this string's polylines alone and entries
// from earlier calls are lost.
std::vector<std::string> polylines(const char* text, int x = 0, int y = 0) {
  rec::log().clear();
  vekVectorText(x, y, text);
  return rec::calls("poly ");
}

// Overwrites a file of the same name and returns its full path. The body goes through fputs, so it
// ends at the first zero byte.
std::string writeFile(const std::string& name, const std::string& body) {
  std::string path = testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(body.c_str(), f);
  std::fclose(f);
  return path;
}

TEST(VectorText, BuiltInFontHasTheFixedRowsAndMetrics) {
  EXPECT_EQ(vekSimplexMetrics.height, 28);
  EXPECT_EQ(vekSimplexMetrics.top, 28);
  EXPECT_EQ(vekSimplexMetrics.middle, 14);
  EXPECT_EQ(vekSimplexMetrics.bottom, -7);
  int withStrokes = 0;
  for (int c = 0; c < 256; c++) {
    const vekVectorGlyph& g = vekSimplexFont[c];
    if (g.count) withStrokes++;
    // Codes 33 to 254 have strokes and the rest have none, which gives the 254 - 33 + 1 = 222
    // glyphs counted below.
    EXPECT_EQ(g.count > 0, c >= 33 && c <= 254) << c;
    for (int i = 0; i < g.count; i++) {
      // Strokes are packed three signed bytes apiece: the operation, then x, then y.
      const signed char* s = g.strokes + 3 * i;
      EXPECT_TRUE(s[0] == 'm' || s[0] == 'l');
      // A glyph has to open with a move, since a line needs a point to start from.
      if (i == 0) {
        EXPECT_EQ(s[0], 'm') << c;
      }
      EXPECT_TRUE(s[1] >= -1 && s[1] <= 25 && s[2] >= -7 && s[2] <= 28) << c;
    }
  }
  EXPECT_EQ(withStrokes, 222);
  EXPECT_EQ(vekSimplexFont[' '].advance, 12);
  EXPECT_EQ(vekSimplexFont['B'].advance, 17);
  RecCanvas c;
  struct Row {
    const char* text;
    int advance;
    std::vector<std::string> polys;
  };
  // The A yields two polylines because a move in the middle of a glyph ends one and begins the
  // next.
  for (const Row& r : std::vector<Row>{
           {"A", 19, {"poly 1 16,0 8,21 0,0", "poly 1 3,7 13,7"}},
           {"1", 14, {"poly 1 0,17 2,18 5,21 5,0"}},
           {"-", 22, {"poly 1 0,9 18,9"}},
           {"l", 4, {"poly 1 0,21 0,0"}},
           {".", 6, {"poly 1 1,2 0,1 1,0 2,1 1,2"}}}) {
    EXPECT_EQ(polylines(r.text), r.polys) << r.text;
    EXPECT_EQ(vekSimplexFont[static_cast<unsigned char>(r.text[0])].advance, r.advance);
  }
}

TEST(VectorText, WidthsSizesAndTheByteMap) {
  RecCanvas c;
  // -1 asks for the size without changing it; an unscaled font reports its metric height.
  EXPECT_EQ(vekVectorCharSize(-1), 28);
  int w, h;
  // Every character adds its advance plus 1 of spacing, the last one too: (19 + 1) + (17 + 1) =
  // 38. A space adds 12 + 1 = 13.
  vekGetVectorTextSize("AB", &w, &h);
  EXPECT_EQ(w, 38);
  EXPECT_EQ(h, 28);
  vekGetVectorTextSize("A B", &w, nullptr);
  EXPECT_EQ(w, 38 + 13);
  // é is the glyph at 130; 0x80 is the question mark; 0x95 has no strokes and advances by the
  // character spacing only.
  vekGetVectorTextSize("\xE9", &w, nullptr);
  EXPECT_EQ(w, vekSimplexFont[130].advance + 1);
  rec::log().clear();
  vekVectorText(0, 0, "\xE9");
  size_t strokesE = 0;
  // A point is written as x,y, so the commas count the points, and each stroke of the glyph must
  // give exactly one.
  for (const auto& p : rec::calls("poly ")) strokesE += std::count(p.begin(), p.end(), ',');
  EXPECT_EQ(strokesE, static_cast<size_t>(vekSimplexFont[130].count));
  EXPECT_EQ(polylines("\x80"), polylines("?"));
  EXPECT_TRUE(polylines("\x95").empty());
  vekGetVectorTextSize("\x95", &w, nullptr);
  EXPECT_EQ(w, 1);
  // Twice the size doubles every stroke.
  EXPECT_EQ(vekVectorCharSize(56), 28);
  EXPECT_EQ(polylines("A"), (std::vector<std::string>{"poly 1 32,0 16,42 0,0", "poly 1 6,14 26,14"}));
  EXPECT_EQ(vekVectorCharSize(-1), 56);
  // The string is fitted to 76 by 14. The factors are taken against its unscaled 38 by 28, not
  // against the doubled size set above.
  vekVectorTextSize(76, 14, "AB");  // x doubled, y halved
  vekGetVectorTextSize("AB", &w, &h);
  EXPECT_EQ(w, 76);
  EXPECT_EQ(h, 14);
}

TEST(VectorText, DirectionTransformAndBounds) {
  RecCanvas c;
  // A baseline pointing straight up turns (x, y) into (-y, x), so the top of the l at 0,21 lands
  // on -21,0. The second l starts 4 + 1 = 5 further along, which is now upwards.
  vekVectorTextDirection(0, 0, 0, 10);
  EXPECT_EQ(polylines("ll"), (std::vector<std::string>{"poly 1 -21,0 0,0", "poly 1 -21,5 0,5"}));
  vekVectorTextDirection(3, 3, 3, 3);  // two equal points leave it
  EXPECT_EQ(polylines("l"), (std::vector<std::string>{"poly 1 -21,0 0,0"}));
  vekVectorTextDirection(0, 0, 1, 0);
  const double m[6] = {0, 1, 0, 2, 0, 100};  // y' = y, x' = 2x + 100
  double* previous = vekVectorTextTransform(m);
  EXPECT_EQ(previous[0], 1);
  EXPECT_EQ(previous[4], 1);
  // The dash runs from 0,9 to 18,9, so its right end lands on 2 * 18 + 100 = 136 while y stays at
  // 9.
  EXPECT_EQ(polylines("-"), (std::vector<std::string>{"poly 1 100,9 136,9"}));
  // Null removes the transform and returns the matrix it replaces, recognised by its offset of
  // 100. The bounds below rely on this reset.
  EXPECT_EQ(vekVectorTextTransform(nullptr)[5], 100);
  int r[8];
  // Four corners as x,y pairs, starting at the bottom left. The box is 38 wide from x = 10 and 28
  // high from y = 20 - 7 = 13, because the font reaches 7 below the baseline.
  vekGetVectorTextBounds("AB", 10, 20, r);
  EXPECT_EQ((std::vector<int>(r, r + 8)), (std::vector<int>{10, 13, 48, 13, 48, 41, 10, 41}));
  vekTextAlignment(VEK_CENTER);
  vekGetVectorTextBounds("AB", 10, 20, r);
  // Centring moves the box left by half its width, 38 / 2 = 19, and lowers the baseline by 10; the
  // box still begins 7 below that.
  EXPECT_EQ(r[0], 10 - 19);
  EXPECT_EQ(r[1], 20 - 10 - 7);
}

TEST(VectorText, AlignmentOfSeveralLines) {
  RecCanvas c;
  for (int align : {VEK_CENTER, VEK_SOUTH, VEK_NORTH}) {
    vekTextAlignment(align);
    rec::log().clear();
    vekMultiLineVectorText(50, 50, "l\nl\nl");
    auto multi = rec::calls("poly ");
    ASSERT_EQ(multi.size(), 3u);
    // Lines are 36 apart, so three of them span 72. South raises the first by all of it to leave
    // the last on the given point, centre raises it by half, and north leaves it there.
    int lift = align == VEK_CENTER ? 36 : align == VEK_SOUTH ? 72 : 0;
    EXPECT_EQ(multi[0], polylines("l", 50, 50 + lift)[0]) << align;
    EXPECT_EQ(multi[2], polylines("l", 50, 50 + lift - 72)[0]) << align;
  }
  rec::log().clear();
  // A single line of 500 characters draws nothing at all instead of being cut short.
  std::string longText(500, 'l');
  vekMultiLineVectorText(0, 0, longText.c_str());
  EXPECT_TRUE(rec::calls("poly ").empty());
}

TEST(VectorFontFile, TheFontFileIsTheBuiltInTable) {
  RecCanvas c;
  const char* sample = "The quick brown fox, 0123456789 \xE9\xE7\xC3 {}[]";
  // Taken before the file is loaded, as the load replaces the font that polylines() draws with.
  auto builtIn = polylines(sample);
  ASSERT_NE(vekVectorFont(kFontFile), nullptr);
  EXPECT_EQ(polylines(sample), builtIn);
  EXPECT_EQ(vekVectorCharSize(-1), 28);
}

TEST(VectorFontFile, LoadsNamedAndUnnamedFontsOnce) {
  RecCanvas c;
  // The header's first number is the height. A glyph line starts with code and advance and ends
  // with the stroke count, followed by that many lines of operation, x and y.
  std::string path = writeFile("vf_one.vfn", "Test Font\n10 10 5 -2\n65 7 3 2\nm 0 0\nl 5 10\n");
  ASSERT_NE(vekVectorFont(path.c_str()), nullptr);
  EXPECT_EQ(vekVectorCharSize(-1), 10);
  EXPECT_EQ(polylines("A"), (std::vector<std::string>{"poly 1 0,0 5,10"}));
  EXPECT_TRUE(polylines("B").empty());  // codes not listed are empty
  // With the file gone, the second load can succeed only from what was kept of the first.
  std::remove(path.c_str());
  EXPECT_NE(vekVectorFont(path.c_str()), nullptr);  // the same name is not read again
  // A first line of four integers is the header; the name is then "Unknown". A name that
  // starts with a digit is still a name.
  std::string bare = writeFile("vf_two.vfn", "20 20 10 -5\r\n66 4 2 1\r\nm 1 1\r\n");
  ASSERT_NE(vekVectorFont(bare.c_str()), nullptr);
  EXPECT_EQ(vekVectorCharSize(-1), 20);
  std::string digit = writeFile("vf_three.vfn", "3D Font\n12 12 6 -3\n");
  ASSERT_NE(vekVectorFont(digit.c_str()), nullptr);
  EXPECT_EQ(vekVectorCharSize(-1), 12);
  // NULL goes back to the built-in font.
  EXPECT_NE(vekVectorFont(nullptr), nullptr);
  EXPECT_EQ(vekVectorCharSize(-1), 28);
}

TEST(VectorFontFile, BadFilesLeaveTheBuiltInFont) {
  RecCanvas c;
  auto builtIn = polylines("A");
  const char* bad[] = {
      "",                                    // no header
      "Name only\n",                         // no header after the name
      "0 10 5 -2\n",                         // zero height
      "10 10 5 -2\n300 5 2 1\nm 0 0\n",      // code outside 0-255
      "10 10 5 -2\n65 5 2 -1\n",             // negative count
      "10 10 5 -2\n65 5 2 3\nm 0 0\nl 1 1\n",  // a stroke missing
      "10 10 5 -2\n65 5 2 1\nx 0 0\n",       // unknown operation
      "10 10 5 -2\n65 5 2 999999999\nm 0 0\n",
  };
  int n = 0;
  for (const char* body : bad) {
    // Every body gets a file name of its own, because a name that was loaded once is not read
    // again.
    std::string path = writeFile("vf_bad" + std::to_string(n++) + ".vfn", body);
    EXPECT_EQ(vekVectorFont(path.c_str()), nullptr) << body;
    // Checked after every file, so a load that fails halfway cannot leave its metrics or glyphs in
    // use.
    EXPECT_EQ(vekVectorCharSize(-1), 28);
    EXPECT_EQ(polylines("A"), builtIn);
  }
  EXPECT_EQ(vekVectorFont("no/such/font.vfn"), nullptr);
  std::string longName(5000, 'x');
  EXPECT_EQ(vekVectorFont(longName.c_str()), nullptr);
}

TEST(VectorFontFile, ReaderKeepsTheNameAndReplacesRepeatedCodes) {
  // The name is cut to 255 characters, and the rest of its line must be skipped for the header to
  // be found. Code 65 comes twice; the second entry sets both advance and count.
  std::string body = std::string(300, 'N') + "\n8 8 4 -2\n65 3 1 1\nm 0 0\n65 5 2 2\nl 1 1\nl 2 2\n";
  FILE* f = fmemopen(body.data(), body.size(), "r");
  vekVectorFontData* font = vekVectorFontRead(f);
  // The stream is closed before the font is examined, so the font may not depend on it. The caller
  // owns the returned font and deletes it.
  std::fclose(f);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::strlen(font->name), 255u);
  EXPECT_EQ(font->glyphs['A'].advance, 5);
  EXPECT_EQ(font->glyphs['A'].count, 2);
  EXPECT_EQ(font->metrics.height, 8);
  delete font;
}

}  // namespace
