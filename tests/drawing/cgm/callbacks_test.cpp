// The player's client callbacks: their arguments, what they may change (visible area, VDC
// extent, metric placement), the stops they ask for, progress, and plays started inside a play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cgm_bytes.h"

using cgmtest::Binary;
using cgmtest::File;
using cgmtest::Params;

namespace {

// Registers one callback for the life of a test.
struct Registered {
  int kind;
  template <class F>
  Registered(int k, F f) : kind(k) {
    vekRegisterCallback(vekContextCgm(), kind, reinterpret_cast<vekCallbackFunc>(f));
  }
  ~Registered() { vekRegisterCallback(vekContextCgm(), kind, nullptr); }
};

int gAnswer = 0;  // what the callbacks under test answer
std::vector<double> gArgs;
std::string gName;

std::vector<std::string> drawnBy(const Binary& m, int* result = nullptr) {
  return cgmtest::drawn(cgmtest::recordPlay(m, result));
}

// Two lines: one inside (0, 0)-(50, 50), one to its right.
Binary twoLines() {
  Binary m = Binary::picture();
  m.el(4, 1, Params().s16s({10, 10, 20, 20})).el(4, 1, Params().s16s({100, 10, 150, 20}));
  return m.end();
}

TEST(CgmCallbacks, BeginMetafileNarrowsTheVisibleAreaOrStops) {
  Registered r(CGM_CB_BEGMTFILE, +[](vekContextHandle h, int* xmin, int* ymin, int* xmax, int* ymax) {
    EXPECT_EQ(h, vekContextCgm());
    gArgs = {double(*xmin), double(*ymin), double(*xmax), double(*ymax)};
    *xmax = 50, *ymax = 50;
    return gAnswer;
  });
  gAnswer = 0;
  EXPECT_EQ(drawnBy(twoLines()), (std::vector<std::string>{"poly 1 10,10 20,20"}));
  EXPECT_EQ(gArgs, (std::vector<double>{0, 0, 200, 100}));
  gAnswer = 1;
  int result = -2;
  EXPECT_TRUE(drawnBy(twoLines(), &result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cgmLastEndReason(), 4);
}

TEST(CgmCallbacks, BeginPictureGetsTheNameAndMayStop) {
  Registered r(CGM_CB_BEGPICT, +[](vekContextHandle, const char* name) {
    gName = name;
    return gAnswer;
  });
  gAnswer = 0;
  EXPECT_EQ(drawnBy(twoLines()).size(), 2u);
  EXPECT_EQ(gName, "p");
  gAnswer = 1;
  EXPECT_TRUE(drawnBy(twoLines()).empty());
  EXPECT_EQ(cgmLastEndReason(), 4);
  // Clear text: BEGPIC with a callback that stops ends the play before the picture.
  std::string text = cgmtest::textPicture() + "LINE 1 2 3 4;\nENDMF;";
  EXPECT_TRUE(cgmtest::drawn(cgmtest::recordText(text)).empty());
  EXPECT_EQ(cgmLastEndReason(), 4);
}

TEST(CgmCallbacks, PictureBodyAndPictureSizeArguments) {
  Registered body(CGM_CB_BEGPICTB, +[](vekContextHandle, double a, double b, double sx, double sy, double px,
                                       double py, int flag, double x1, double y1, double x2, double y2) {
    gArgs = {a, b, sx, sy, px, py, double(flag), x1, y1, x2, y2};
    return 0;
  });
  static std::vector<double> size;
  Registered sz(CGM_CB_SIZE, +[](vekContextHandle, int w, int h, double mw, double mh) {
    size = {double(w), double(h), mw, mh};
    return gAnswer;
  });
  gAnswer = 0;
  // The VDC extent (0, 0)-(100, 50) on the 200 x 100 canvas of 4 pixels per millimetre.
  Binary m;
  m.el(0, 1, Params().str("t")).el(0, 3, Params().str("p"));
  m.el(2, 6, Params().s16s({0, 0, 100, 50})).el(0, 4).el(4, 1, Params().s16s({1, 1, 2, 2})).end();
  EXPECT_EQ(drawnBy(m).size(), 1u);
  EXPECT_EQ(gArgs, (std::vector<double>{1, 1, 2, 2, 4, 4, 0, 0, 0, 100, 50}));
  EXPECT_EQ(size, (std::vector<double>{100, 50, 0, 0}));  // abstract scaling: no millimetres
  // Metric scaling at 0.5 mm per VDC unit; the size callback stops the play before the line.
  Binary metric;
  metric.el(0, 1, Params().str("t")).el(0, 3, Params().str("p"));
  metric.el(2, 1, Params().s16(1).f32(0.5f)).el(2, 6, Params().s16s({0, 0, 100, 50})).el(0, 4);
  metric.el(4, 1, Params().s16s({1, 1, 2, 2})).end();
  gAnswer = 1;
  EXPECT_TRUE(drawnBy(metric).empty());
  EXPECT_EQ(size, (std::vector<double>{100, 50, 50, 25}));
  EXPECT_EQ(gArgs[4], 2.0);  // pixels per millimetre times the factor
  // Real VDC: the canvas rectangle's size and the extent's millimetres.
  Binary real;
  real.el(0, 1, Params().str("t")).el(1, 3, Params().s16(1)).el(0, 3, Params().str("p"));
  real.el(2, 1, Params().s16(1).f32(0.5f)).el(2, 6, Params().fixed(0, 2).fixed(0, 2).fixed(10.5, 2).fixed(5, 2));
  real.el(0, 4).end();
  drawnBy(real);
  EXPECT_EQ(size, (std::vector<double>{200, 100, 5.25, 2.5}));
}

TEST(CgmCallbacks, VdcExtentCornersMayBeChanged) {
  Registered r(CGM_CB_VDC, +[](vekContextHandle, short type, double* x1, double* y1, double* x2, double* y2) {
    EXPECT_EQ(type, 0);
    gArgs = {*x1, *y1, *x2, *y2};
    *x2 = 400, *y2 = 200;
    return gAnswer;
  });
  gAnswer = 0;
  Binary m = Binary::picture();
  m.el(4, 1, Params().s16s({100, 50, 200, 100})).end();
  EXPECT_EQ(drawnBy(m), (std::vector<std::string>{"poly 1 50,25 100,50"}));
  EXPECT_EQ(gArgs, (std::vector<double>{0, 0, 200, 100}));
  gAnswer = 1;
  EXPECT_TRUE(drawnBy(m).empty());
}

TEST(CgmCallbacks, ScalingModeSelectsTheMetricPlacement) {
  static double factor;
  Registered r(CGM_CB_SCALE, +[](vekContextHandle, short mode, short* flag, double* f) {
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(*flag, 0);
    *flag = 1;
    *f = factor;
    return 0;
  });
  // Window x from 100: x maps to floor((x - 100) x 4 px/mm x 0.5 + 100 x 0.5 + 0.5).
  auto file = [] {
    Binary m;
    m.el(0, 1, Params().str("t")).el(0, 3, Params().str("p"));
    m.el(2, 1, Params().s16(1).f32(1.0f)).el(2, 6, Params().s16s({100, 0, 300, 100})).el(0, 4);
    m.el(4, 1, Params().s16s({110, 20, 130, 40}));
    m.el(4, 1, Params().s16s({200, 20, 210, 40}));  // beyond the window times the factor: culled
    return m.end();
  };
  factor = 0.5;
  EXPECT_EQ(drawnBy(file()), (std::vector<std::string>{"poly 1 70,40 110,80"}));
  // A factor that is not finite or not positive becomes 1.
  for (double bad : {0.0, -2.0, std::nan("")}) {
    factor = bad;
    auto calls = drawnBy(file());
    EXPECT_EQ(calls, (std::vector<std::string>{"poly 1 140,80 220,160", "poly 1 500,80 540,160"})) << bad;
  }
}

TEST(CgmCallbacks, ProgressIsReportedPerCommandAndCannotStop) {
  static std::vector<double> seen;
  Registered r(CGM_CB_PROGRESS, +[](vekContextHandle, double percent) {
    seen.push_back(percent);
    return 1;
  });
  Binary m = twoLines();
  seen.clear();
  EXPECT_EQ(drawnBy(m).size(), 2u);
  EXPECT_EQ(seen.size(), cgmtest::list(m.bytes).size());
  for (size_t i = 1; i < seen.size(); i++) EXPECT_GE(seen[i], seen[i - 1]);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100.0);
  // A cell array reports once more per row.
  Binary cells = Binary::picture();
  cells.el(4, 9, Params().s16s({10, 10, 12, 12, 12, 10, 1, 3, 8, 1}).bytes({1, 0, 1, 0, 1}));
  cells.end();
  seen.clear();
  EXPECT_EQ(drawnBy(cells).size(), 1u);
  EXPECT_EQ(seen.size(), cgmtest::list(cells.bytes).size() + 3);
  // Clear text: once per element.
  seen.clear();
  cgmtest::recordText(cgmtest::textPicture() + "LINE 1 2 3 4;\nENDMF;");
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_GT(seen.back(), 99.0);
}

TEST(CgmCallbacks, APlayInsideAPlayIsRefused) {
  static std::string path;
  static int inner = 0;
  Registered r(CGM_CB_BEGPICT, +[](vekContextHandle, const char*) {
    inner = cgmPlay(path.c_str(), 0, 200, 0, 100);
    return 0;
  });
  File f("outer.cgm");
  f.write(twoLines().bytes);
  path = f.path;
  inner = 0;
  EXPECT_EQ(cgmtest::drawn(cgmtest::recordPlay(f.path)).size(), 2u);
  EXPECT_EQ(inner, -1);
  EXPECT_EQ(cgmLastEndReason(), 1);
}

}  // namespace
