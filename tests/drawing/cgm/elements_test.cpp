// Binary element handlers on hand-made metafiles: numbers of every precision, partitioned
// strings, packed and run-length cells, cell-array orientations, arcs through three points,
// ellipses, polygon sets, disjoint polylines, and the checks on indexes, hatches and colours.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../imagergb_fixture.h"
#include "cgm_bytes.h"

using cgmtest::Binary;
using cgmtest::File;
using cgmtest::Params;

namespace {

constexpr vekColor kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Plays a binary metafile onto an image-RGB canvas of 200 x 100; `after` runs with the canvas
// still active (its attributes are those the play left).
template <class F>
void playRgb(const Binary& m, F after) {
  File f("rgb.cgm");
  f.write(m.bytes);
  RgbCanvas c(200, 100);
  ASSERT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, f.path.c_str()), 0);
  after(c);
}

// The foreground in force at each drawing call of a log.
std::vector<std::pair<std::string, unsigned>> colouredCalls(const std::vector<std::string>& log) {
  std::vector<std::pair<std::string, unsigned>> out;
  unsigned fg = 0;
  for (const auto& s : log) {
    if (std::sscanf(s.c_str(), "foreground %x", &fg) == 1) continue;
    if (!s.compare(0, 5, "line ") || !s.compare(0, 5, "poly ")) out.push_back({s, fg});
  }
  return out;
}

// Colour table entries 2 red, 3 green and 12 blue (8-bit direct components).
Params colourTable() {
  Params p;
  p.u8(2).bytes({255, 0, 0, 0, 255, 0});
  for (int i = 4; i < 12; i++) p.bytes({9, 9, 9});
  p.bytes({0, 0, 255});
  return p;
}
const std::map<int, vekColor> kIndexColours = {{0, kWhite}, {1, kBlack}, {2, kRed}, {3, kGreen}, {12, kBlue}};

TEST(CgmElements, VdcIntegersOfEveryWidthAreSignExtended) {
  for (int bits : {8, 16, 24, 32}) {
    Binary m = Binary::picture();
    m.el(3, 1, Params().s16(bits));
    Params extent, line;
    for (int v : {0, 0, 100, 50}) extent.be(v, bits / 8);  // 2 pixels per VDC unit
    for (int v : {-1, 5, 10, 5}) line.be(v, bits / 8);
    m.el(2, 6, extent).el(4, 1, line).end();
    EXPECT_EQ(cgmtest::drawn(cgmtest::recordPlay(m)), (std::vector<std::string>{"poly 1 -2,10 20,10"})) << bits;
  }
}

TEST(CgmElements, RealsOfEveryForm) {
  struct Form {
    int form, a, b;
    void (*put)(Params&, double);
  } forms[] = {
      {0, 9, 23, [](Params& p, double v) { p.f32(float(v)); }},
      {0, 12, 52, [](Params& p, double v) { p.f64(v); }},
      {1, 16, 16, [](Params& p, double v) { p.fixed(v, 2); }},
      {1, 32, 32, [](Params& p, double v) { p.fixed(v, 4); }},
  };
  for (const auto& f : forms) {
    Binary m = Binary::picture();
    m.el(1, 3, Params().s16(1));                         // real VDC
    m.el(3, 2, Params().s16s({f.form, f.a, f.b}));       // VDC real precision
    m.el(1, 5, Params().s16s({f.form, f.a, f.b}));       // real precision
    Params extent, line, width;
    for (double v : {0.0, 0.0, 200.0, 100.0}) f.put(extent, v);
    // -0.5 has the whole part -1 and a fraction of one half in the fixed forms.
    for (double v : {-0.5, 10.0, 100.25, 10.0}) f.put(line, v);
    f.put(width, 2.5);
    m.el(2, 6, extent).el(5, 3, width).el(4, 1, line).end();
    EXPECT_EQ(cgmtest::drawn(cgmtest::recordPlay(m)), (std::vector<std::string>{"poly 1 0,10 100,10"}))
        << f.form << " " << f.a;
    playRgb(m, [&](RgbCanvas&) { EXPECT_EQ(vekLineWidth(VEK_QUERY), 3) << f.form << " " << f.a; });
  }
}

TEST(CgmElements, StringsJoinTheirPartitions) {
  Binary m = Binary::picture();
  Params text;
  text.s16s({10, 20, 1}).u8(255).s16(0x8003).bytes({'a', 'b', 'c'}).s16(2).bytes({'d', 'e'});
  m.el(4, 4, text);
  // A partition longer than the element: the element fails, the next one is drawn.
  Params bad;
  bad.s16s({10, 30, 1}).u8(255).s16(40).bytes({'x', 'y'});
  m.el(4, 4, bad).el(4, 4, Params().s16s({10, 40, 1}).str("ok")).end();
  EXPECT_EQ(cgmtest::drawn(cgmtest::recordPlay(m)), (std::vector<std::string>{"text 10 20 abcde", "text 10 40 ok"}));
}

// CELL ARRAY parameters: P, Q, R, nx, ny, local precision, representation, then the cells.
Params cellHeader(std::initializer_list<long long> pqr, int nx, int ny, int bits, int packed) {
  Params p;
  p.s16s(pqr).s16s({nx, ny, bits, packed});
  return p;
}

TEST(CgmElements, PackedCellsOfOneTwoFourAndEightBits) {
  struct Case {
    int bits, nx;
    std::vector<unsigned> cells;  // both rows, with the pad byte after an odd first row
    std::vector<int> row0, row1;
  } cases[] = {
      {1, 8, {165, 0, 0x0F}, {1, 0, 1, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1}},
      {2, 4, {0x1B, 0, 0xE4}, {0, 1, 2, 3}, {3, 2, 1, 0}},
      {4, 2, {60, 0, 0xC2}, {3, 12}, {12, 2}},
      {8, 3, {1, 2, 3, 0, 12, 0, 1}, {1, 2, 3}, {12, 0, 1}},
  };
  for (const auto& k : cases) {
    Binary m = Binary::picture();
    m.el(5, 34, colourTable());
    int x2 = 10 + k.nx - 1;
    Params p = cellHeader({10, 10, x2, 11, x2, 10}, k.nx, 2, k.bits, 1);
    for (unsigned v : k.cells) p.u8(v);
    m.el(4, 9, p).end();
    playRgb(m, [&](RgbCanvas& c) {
      for (int j = 0; j < k.nx; j++) {
        EXPECT_EQ(c.at(10 + j, 10), kIndexColours.at(k.row0[size_t(j)])) << k.bits << " row 0 cell " << j;
        EXPECT_EQ(c.at(10 + j, 11), kIndexColours.at(k.row1[size_t(j)])) << k.bits << " row 1 cell " << j;
      }
    });
  }
}

TEST(CgmElements, RunLengthCellsFillTheirRowsAndAreCapped) {
  Binary m = Binary::picture();
  m.el(5, 34, colourTable());
  Params p = cellHeader({10, 10, 14, 11, 14, 10}, 5, 2, 8, 0);
  p.s16(3).u8(1).s16(2).u8(2);  // row 0: three black, two red
  p.s16(9).u8(3);               // row 1: a run past the row's end is cut
  m.el(4, 9, p);
  // Run-length cells beyond the cap: the element fails before allocating them.
  Params huge = cellHeader({0, 0, 100, 100, 100, 0}, 4097, 1024, 8, 0);
  huge.s16(4097).u8(2);
  m.el(4, 9, huge).end();
  auto calls = cgmtest::drawn(cgmtest::recordPlay(m));
  EXPECT_EQ(calls, (std::vector<std::string>{"putrgb 5 2 10 10 5 2 0 4 0 1"}));
  playRgb(m, [&](RgbCanvas& c) {
    const vekColor row0[] = {kBlack, kBlack, kBlack, kRed, kRed};
    for (int j = 0; j < 5; j++) {
      EXPECT_EQ(c.at(10 + j, 10), row0[j]) << j;
      EXPECT_EQ(c.at(10 + j, 11), kGreen) << j;
    }
  });
}

// Plays a file in a child process; answers whether the child ended normally with the play's end
// reason as its status, and the memory it took beyond this process's own peak.
struct ChildPlay {
  bool ended = false;
  int reason = -1;
  long long extraBytes = 0;
  size_t lines = 0;
};
ChildPlay playInChild(const std::string& path) {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  int pipeEnds[2];
  ChildPlay out;
  if (pipe(pipeEnds) != 0) return out;
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    int result = -2;
    auto log = cgmtest::recordPlay(path, &result);
    unsigned char lines = (unsigned char)cgmtest::only(log, {"poly 1 "}).size();
    if (write(pipeEnds[1], &lines, 1) != 1) _exit(100);
    _exit(result == 0 ? cgmLastEndReason() : 101);
  }
  close(pipeEnds[1]);
  unsigned char lines = 0;
  if (child > 0 && read(pipeEnds[0], &lines, 1) == 1) out.lines = lines;
  close(pipeEnds[0]);
  int status = 0;
  rusage used{};
  if (child <= 0 || wait4(child, &status, 0, &used) != child) return out;
  out.ended = WIFEXITED(status);
  out.reason = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.extraBytes = (used.ru_maxrss - self.ru_maxrss) * 1024LL;
  return out;
}

// Cell arrays and patterns that claim far more cells than their bytes hold, or than the cap, are
// refused before their cells are allocated: in a binary file the play goes on with the next
// element, in clear text it ends there.
TEST(CgmElements, HugeCellCountsAreRefusedBeforeAllocating) {
  const size_t bodySize = size_t(10) << 20;
  struct Case {
    const char* what;
    long long nx, ny;
    int packed;  // -1: a pattern table
  } cases[] = {
      {"1 x 2^26 packed", 1, 1LL << 26, 1},   {"1 x 2^30 packed", 1, 1LL << 30, 1},
      {"2^26 x 1 packed", 1LL << 26, 1, 1},   {"1 x 2^26 run length", 1, 1LL << 26, 0},
      {"1 x 2^30 run length", 1, 1LL << 30, 0}, {"pattern 1 x 2^26", 1, 1LL << 26, -1},
      {"pattern 1 x 2^30", 1, 1LL << 30, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Binary m = Binary::picture();
    m.el(1, 4, Params().s16(32));  // INTEGER PRECISION 32
    Params p;
    if (k.packed >= 0) p.s16s({0, 0, 100, 100, 100, 0});
    else p.be(1, 4);  // pattern index
    p.be(k.nx, 4).be(k.ny, 4).be(1, 4);
    if (k.packed >= 0) p.s16(k.packed);
    p.b.resize(p.b.size() + bodySize, 0xA5);
    m.el(k.packed >= 0 ? 4 : 5, k.packed >= 0 ? 9 : 32, p);
    m.el(4, 1, Params().s16s({1, 1, 9, 9})).end();
    cgmtest::File f("huge.cgm");
    f.write(m.bytes);
    ChildPlay binary = playInChild(f.path);
    EXPECT_TRUE(binary.ended);
    EXPECT_EQ(binary.reason, 1);  // END METAFILE
    EXPECT_EQ(binary.lines, 1u);
    EXPECT_LT(binary.extraBytes, 100LL << 20);

    std::string text = cgmtest::textPicture();
    text += k.packed >= 0 ? "CELLARRAY (0,0) (100,100) (100,0) " : "PATTABLE 1 ";
    text += std::to_string(k.nx) + " " + std::to_string(k.ny) + " 1 ";
    for (size_t at = text.size(), end = at + bodySize; at < end; at += 2) text += "1 ";
    text += "; LINE 1 1 9 9; ENDMF;";
    f.write(text);
    ChildPlay clear = playInChild(f.path);
    EXPECT_TRUE(clear.ended);
    EXPECT_EQ(clear.reason, 3);  // the failed element ends the play
    EXPECT_EQ(clear.lines, 0u);
    EXPECT_LT(clear.extraBytes, 100LL << 20);
  }
  // Within the cap, a clear-text cell array whose text is too short for its cells.
  cgmtest::File f("short.cgm");
  f.write(cgmtest::textPicture() + "CELLARRAY (0,0) (100,100) (100,0) 2048 2048 8 1 2 3; LINE 1 1 9 9; ENDMF;");
  ChildPlay shortText = playInChild(f.path);
  EXPECT_EQ(shortText.reason, 3);
  EXPECT_LT(shortText.extraBytes, 100LL << 20);
}

TEST(CgmElements, CellArraysFollowTheirCorners) {
  // Cells: row 0 red, green; row 1 blue, black.
  struct Case {
    const char* what;
    std::initializer_list<long long> pqr;  // P, Q, R
    vekColor at[4];                       // (10,10), (11,10), (10,11), (11,11)
  } cases[] = {
      {"rows rightwards, upwards", {10, 10, 11, 11, 11, 10}, {kRed, kGreen, kBlue, kBlack}},
      {"rows leftwards", {11, 10, 10, 11, 10, 10}, {kGreen, kRed, kBlack, kBlue}},
      {"rows downwards", {10, 11, 11, 10, 11, 11}, {kBlue, kBlack, kRed, kGreen}},
      {"rows upwards along y", {10, 10, 11, 11, 10, 11}, {kRed, kBlue, kGreen, kBlack}},
  };
  for (const auto& k : cases) {
    Binary m = Binary::picture();
    m.el(2, 2, Params().s16(1));  // direct colours
    Params p = cellHeader(k.pqr, 2, 2, 8, 1);
    p.bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    m.el(4, 9, p).end();
    playRgb(m, [&](RgbCanvas& c) {
      EXPECT_EQ(c.at(10, 10), k.at[0]) << k.what;
      EXPECT_EQ(c.at(11, 10), k.at[1]) << k.what;
      EXPECT_EQ(c.at(10, 11), k.at[2]) << k.what;
      EXPECT_EQ(c.at(11, 11), k.at[3]) << k.what;
    });
  }
  // Oblique corners draw nothing.
  Binary m = Binary::picture();
  m.el(2, 2, Params().s16(1));
  Params p = cellHeader({10, 10, 12, 10, 11, 11}, 2, 2, 8, 1);
  p.bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
  m.el(4, 9, p).end();
  EXPECT_TRUE(cgmtest::drawn(cgmtest::recordPlay(m)).empty());
}

// A point of the circle of radius 40 about (100, 50) at an angle in degrees.
std::pair<int, int> onCircle(double degrees) {
  double a = degrees * 3.141592653589793 / 180;
  return {int(std::lround(100 + 40 * std::cos(a))), int(std::lround(50 + 40 * std::sin(a)))};
}

TEST(CgmElements, ThreePointArcsRunThroughTheirMiddlePoint) {
  struct Case {
    double a, b, c;
    bool (*inside)(cgmtest::Pt);
    size_t max_segments;
  } cases[] = {
      {350, 10, 30, [](cgmtest::Pt p) { return p.x >= 133; }, 5},  // across 0 degrees
      {30, 10, 350, [](cgmtest::Pt p) { return p.x >= 133; }, 5},
      {0, 90, 180, [](cgmtest::Pt p) { return p.y >= 49; }, 18},
      {180, 90, 0, [](cgmtest::Pt p) { return p.y >= 49; }, 18},
      {0, 270, 180, [](cgmtest::Pt p) { return p.y <= 51; }, 18},
  };
  for (const auto& k : cases) {
    Params p;
    for (double d : {k.a, k.b, k.c}) p.s16(onCircle(d).first).s16(onCircle(d).second);
    Binary m = Binary::picture();
    m.el(4, 13, p).end();
    auto calls = cgmtest::drawn(cgmtest::recordPlay(m));
    ASSERT_FALSE(calls.empty()) << k.a;
    EXPECT_LE(calls.size(), k.max_segments) << k.a << " " << k.b << " " << k.c;
    for (const auto& s : calls)
      for (auto pt : cgmtest::points(s)) EXPECT_TRUE(k.inside(pt)) << k.a << " " << k.b << " " << k.c << ": " << s;
  }
  // Collinear points: one straight line from the first to the third.
  Binary m = Binary::picture();
  m.el(4, 13, Params().s16s({10, 10, 20, 20, 30, 30})).end();
  EXPECT_EQ(cgmtest::drawn(cgmtest::recordPlay(m)), (std::vector<std::string>{"line 10 10 30 30"}));
  // The closed pie form fills from the centre.
  Binary pie = Binary::picture();
  Params q;
  for (double d : {0.0, 90.0, 180.0}) q.s16(onCircle(d).first).s16(onCircle(d).second);
  pie.el(5, 22, Params().s16(1)).el(4, 14, q.s16(0)).end();
  auto calls = cgmtest::drawn(cgmtest::recordPlay(pie));
  ASSERT_EQ(calls.size(), 1u);
  auto pts = cgmtest::points(calls[0]);
  EXPECT_EQ(calls[0].compare(0, 7, "poly 0 "), 0) << calls[0];
  ASSERT_FALSE(pts.empty());
  EXPECT_EQ(pts[0].x, 100);
  EXPECT_EQ(pts[0].y, 50);
}

TEST(CgmElements, EllipsesAndEllipticalArcs) {
  Binary m = Binary::picture();
  m.el(5, 22, Params().s16(1));
  m.el(4, 17, Params().s16s({100, 50, 140, 50, 100, 70}));                 // ELLIPSE
  m.el(4, 18, Params().s16s({100, 50, 140, 50, 100, 70, 1, 0, 0, 1}));     // quarter arc
  m.el(4, 19, Params().s16s({100, 50, 140, 50, 100, 70, 1, 0, 0, 1, 0}));  // its pie
  m.el(4, 17, Params().s16s({100, 50, 100, 50, 100, 70}));                 // degenerate
  m.end();
  auto calls = cgmtest::drawn(cgmtest::recordPlay(m));
  ASSERT_EQ(calls.size(), 1u + 64u + 1u) << ::testing::PrintToString(calls);
  auto ellipse = cgmtest::points(calls[0]);
  EXPECT_EQ(calls[0].compare(0, 7, "poly 0 "), 0);
  EXPECT_EQ(ellipse.size(), 65u);
  int x0 = 1000, x1 = -1000, y0 = 1000, y1 = -1000;
  for (auto p : ellipse) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  EXPECT_EQ(x0, 60);
  EXPECT_EQ(x1, 140);
  EXPECT_EQ(y0, 30);
  EXPECT_EQ(y1, 70);
  auto first = cgmtest::points(calls[1]), last = cgmtest::points(calls[64]);
  // Segments that round to one pixel reach the canvas as pixels.
  ASSERT_FALSE(first.empty() || last.empty());
  EXPECT_EQ(first.front().x, 140);
  EXPECT_EQ(first.front().y, 50);
  EXPECT_EQ(last.back().x, 100);
  EXPECT_EQ(last.back().y, 70);
  for (size_t i = 1; i <= 64; i++)
    for (auto p : cgmtest::points(calls[i])) EXPECT_TRUE(p.x >= 100 && p.y >= 50) << calls[i];
  auto pie = cgmtest::points(calls[65]);
  ASSERT_EQ(pie.size(), 66u);
  EXPECT_EQ(pie[0].x, 100);
  EXPECT_EQ(pie[0].y, 50);
}

TEST(CgmElements, PolygonSetsFillEverySubPolygonAndDrawVisibleEdges) {
  Binary m = Binary::picture();
  m.el(5, 22, Params().s16(1)).el(5, 30, Params().s16(1));
  m.el(4, 8, Params().s16s({10, 10, 1, 50, 10, 1, 30, 40, 3, 60, 10, 0, 100, 10, 1, 80, 40, 2})).end();
  auto calls = cgmtest::drawn(cgmtest::recordPlay(m));
  const std::vector<std::string> expected = {"poly 0 10,10 50,10 30,40 10,10 60,10 100,10 80,40 60,10",
                                             "line 10 10 50 10", "line 50 10 30 40", "line 30 40 10 10",
                                             "line 100 10 80 40"};
  EXPECT_EQ(calls, expected);
  // The incremental clear-text form draws the same.
  std::string text = cgmtest::textPicture() +
                     "INTSTYLE SOLID; EDGEVIS ON;\n"
                     "INCRPOLYGONSET (10,10) VIS (40,0) VIS (-20,30) CLOSEVIS (30,-30) INVIS (40,0) VIS (-20,30) "
                     "CLOSEINVIS;\nENDMF;";
  EXPECT_EQ(cgmtest::drawn(cgmtest::recordText(text)), expected);
}

TEST(CgmElements, DisjointPolylinesPairTheirPoints) {
  Binary m = Binary::picture();
  m.el(4, 2, Params().s16s({1, 2, 3, 4, 5, 6, 7, 8, 9, 9})).end();
  const std::vector<std::string> expected = {"line 1 2 3 4", "line 5 6 7 8"};
  EXPECT_EQ(cgmtest::drawn(cgmtest::recordPlay(m)), expected);
  std::string text = cgmtest::textPicture() + "INCRDISJTLINE (1,2) (2,2) (2,2) (2,2) (2,1);\nENDMF;";
  EXPECT_EQ(cgmtest::drawn(cgmtest::recordText(text)), expected);
  Binary one = Binary::picture();
  one.el(4, 2, Params().s16s({1, 2})).end();
  EXPECT_TRUE(cgmtest::drawn(cgmtest::recordPlay(one)).empty());
}

TEST(CgmElements, ColourIndexesOutsideTheTableSelectEntryOne) {
  // 32-bit colour indexes: a maximum of 2^32 - 1 is capped, a first index of 2^32 - 1 stores
  // nothing (entry 0 keeps white), and a lookup of 2^32 - 1 gives entry 1.
  Binary m = Binary::picture();
  m.el(1, 8, Params().s16(32)).el(1, 9, Params().be(0xFFFFFFFF, 4));
  m.el(5, 34, Params().be(0xFFFFFFFF, 4).bytes({255, 0, 0, 0, 255, 0}));
  m.el(5, 4, Params().be(0, 4)).el(4, 1, Params().s16s({1, 1, 5, 5}));
  m.el(5, 4, Params().be(0xFFFFFFFF, 4)).el(4, 1, Params().s16s({1, 2, 5, 5}));
  m.el(5, 34, Params().be(0xFFFFFFFE, 4).bytes({0, 0, 255}));  // just below the wrap: not stored either
  m.el(5, 4, Params().be(0xFFFFFFFE, 4)).el(4, 1, Params().s16s({1, 3, 5, 5})).end();
  auto calls = colouredCalls(cgmtest::recordPlay(m));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, kWhite);
  EXPECT_EQ(calls[1].second, kBlack);
  EXPECT_EQ(calls[2].second, kBlack);
  // Clear text: a negative first index stores nothing at -1, the next colour goes to entry 0.
  std::string text = cgmtest::textPicture() +
                     "COLRTABLE -1 255 0 0 0 255 0; LINECOLR 0; LINE 1 1 5 5; LINECOLR -7; LINE 1 2 5 5;\n"
                     "LINECOLR 99999999999; LINE 1 3 5 5;\nENDMF;";
  calls = colouredCalls(cgmtest::recordText(text));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, kGreen);
  EXPECT_EQ(calls[1].second, kBlack);
  EXPECT_EQ(calls[2].second, kBlack);
}

TEST(CgmElements, OnlyTheSixHatchesChangeTheHatch) {
  struct Case {
    long long file;
    int hatch;  // the canvas hatch after the fill; VEK_CROSS (set before) when unchanged
  } cases[] = {{1, 0}, {2, 1}, {3, 3}, {4, 2}, {5, 4}, {6, 5}, {0, 4}, {7, 4}, {-1, 4}, {32767, 4}};
  for (const auto& k : cases) {
    Binary m = Binary::picture();
    m.el(5, 22, Params().s16(3)).el(5, 24, Params().s16(k.file));
    m.el(4, 7, Params().s16s({10, 10, 60, 10, 60, 50})).end();
    File f("hatch.cgm");
    f.write(m.bytes);
    RgbCanvas c(200, 100);
    vekHatch(VEK_CROSS);
    vekInteriorStyle(VEK_SOLID);
    ASSERT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, f.path.c_str()), 0);
    EXPECT_EQ(vekHatch(VEK_QUERY), k.hatch) << k.file;
    EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_HATCH) << k.file;
    EXPECT_FALSE(c.inked().empty()) << k.file;
  }
}

TEST(CgmElements, ColoursMapByTheModeTheyWereReadIn) {
  // Entry 1 red, a pattern of indexes 2 and 3, all read in the indexed mode; then the direct mode.
  Binary m = Binary::picture();
  m.el(5, 34, Params().u8(1).bytes({255, 0, 0, 255, 0, 0, 0, 255, 0}));
  m.el(5, 32, Params().s16s({1, 2, 1, 8}).bytes({2, 3}));
  m.el(2, 2, Params().s16(1));
  m.el(4, 1, Params().s16s({10, 80, 190, 80}));  // the default line colour: index 1
  m.el(5, 22, Params().s16(2)).el(5, 25, Params().s16(1));
  m.el(4, 11, Params().s16s({10, 10, 60, 50}));
  m.end();
  playRgb(m, [](RgbCanvas& c) {
    EXPECT_EQ(c.at(100, 80), kRed);
    std::set<vekColor> fill;
    for (int y = 15; y < 45; y++)
      for (int x = 15; x < 55; x++) fill.insert(c.at(x, y));
    EXPECT_EQ(fill, (std::set<vekColor>{kRed, kGreen}));
  });
}

TEST(CgmElements, BackgroundAndCellsScaleByTheValueExtent) {
  // 16-bit components with the extent 0..65535: 0x8000 is a half.
  Binary m = Binary::picture();
  m.el(1, 7, Params().s16(16)).el(1, 10, Params().s16s({0, 0, 0, 65535, 65535, 65535}));
  m.el(2, 7, Params().s16s({0x8000, 0xFFFF, 0}));
  m.el(2, 2, Params().s16(1));
  m.el(4, 9, cellHeader({10, 10, 12, 12, 12, 10}, 1, 1, 0, 1).s16s({0x8000, 0, 0xFFFF}));
  // Components above the declared maximum are clamped.
  m.el(1, 10, Params().s16s({0, 0, 0, 255, 255, 255}));
  m.el(4, 9, cellHeader({20, 10, 22, 12, 22, 10}, 1, 1, 0, 1).s16s({0xFFFF, 128, 0}));
  m.end();
  playRgb(m, [](RgbCanvas& c) {
    EXPECT_EQ(vekBackground(VEK_QUERY), vekEncodeColor(127, 255, 0));
    EXPECT_EQ(c.at(11, 11), vekEncodeColor(127, 0, 255));
    EXPECT_EQ(c.at(21, 11), vekEncodeColor(255, 128, 0));
  });
}

TEST(CgmElements, FailedAndUnknownElementsArePassedOver) {
  Binary m = Binary::picture();
  m.el(4, 12, Params().s16s({100, 50}));                  // CIRCLE without its radius
  m.el(9, 3, Params().s16s({1, 2, 3}));                   // a class above 7
  m.el(4, 31, Params().bytes({1, 2, 3}));                 // an id without a handler, odd length
  m.el(1, 4, Params().s16(12));                           // INTEGER PRECISION 12: unchanged
  m.el(1, 9, Params().u8(7));                             // MAXIMUM COLOUR INDEX 7
  m.el(5, 34, Params().u8(6).bytes({255, 0, 0, 0, 255, 0, 0, 0, 255}));  // entries 6, 7 and (not) 8
  for (int index : {6, 7, 8}) m.el(5, 4, Params().u8(unsigned(index))).el(4, 1, Params().s16s({1, index, 9, 9}));
  m.el(4, 9, cellHeader({10, 10, 11, 11, 11, 10}, 2, 2, 8, 1).bytes({6, 7, 7, 6}));  // 16-bit counts
  m.end();
  int result = -2;
  auto log = cgmtest::recordPlay(m, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cgmLastEndReason(), 1);
  auto calls = colouredCalls(log);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, kRed);
  EXPECT_EQ(calls[1].second, kGreen);
  EXPECT_EQ(calls[2].second, kBlack);
  EXPECT_EQ(cgmtest::only(log, {"putrgb "}).size(), 1u);
}

}  // namespace
