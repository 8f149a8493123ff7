// The CGM interpreter: binary metafiles from our writer (and hand-made ones) played onto the
// recording driver and onto image-RGB canvases, round trips, and bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../imagergb_fixture.h"
#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_lister.h"

namespace {

struct TempFile {
  std::string path;
  explicit TempFile(const char* name) : path(cgmtest::tempPath(name)) {}
  ~TempFile() { std::remove(path.c_str()); }
  void write(const std::vector<uint8_t>& b) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
};

// Draws through a CGM canvas of 200 x 100 pixels whose extent is the whole canvas.
template <class F>
void drawCgm(const TempFile& t, F draw) {
  vekCanvas* previous = vekActiveCanvas();
  vekCanvas* c = vekCreateCanvas(vekContextCgm(), (t.path + " 200x100").c_str());
  ASSERT_NE(c, nullptr);
  vekActivate(c);
  draw();
  vekKillCanvas(c);
  if (previous) vekActivate(previous);
}

// Writes a metafile with the writer alone: one picture of VDC extent 0 0 200 100.
template <class F>
void writeCgm(const TempFile& t, F body) {
  cgmWriter* w = cgmBeginMetafile(t.path.c_str(), CGM_BINARY, "t");
  ASSERT_NE(w, nullptr);
  cgmBeginPicture(w, "p");
  cgmVdcExtent(w, 0, 0, 200, 100);
  cgmBeginPictureBody(w);
  body(w);
  cgmEndPicture(w);
  cgmEndMetafile(w);
}

// Plays a file onto a recording canvas of 200 x 100 and answers the calls that drew.
std::vector<std::string> playRecorded(const std::string& path, int* result = nullptr) {
  vekCanvas* c = vekCreateCanvas(rec::handle(), "200x100");
  EXPECT_NE(c, nullptr);
  vekActivate(c);
  rec::log().clear();
  int r = vekPlay(vekContextCgm(), 0, 200, 0, 100, path.c_str());
  if (result) *result = r;
  std::vector<std::string> out;
  for (const auto& s : rec::log())
    if (!s.compare(0, 5, "line ") || !s.compare(0, 5, "poly ") || !s.compare(0, 5, "text ") ||
        !s.compare(0, 7, "putrgb ") || !s.compare(0, 6, "pixel "))
      out.push_back(s);
  vekKillCanvas(c);
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s) return true;
  return false;
}

TEST(CgmPlay, OurWriterPlaysBackToTheSameCalls) {
  TempFile t("roundtrip.cgm");
  drawCgm(t, [] {
    vekLine(10, 20, 30, 5);
    vekBegin(VEK_FILL);
    vekVertex(1, 1), vekVertex(50, 1), vekVertex(50, 40);
    vekEnd();
    vekBegin(VEK_OPEN_LINES);
    vekVertex(5, 5), vekVertex(6, 90), vekVertex(100, 90);
    vekEnd();
    vekText(40, 50, "hello");
  });
  int r = -2;
  auto calls = playRecorded(t.path, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(cgmLastEndReason(), 1);  // END METAFILE, then the end of the file
  EXPECT_TRUE(contains(calls, "poly 1 10,20 30,5")) << ::testing::PrintToString(calls);
  EXPECT_TRUE(contains(calls, "poly 0 1,1 50,1 50,40")) << ::testing::PrintToString(calls);
  EXPECT_TRUE(contains(calls, "poly 1 5,5 6,90 100,90"));
  EXPECT_TRUE(contains(calls, "text 40 50 hello"));
}

TEST(CgmPlay, RefusalsAnswerMinusOne) {
  TempFile t("refuse.cgm");
  writeCgm(t, [](cgmWriter*) {});
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(nullptr);
  EXPECT_EQ(cgmPlay(t.path.c_str(), 0, 10, 0, 10), -1);  // no active canvas
  {
    RgbCanvas c(10, 10);
    EXPECT_EQ(cgmPlay("/nonexistent/file.cgm", 0, 10, 0, 10), -1);
    EXPECT_EQ(cgmPlay("/tmp", 0, 10, 0, 10), -1);  // a directory
    EXPECT_EQ(cgmPlay(t.path.c_str(), 0, 10, 0, 10), 0);
  }
  if (previous) vekActivate(previous);
  EXPECT_TRUE(cgmIsBinary(t.path.c_str()));
  EXPECT_FALSE(cgmIsBinary("/nonexistent/file.cgm"));
}

TEST(CgmPlay, ArcsAcrossZeroDegreesAreTheShortArc) {
  TempFile t("arc.cgm");
  writeCgm(t, [](cgmWriter*) {});
  // CIRCULAR ARC CENTRE by hand (class 4, id 15, 7 VDC of 16 bits): centre (100, 50), start at
  // 350 degrees, end at 10, radius 40.
  auto bytes = cgmtest::readFile(t.path);
  auto list = cgmtest::list(bytes);
  std::vector<uint8_t> out;
  auto word = [&](int v) { out.push_back(uint8_t((v >> 8) & 0xFF)), out.push_back(uint8_t(v & 0xFF)); };
  // Everything before END PICTURE stays; then the arc, END PICTURE, END METAFILE.
  size_t cut = bytes.size() - 4;
  out.assign(bytes.begin(), bytes.begin() + long(cut));
  word(4 * 4096 + 15 * 32 + 14);
  for (int v : {100, 50, 985, -174, 985, 174, 40}) word(v);
  word(0x00A0), word(0x0040);
  t.write(out);
  auto calls = playRecorded(t.path);
  // 20 degrees by steps of 11.25: two segments, all right of the centre (the complement would
  // go round the left side).
  ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const auto& s : calls) {
    ASSERT_EQ(std::sscanf(s.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2), 4);
    EXPECT_GE(std::min(x1, x2), 138) << s;
  }
}

TEST(CgmPlay, MarkerTypesMapAsWritten) {
  struct Case {
    int cgm, vek;
  } cases[] = {{1, VEK_STAR}, {2, VEK_PLUS}, {3, VEK_STAR}, {4, VEK_CIRCLE}, {5, VEK_X}};
  for (const auto& k : cases) {
    TempFile t("marker.cgm");
    writeCgm(t, [&](cgmWriter* w) {
      cgmMarkerType(w, k.cgm);
      const double p[2] = {10, 10};
      cgmPolymarker(w, 1, p);
    });
    RgbCanvas c(200, 100);
    vekMarkType(VEK_HOLLOW_BOX);
    EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, t.path.c_str()), 0);
    EXPECT_EQ(vekMarkType(VEK_QUERY), k.vek) << k.cgm;
  }
}

TEST(CgmPlay, ColourTableIndexesStayInTheTable) {
  TempFile t("colours.cgm");
  writeCgm(t, [](cgmWriter* w) {
    cgmMaximumColourIndex(w, 0);  // a table of at least two entries
    const double red[6] = {1, 0, 0, 0, 1, 0};
    cgmColourTable(w, 1, 2, red);  // entry 2 is beyond the maximum
    cgmLineColour(w, std::vector<double>{1}.data());
    const double p[4] = {10, 10, 100, 10};
    cgmPolyline(w, 2, p);
    cgmLineColour(w, std::vector<double>{250}.data());  // outside: entry 1
    const double q[4] = {10, 30, 100, 30};
    cgmPolyline(w, 2, q);
  });
  RgbCanvas c(200, 100);
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, t.path.c_str()), 0);
  EXPECT_EQ(c.at(50, 10), vekEncodeColor(255, 0, 0));
  EXPECT_EQ(c.at(50, 30), vekEncodeColor(255, 0, 0));
}

// Hand-made bad files: each plays to its end without drawing from undefined data.
TEST(CgmPlay, BadBinaryInputEndsOrSkipsSafely) {
  auto header = [](std::vector<uint8_t>& b, int cls, int id, std::vector<uint8_t> params) {
    size_t n = params.size();
    unsigned h = unsigned(cls) * 4096 + unsigned(id) * 32 + unsigned(n < 31 ? n : 31);
    b.push_back(uint8_t(h >> 8)), b.push_back(uint8_t(h));
    if (n >= 31) b.push_back(uint8_t(n >> 8)), b.push_back(uint8_t(n));
    b.insert(b.end(), params.begin(), params.end());
    if (n & 1) b.push_back(0);
  };
  std::vector<std::vector<uint8_t>> files;
  {
    // A cell array claiming 65535 x 65535 packed cells in a few bytes.
    std::vector<uint8_t> b;
    header(b, 0, 1, {0});
    header(b, 4, 9, {0, 0, 0, 0, 0, 10, 0, 10, 0, 10, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0, 8, 0, 1, 1, 2, 3});
    files.push_back(b);
  }
  {
    // Defaults replacements nested in themselves.
    std::vector<uint8_t> inner;
    header(inner, 5, 22, {0, 1});
    for (int level = 0; level < 3; level++) {
      std::vector<uint8_t> outer;
      header(outer, 1, 12, inner);
      inner = outer;
    }
    std::vector<uint8_t> b;
    header(b, 0, 1, {0});
    b.insert(b.end(), inner.begin(), inner.end());
    files.push_back(b);
  }
  {
    // A truncated long-form element, and NaN reals.
    std::vector<uint8_t> b;
    header(b, 0, 1, {0});
    header(b, 1, 3, {0, 1});                                        // real VDC
    header(b, 3, 2, {0, 0, 0, 9, 0, 23});                           // float 32
    header(b, 2, 6, {0x7F, 0xC0, 0, 0, 0, 0, 0, 0, 0x7F, 0xC0, 0, 0, 0x7F, 0xC0, 0, 0});
    header(b, 4, 1, {0x7F, 0xC0, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0, 0, 0x4F, 0, 0, 0});
    b.push_back(0x80), b.push_back(0x3F), b.push_back(0x7F), b.push_back(0xFF), b.push_back(1);
    files.push_back(b);
  }
  for (size_t i = 0; i < files.size(); i++) {
    TempFile t("bad.cgm");
    t.write(files[i]);
    int r = -2;
    auto calls = playRecorded(t.path, &r);
    EXPECT_EQ(r, 0) << i;
    EXPECT_TRUE(calls.empty()) << i << ::testing::PrintToString(calls);
  }
}

TEST(CgmPlay, InteriorsHollowOutlinesEmptyNothingPatternsReplaced) {
  TempFile t("interiors.cgm");
  writeCgm(t, [](cgmWriter* w) {
    const double tri[6] = {10, 10, 60, 10, 60, 50};
    cgmInteriorStyle(w, 0);  // hollow: the outline
    cgmPolygon(w, 3, tri);
    const double box[4] = {100, 10, 120, 30};
    cgmRectangle(w, box);
    cgmInteriorStyle(w, 4);  // empty: nothing
    cgmPolygon(w, 3, tri);
    cgmRectangle(w, box);
    cgmEdgeVisibility(w, 1);  // empty with edges: the outline in the edge attributes
    cgmRectangle(w, box);
    cgmEdgeVisibility(w, 0);
    // A pattern redefined under the same index: the new one is used.
    cgmColourSelectionMode(w, 1);
    std::vector<double> cells(4 * 3, 0.5);
    cgmPatternTable(w, 1, 2, 2, 8, cells.data());
    cgmPatternTable(w, 1, 3, 1, 8, cells.data());
    cgmPatternIndex(w, 1);
    cgmInteriorStyle(w, 2);
    cgmPolygon(w, 3, tri);
  });
  vekCanvas* c = vekCreateCanvas(rec::handle(), "200x100");
  vekActivate(c);
  rec::log().clear();
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, t.path.c_str()), 0);
  auto polys = rec::calls("poly ");
  auto patterns = rec::calls("pattern ");
  vekKillCanvas(c);
  EXPECT_EQ(polys, (std::vector<std::string>{"poly 2 10,10 60,10 60,50", "poly 2 100,10 120,10 120,30 100,30",
                                             "poly 2 100,10 120,10 120,30 100,30", "poly 0 10,10 60,10 60,50"}));
  EXPECT_EQ(patterns, (std::vector<std::string>{"pattern 3 1"}));
}

TEST(CgmPlay, ImagesRoundTripOntoImageRgb) {
  TempFile t("image.cgm");
  std::vector<unsigned char> r(4 * 2, 0), g(4 * 2, 0), b(4 * 2, 255);
  r[0] = 255, b[0] = 0;  // bottom-left pixel red
  drawCgm(t, [&] { vekPutImageRectRgb(4, 2, r.data(), g.data(), b.data(), 20, 30, 4, 2, 0, 0, 0, 0); });
  RgbCanvas c(200, 100);
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, t.path.c_str()), 0);
  // The writer puts the cells on pixel edges and the reader draws |Q - P| + 1 pixels: the image
  // grows by one pixel each way.
  EXPECT_EQ(c.at(20, 30), vekEncodeColor(255, 0, 0));
  EXPECT_EQ(c.at(22, 31), vekEncodeColor(0, 0, 255));
}

}  // namespace
