// The CGM driver: data strings, the metafile's structure, picture extents and the slots' elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgm.h"
#include "cgm_lister.h"
#include "vekdrv.h"

using cgmtest::Element;

namespace {

// Owns the temporary output of one test. The path depends only on the process id and a fixed name,
// so every instance in this process has the same one: keep one alive at a time, since the
// destructor deletes the file by that path.
struct Metafile {
  std::string path = cgmtest::tempPath("driver.cgm");
  ~Metafile() { std::remove(path.c_str()); }
  std::vector<Element> elements() {
    // A truncated file fails the expectation, but the elements parsed so far are still returned. A
    // missing file reads as zero bytes, which leaves `ok` true and the list empty, so callers
    // check sizes themselves.
    bool ok = false;
    auto e = cgmtest::list(cgmtest::readFile(path), &ok);
    EXPECT_TRUE(ok);
    return e;
  }
};

// Creates a canvas from "<path> <words>", runs `draw` on it active, kills it.
template <class F>
bool make(Metafile& m, const std::string& words, F draw) {
  // The path comes first in the data string and the words under test follow it. When the canvas is
  // refused, `draw` never runs and the caller gets false.
  vekCanvas* c = vekCreateCanvas(vekContextCgm(), (m.path + " " + words).c_str());
  if (!c) return false;
  vekActivate(c);
  draw(c);
  // Killing the canvas before returning lets callers read the file with its closing elements in
  // place.
  vekKillCanvas(c);
  return true;
}

// Copies the matches in file order, so front and back are the first and last occurrence.
std::vector<Element> find(const std::vector<Element>& e, int cls, int id) {
  std::vector<Element> out;
  for (const auto& x : e)
    if (x.cls == cls && x.id == id) out.push_back(x);
  return out;
}

// The VDC EXTENTs of a binary metafile with 16-bit VDC.
std::vector<std::vector<long>> extents(Metafile& m) {
  std::vector<std::vector<long>> out;
  for (const auto& x : find(m.elements(), 2, 6)) {
    std::vector<long> v;
    // Each corner value is a signed big-endian pair of bytes, at offsets 0, 2, 4 and 6; a shorter
    // parameter list makes `be` throw.
    for (int i = 0; i < 4; i++) v.push_back(cgmtest::be(x.params, size_t(2 * i), 2));
    out.push_back(v);
  }
  return out;
}

// Elements of the last picture body, without the metafile's closing elements.
std::vector<Element> body(const std::vector<Element>& e) {
  // Moves past each BEGIN PICTURE BODY (class 0, id 4), so the last one wins. Without any, it
  // stays 0 and the whole list is kept up to the closing class 0 elements.
  size_t start = 0;
  for (size_t i = 0; i < e.size(); i++)
    if (e[i].cls == 0 && e[i].id == 4) start = i + 1;
  std::vector<Element> out(e.begin() + long(start), e.end());
  while (!out.empty() && out.back().cls == 0) out.pop_back();
  return out;
}

TEST(CgmDriver, DataStrings) {
  // The expected size is in pixels: "100x50" with the factor 2 gives 200 x 100, and a lone -p32
  // gives 2^31 - 1 each way.
  struct Case {
    const char* words;
    bool ok;
    int width, height;
  } cases[] = {
      {"", true, 32767, 32767},
      {"-t 100x50 2", true, 200, 100},
      {"100x50 -p32", true, 100, 50},
      {"-p32", true, 2147483647, 2147483647},
      {"-p8", true, 127, 127},
      {"0x0", true, 32767, 32767},
      {"-p", false, 0, 0},
      {"-p12", false, 0, 0},
      {"-10x50", false, 0, 0},
      {"nanx5", false, 0, 0},
      {"inf", false, 0, 0},
      {"0", false, 0, 0},
      {"-p32 2", false, 0, 0},  // pixels overflow
      {"100x", false, 0, 0},
      {"words -that mean nothing", true, 32767, 32767},
  };
  for (const auto& k : cases) {
    // A new instance per case removes the previous file, so the check for a missing file after a
    // refusal can't find an old one.
    Metafile m;
    int w = 0, h = 0;
    // The size has to be queried inside the callback, while the canvas is still active.
    bool ok = make(m, k.words, [&](vekCanvas*) { vekGetCanvasSize(&w, &h, nullptr, nullptr); });
    EXPECT_EQ(ok, k.ok) << k.words;
    if (!k.ok) {
      EXPECT_EQ(std::fopen(m.path.c_str(), "rb"), nullptr) << "no file for " << k.words;
      continue;
    }
    EXPECT_EQ(w, k.width) << k.words;
    EXPECT_EQ(h, k.height) << k.words;
  }
  EXPECT_EQ(vekCreateCanvas(vekContextCgm(), nullptr), nullptr);
  EXPECT_EQ(vekCreateCanvas(vekContextCgm(), ""), nullptr);
  std::string long_word(300, 'a');
  EXPECT_EQ(vekCreateCanvas(vekContextCgm(), long_word.c_str()), nullptr);
}

TEST(CgmDriver, MetafileStructure) {
  Metafile m;
  ASSERT_TRUE(make(m, "", [](vekCanvas*) {}));
  auto e = m.elements();
  ASSERT_GE(e.size(), 20u);
  // Class and id pairs in file order, from BEGIN METAFILE into the first picture body. Entry 13 is
  // the font list checked below.
  const int expect[][2] = {{0, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9},
                           {1, 10}, {1, 11}, {1, 12}, {1, 13}, {0, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 4},
                           {2, 6}, {3, 5}, {3, 6}, {0, 4}, {3, 1}, {3, 2}, {3, 3}};
  for (size_t i = 0; i < std::size(expect); i++) {
    EXPECT_EQ(e[i].cls, expect[i][0]) << i;
    EXPECT_EQ(e[i].id, expect[i][1]) << i;
  }
  EXPECT_EQ(e.back().cls, 0);
  EXPECT_EQ(e.back().id, 2);
  EXPECT_EQ(e[e.size() - 2].id, 5);  // END PICTURE
  // The font list names 16 fonts, the first "SYSTEM".
  EXPECT_EQ(e[13].params[0], 6);
  // Byte 0 is the string's length, 6, so the name takes bytes 1 to 6.
  EXPECT_EQ(std::string(e[13].params.begin() + 1, e[13].params.begin() + 7), "SYSTEM");
}

TEST(CgmDriver, ExtentOfWhatWasDrawnOrOfTheClipAreas) {
  {
    Metafile m;
    ASSERT_TRUE(make(m, "", [](vekCanvas*) { vekLine(10, 20, 30, 5); }));
    // The extent is the lower left corner, then the upper right: the line's y values 20 and 5 come
    // out sorted.
    EXPECT_EQ(extents(m), (std::vector<std::vector<long>>{{10, 5, 30, 20}}));
  }
  {
    Metafile m;
    ASSERT_TRUE(make(m, "", [](vekCanvas*) {
      vekLine(10, 20, 30, 5);
      vekClipArea(0, 100, 0, 50);
    }));
    // The clip area is given as x range, then y range, and replaces the smaller box of the line.
    EXPECT_EQ(extents(m), (std::vector<std::vector<long>>{{0, 0, 100, 50}}));
  }
  {
    // Nothing drawn: the placeholder of the canvas size stays.
    Metafile m;
    ASSERT_TRUE(make(m, "", [](vekCanvas*) { vekMark(5, 5); }));
    EXPECT_EQ(extents(m), (std::vector<std::vector<long>>{{0, 0, 32767, 32767}}));
  }
  {
    Metafile m;
    ASSERT_TRUE(make(m, "", [](vekCanvas*) {
      vekLine(10, 20, 30, 5);
      vekFlush();
      vekLine(40, 40, 50, 50);
    }));
    // The second extent is the union of both lines, not the box of the second alone: drawn bounds
    // carry over a flush.
    EXPECT_EQ(extents(m), (std::vector<std::vector<long>>{{10, 5, 30, 20}, {10, 5, 50, 50}}));
  }
  {
    Metafile m;
    ASSERT_TRUE(make(m, "100x50", [](vekCanvas*) { vekLine(10, 20, 30, 5); }));
    // A size in the data string fixes the extent, whatever is drawn.
    EXPECT_EQ(extents(m), (std::vector<std::vector<long>>{{0, 0, 100, 50}}));
  }
}

TEST(CgmDriver, ClearTextExtentOverwritesThePlaceholder) {
  Metafile m;
  ASSERT_TRUE(make(m, "-t 100x50 2", [](vekCanvas*) {
    vekLine(1, 2, 3, 4);
    vekFlush();
  }));
  std::string s = cgmtest::readText(m.path);
  size_t first = s.find("VDC_EXT 0 0 200 100;\n");
  ASSERT_NE(first, std::string::npos) << s;
  // Searching from `first + 1` demands a second occurrence of the same extent.
  EXPECT_NE(s.find("VDC_EXT 0 0 200 100;\n", first + 1), std::string::npos);
  EXPECT_NE(s.find("LINE\n        ( 1 , 2 )\n        ( 3 , 4 );\n"), std::string::npos) << s;
  // The two closing lines are 9 and 7 characters long, so a match at size - 16 means nothing
  // follows them.
  EXPECT_EQ(s.rfind("END_PIC;\nENDMF;\n"), s.size() - 16);
}

TEST(CgmDriver, StipplesBecomeNumberedPatterns) {
  Metafile m;
  ASSERT_TRUE(make(m, "", [](vekCanvas*) {
    vekForeground(vekEncodeColor(255, 0, 0));
    vekBackground(vekEncodeColor(0, 0, 255));
    // A 1 takes the foreground, red, and a 0 the background, blue.
    const unsigned char bytes[4] = {1, 0, 0, 1};
    vekStipple(2, 2, bytes);
    vekStipple(2, 2, bytes);
  }));
  auto tables = find(m.elements(), 5, 32);
  ASSERT_EQ(tables.size(), 2u);
  const auto& p = tables[0].params;
  // index 1, nx 2, ny 2, precision 8, then red, blue / blue, red
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 8), (std::vector<uint8_t>{0, 1, 0, 2, 0, 2, 0, 8}));
  // Four cells of three bytes each follow the 8-byte header.
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 8, p.end()),
            (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0}));
  // The same bytes stippled again get a new table with the next index.
  EXPECT_EQ(cgmtest::be(tables[1].params, 0, 2), 2);
  auto b = body(m.elements());
  // The bound keeps both following elements readable; they must come directly after their table to
  // select it.
  for (size_t i = 0; i + 2 < b.size(); i++)
    if (b[i].cls == 5 && b[i].id == 32) {
      EXPECT_EQ(b[i + 1].id, 25);  // PATTERN INDEX
      EXPECT_EQ(b[i + 2].id, 22);  // INTERIOR STYLE pattern
      EXPECT_EQ(b[i + 2].params, (std::vector<uint8_t>{0, 2}));
    }
}

TEST(CgmDriver, FontsAndPixels) {
  Metafile m;
  ASSERT_TRUE(make(m, "", [](vekCanvas*) {
    vekFont(VEK_HELVETICA, VEK_BOLD_ITALIC, 12);
    vekMarkType(VEK_STAR);
    vekMarkSize(10);
    vekPixel(3, 4, 0);
  }));
  auto b = body(m.elements());
  ASSERT_GE(b.size(), 5u);
  // Star and size 10 are the canvas defaults: MARKER TYPE 1, MARKER SIZE 1, POLYMARKER,
  // MARKER SIZE 10, MARKER TYPE 3 (star).
  auto tail = std::vector<Element>(b.end() - 5, b.end());
  const int ids[] = {6, 7, 3, 7, 6};
  for (int i = 0; i < 5; i++) EXPECT_EQ(tail[size_t(i)].id, ids[i]) << i;
  EXPECT_EQ(cgmtest::be(tail[0].params, 0, 2), 1);
  EXPECT_EQ(cgmtest::be(tail[1].params, 0, 2), 1);
  EXPECT_EQ(cgmtest::be(tail[3].params, 0, 2), 10);
  EXPECT_EQ(cgmtest::be(tail[4].params, 0, 2), 3);
  auto heights = find(b, 5, 15), fonts = find(b, 5, 10);
  ASSERT_FALSE(heights.empty());
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(cgmtest::be(heights.back().params, 0, 2), 4);
  // Index 16 is the last name in the font list.
  EXPECT_EQ(cgmtest::be(fonts.back().params, 0, 2), 16);
}

TEST(CgmDriver, IndexedImagesWriteTheirPaletteColours) {
  Metafile m;
  ASSERT_TRUE(make(m, "", [](vekCanvas*) {
    const unsigned char index[4] = {1, 1, 0, 0};  // image rows from the bottom: the top one is green
    const vekColor colours[2] = {vekEncodeColor(0, 255, 0), vekEncodeColor(10, 20, 30)};
    vekPutImageRectMap(2, 2, index, colours, 5, 5, 2, 2, 0, 0, 0, 0);
  }));
  auto cells = find(m.elements(), 4, 9);
  ASSERT_EQ(cells.size(), 1u);
  const auto& p = cells[0].params;
  ASSERT_GE(p.size(), 20u);
  // The header takes 20 bytes: three corners (12), then nx, ny, precision and representation.
  // Twelve colour bytes would give (12 + 1) / 3 = 4 cells.
  EXPECT_EQ(cgmtest::be(p, 12, 2) * cgmtest::be(p, 14, 2), long((p.size() - 20 + 1) / 3));
  // The first cell belongs to the top image row, which is the last row of `index`.
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 20, p.begin() + 23), (std::vector<uint8_t>{0, 255, 0}));
}

TEST(CgmDriver, CallbackRegistration) {
  // The unary plus turns the lambda into a plain function pointer, which the cast needs.
  auto cb = reinterpret_cast<vekCallbackFunc>(+[](vekContextHandle, double) { return 0; });
  EXPECT_EQ(vekRegisterCallback(vekContextCgm(), 1, cb), 0);
  EXPECT_EQ(cgmCallback(1), cb);
  // Registering null empties the slot, which also leaves no callback behind for later tests.
  EXPECT_EQ(vekRegisterCallback(vekContextCgm(), 1, nullptr), 0);
  EXPECT_EQ(cgmCallback(1), nullptr);
  EXPECT_EQ(vekRegisterCallback(vekContextCgm(), 7, cb), -1);
  EXPECT_EQ(vekRegisterCallback(vekContextCgm(), -1, cb), -1);
}

}  // namespace
