// Software TrueType text and estimated metrics: the font search through the user's fonts
// folder, sizes in pixels, advances against the platform's own text extents, drawing with both
// opacities, the text clip on canvases of either direction, and the estimates.
#include <gtest/gtest.h>

#include <win32/gdi.h>
#include <win32/testing.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "imagergb_fixture.h"
#include "recording_driver.h"
#include "vek.h"
#include "vekestimate.h"
#include "veksim.h"
#include "vektruetype.h"

namespace fs = std::filesystem;

namespace {

const char* kShellFolders = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* kLiberation = "/usr/share/fonts/truetype/liberation/";

// Folders made by this process, removed when it ends.
struct Folders {
  std::vector<fs::path> made;
  ~Folders() {
    std::error_code ec;
    for (const auto& d : made) fs::remove_all(d, ec);
  }
} gFolders;

// A fonts folder holding the Windows-named links given, made the user's fonts folder.
std::string fontsFolder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& links) {
  // One folder per process: the test cases run in parallel.
  fs::path dir = fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  gFolders.made.push_back(dir);
  for (const auto& [link, target] : links) fs::create_symlink(std::string(kLiberation) + target, dir / link);
  plat_test_set_registry_string(kShellFolders, "Fonts", dir.c_str());
  return dir.string();
}

void useStandardFonts() {
  fontsFolder("fonts_std", {{"cour.ttf", "LiberationMono-Regular.ttf"},
                            {"arial.ttf", "LiberationSans-Regular.ttf"},
                            {"arialbd.ttf", "LiberationSans-Bold.ttf"},
                            {"timesbi.ttf", "LiberationSerif-BoldItalic.ttf"}});
}

TEST(TrueType, NothingIsDrawnOrMeasuredBeforeAFontOpened) {
  fontsFolder("fonts_none", {});
  RgbCanvas c(40, 20);
  int w = -5, h = -5, mw = -5, fh = -5, a = -5, d = -5;
  vekTextSize("abc", &w, &h);
  vekFontDim(&mw, &fh, &a, &d);
  // The front end gives zero for what the slots did not write.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(fh, 0);
  vekText(5, 5, "abc");
  EXPECT_TRUE(c.inked().empty());
  int tf, st, sz;
  vekFont(VEK_HELVETICA, VEK_BOLD, 20);
  vekGetFont(&tf, &st, &sz);
  EXPECT_EQ(tf, VEK_SYSTEM);  // no font ever opened: the canvas keeps its values
  EXPECT_EQ(sz, 12);
}

// Opening a font checks it and gives its line metrics at once; the glyphs are rendered at the
// first need, from the last font opened successfully.
TEST(TrueType, GlyphsAreRenderedWhenFirstNeeded) {
  useStandardFonts();
  vekTrueTypeFont* f = vekTrueTypeNew();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vekTrueTypeOpen(f, "cour.ttf", 12, 4.0, 4.0), 1);
  EXPECT_EQ(f->not_loaded, 0);
  EXPECT_GT(f->line_height, 0);
  EXPECT_GT(f->ascent, 0);
  EXPECT_EQ(f->glyphs['A'].has_bitmap, 0);
  const int height = f->line_height;
  EXPECT_EQ(vekTrueTypeOpen(f, "zk-no-such-font.ttf", 30, 4.0, 4.0), 0);  // the first stays
  EXPECT_EQ(f->line_height, height);
  vekTrueTypeReady(f);
  EXPECT_EQ(f->glyphs['A'].has_bitmap, 1);
  EXPECT_GT(f->glyphs['A'].advance, 0);
  EXPECT_EQ(f->line_height, height);
  vekTrueTypeFont* eager = vekTrueTypeNew();
  ASSERT_EQ(vekTrueTypeOpen(eager, "cour.ttf", 12, 4.0, 4.0), 1);
  vekTrueTypeReady(eager);
  for (int c = 0; c < 256; c++) {
    const vekTrueTypeGlyph &a = f->glyphs[c], &b = eager->glyphs[c];
    ASSERT_EQ(a.has_bitmap, b.has_bitmap) << c;
    EXPECT_EQ(a.advance, b.advance) << c;
    if (a.has_bitmap) {
      EXPECT_EQ(std::memcmp(a.bitmap, b.bitmap, static_cast<size_t>(a.width) * a.rows), 0) << c;
    }
  }
  EXPECT_EQ(f->max_width, eager->max_width);
  vekTrueTypeKill(eager);
  vekTrueTypeKill(f);
}

TEST(TrueType, FontsAreFoundInTheUsersFontsFolder) {
  useStandardFonts();
  RgbCanvas c(200, 60);
  vekFont(VEK_TIMES_ROMAN, VEK_BOLD_ITALIC, 12);
  int tf, st, sz;
  vekGetFont(&tf, &st, &sz);
  EXPECT_EQ(tf, VEK_TIMES_ROMAN);
  EXPECT_EQ(st, VEK_BOLD_ITALIC);
  int w = 0, h = 0;
  vekTextSize("Hello", &w, &h);
  EXPECT_GT(w, 20);
  EXPECT_GT(h, 10);
  // A face that is not there keeps the glyphs of the last one but takes the new values.
  vekFont(VEK_TIMES_ROMAN, VEK_PLAIN, 12);
  int w2 = 0;
  vekTextSize("Hello", &w2, nullptr);
  EXPECT_EQ(w2, w);
  vekGetFont(&tf, &st, nullptr);
  EXPECT_EQ(st, VEK_PLAIN);
}

TEST(TrueType, PixelSizesBecomePoints) {
  useStandardFonts();
  RgbCanvas c(100, 40);
  int h20 = 0, h15 = 0, w20 = 0, w15 = 0;
  vekFont(VEK_HELVETICA, VEK_PLAIN, -20);  // 5.29 mm x 2.84 = 15 points
  vekTextSize("Width", &w20, &h20);
  vekFont(VEK_HELVETICA, VEK_PLAIN, 15);
  vekTextSize("Width", &w15, &h15);
  EXPECT_EQ(h20, h15);
  EXPECT_EQ(w20, w15);
}

TEST(TrueType, AdvancesEqualThePlatformsTextExtents) {
  useStandardFonts();
  RgbCanvas c(300, 40);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const char* text = "Hello, World! AWmi 0123";
  for (int points : {9, 12, 18, 24}) {
    vekFont(VEK_HELVETICA, VEK_PLAIN, points);
    int w = 0;
    vekTextSize(text, &w, nullptr);
    int ppem = points * 96 / 72;  // 3.78 pixels per mm gives 96 dots per inch
    HFONT f = CreateFontA(-ppem, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &s));
    EXPECT_EQ(w, s.cx) << points;
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(dc);
}

TEST(TrueType, OpaqueTextPaintsItsBoxAndTransparentTextOnlyItsGlyphs) {
  useStandardFonts();
  RgbCanvas c(120, 40);
  vekFont(VEK_HELVETICA, VEK_PLAIN, 12);
  vekBackground(vekEncodeColor(0, 0, 255));
  vekClear();
  vekBackground(vekEncodeColor(0, 255, 0));
  vekBackOpacity(VEK_OPAQUE);
  vekTextAlignment(VEK_SOUTH_WEST);
  int w = 0, h = 0;
  vekTextSize("Ab", &w, &h);
  vekText(10, 10, "Ab");
  int green = 0, black = 0, blue = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 120; x++) {
      vekColor v = c.at(x, y);
      green += v == 0x00FF00;
      black += v == 0;
      blue += v == 0x0000FF;
      if (x < 10 || y < 10 || y >= 10 + h || x > 10 + w) {
        EXPECT_EQ(v, 0x0000FFu) << x << "," << y;
      }
    }
  EXPECT_GT(black, 10);
  EXPECT_EQ(green + black, (w + 1) * h);  // the box is one column wider than the text
  vekClear();
  vekBackground(0xFF0000);
  vekBackOpacity(VEK_TRANSPARENT);
  vekText(10, 10, "Ab");
  int red = 0;
  black = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 120; x++) red += c.at(x, y) == 0xFF0000, black += c.at(x, y) == 0;
  EXPECT_EQ(red, 0);
  EXPECT_GT(black, 10);
}

TEST(TrueType, NativeFontNamesAFileAndASize) {
  useStandardFonts();
  RgbCanvas c(60, 30);
  int h0 = 0, h1 = 0;
  vekNativeFont("arialbd.ttf, 30");
  vekTextSize("x", nullptr, &h0);
  EXPECT_GT(h0, 30);
  for (const char* bad : {"", ", 12", "arial.ttf, 0", "arial.ttf", "missing.ttf, 12"}) {
    vekNativeFont(bad);
    vekTextSize("x", nullptr, &h1);
    EXPECT_EQ(h1, h0) << bad;
  }
  std::string longName(3000, 'a');
  longName += ", 12";
  vekNativeFont(longName.c_str());
  vekTextSize("x", nullptr, &h1);
  EXPECT_EQ(h1, h0);
}

// The recording driver measures 6 pixels per character and 10 per line (ascent 8, descent 2).
std::vector<std::string> clippedText(bool inverted, int x, int y, const char* text) {
  vekCanvas* cv = vekCreateCanvas(rec::handle(), inverted ? "100x100 inv" : "100x100");
  vekActivate(cv);
  vekSimulate(VEK_SIM_CLIPAREA);
  vekClipArea(20, 80, 20, 80);
  vekClip(VEK_CLIPAREA);
  vekTextAlignment(VEK_SOUTH_WEST);
  rec::log().clear();
  vekText(x, y, text);
  auto out = rec::calls("text ");
  EXPECT_EQ(vekTextAlignment(VEK_QUERY), VEK_SOUTH_WEST);
  EXPECT_EQ(vekClip(VEK_QUERY), VEK_CLIPAREA);
  vekKillCanvas(cv);
  return out;
}

TEST(TrueTypeClip, TextAcrossTheLeftEdgeStartsAtItsFirstCharacterInside) {
  for (bool inverted : {false, true}) {
    SCOPED_TRACE(inverted);
    // 10 characters from x = 5 to 64: the tail from character 3 starts at 23.
    int row = inverted ? 100 - 40 - 1 : 40;
    EXPECT_EQ(clippedText(inverted, 5, 40, "abcdefghij"),
              (std::vector<std::string>{"text 23 " + std::to_string(row) + " defghij"}));
    EXPECT_EQ(clippedText(inverted, 20, 40, "abcdefghij"),
              (std::vector<std::string>{"text 20 " + std::to_string(row) + " abcdefghij"}));
    // Across the right edge: the head that ends before it, anchored at its right end.
    EXPECT_EQ(clippedText(inverted, 50, 40, "abcdefghij"),
              (std::vector<std::string>{"text 80 " + std::to_string(row) + " abcde"}));
    // Across the top or the bottom edge: nothing at all.
    EXPECT_TRUE(clippedText(inverted, 30, 75, "abc").empty());
    EXPECT_TRUE(clippedText(inverted, 30, 15, "abc").empty());
    EXPECT_TRUE(clippedText(inverted, 30, 90, "abc").empty());
  }
}

TEST(EstimatedMetrics, HelveticaTenPointsOnFourPixelsPerMillimetre) {
  vekCanvas* cv = vekCreateCanvas(rec::handle(), "100x100");  // 4 pixels per mm
  vekActivate(cv);
  vekEstimateFont(VEK_HELVETICA, VEK_PLAIN, 10);
  int w, h, mw, fh, a, d;
  vekEstimateTextSize("AW", &w, &h);
  EXPECT_EQ(w, 9 + 14);
  EXPECT_EQ(h, 17);
  vekEstimateFontDim(&mw, &fh, &a, &d);
  EXPECT_EQ(fh, 17);
  EXPECT_EQ(a, 13);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(mw, 15);  // floor(14.11 x 1.05 + 0.5)
  vekEstimateTextSize("ab\ncde", &w, &h);
  int w3;
  vekEstimateTextSize("cde", &w3, nullptr);
  EXPECT_EQ(w, w3);
  EXPECT_EQ(h, 34);
  // Monospaced: every character 0.6 of the size; other typefaces keep the rule.
  vekEstimateFont(VEK_COURIER, VEK_BOLD, 10);
  vekEstimateTextSize("iiii", &w, nullptr);
  EXPECT_EQ(w, 4 * 8);
  vekEstimateFontDim(&mw, nullptr, nullptr, nullptr);
  EXPECT_EQ(mw, 11);
  vekEstimateFont(7, VEK_PLAIN, 10);
  vekEstimateTextSize("iiii", &w, nullptr);
  EXPECT_EQ(w, 4 * 8);
  // Pixel sizes: -20 pixels on 4 pixels per mm is floor(5 x 2.84 + 0.5) = 14 points.
  vekEstimateFont(VEK_TIMES_ROMAN, VEK_PLAIN, -20);
  vekEstimateFontDim(nullptr, &fh, nullptr, nullptr);
  EXPECT_EQ(fh, static_cast<int>(std::floor(14 * 0.35277777777777775 * 4 * 1.2 + 0.5)));
  EXPECT_EQ(vekHelveticaWidths[0][0], 0);
  EXPECT_EQ(vekTimesWidths['W'][2], 80);
  EXPECT_EQ(vekHelveticaWidths[0xE9][1], 60);
  vekKillCanvas(cv);
}

}  // namespace
