// Trace records: GDP -4 headers and -5 sample records in both encodings, drawn as wiggles.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_bytes.h"

namespace {

std::vector<std::string> play(const std::string& bytes) {
  std::string path = cgmtest::tempPath("trace.cgm");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  vekCanvas* c = vekCreateCanvas(rec::handle(), "200x100");
  vekActivate(c);
  rec::log().clear();
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, path.c_str()), 0);
  auto out = rec::calls("poly ");
  vekKillCanvas(c);
  std::remove(path.c_str());
  return out;
}

const char* kStart = "BEGMF 'x'; BEGPIC 'p'; VDCEXT (0,0) (200,100); BEGPICBODY;\n";
// Base line x 100, samples from y 10 by 10, amplitude factor 1, traces 20 apart; levels 1 and -1.
const char* kHeader = "GDP -4 (100,10) (0,10) (1,0) (20,0) \"1 1 1 0 1 -1 1 3 2 0 0 0 0 0 0\";\n";

TEST(CgmTrace, WigglesCrossTheUpperLevelAndStepRight) {
  std::string body = std::string(kStart) + kHeader;
  for (int i = 0; i < 3; i++) body += "GDP -5 \"63.5 254\";\n";  // scaled 0.5 and 2.0
  auto calls = play(body + "ENDMF;");
  EXPECT_EQ(cgmLastEndReason(), 1);
  // The vertex at 0.5, then the crossing of level 1 at y 13.3; nothing for the last sample.
  EXPECT_EQ(calls, (std::vector<std::string>{"poly 1 101,10 101,13", "poly 1 121,10 121,13", "poly 1 141,10 141,13"}));
}

TEST(CgmTrace, ModeZeroAndEmptyCountsDrawNothing) {
  std::string mode0 = std::string(kStart) + "GDP -4 (100,10) (0,10) (1,0) (20,0) \"1 1 1 0 1 -1 0 3 2 0 0 0 0 0 0\";\n" +
                      "GDP -5 \"63.5 254\";\nENDMF;";
  EXPECT_TRUE(play(mode0).empty());
  std::string none = std::string(kStart) + "GDP -4 (100,10) (0,10) (1,0) (20,0) \"1 1 1 0 1 -1 1 3 -5 0 0 0 0 0 0\";\n" +
                     "GDP -5 \"63.5 254\";\nENDMF;";
  EXPECT_TRUE(play(none).empty());
}

TEST(CgmTrace, BinaryRecordsDrawAsTheirText) {
  std::string b;
  auto word = [&](int v) { b += char((v >> 8) & 0xFF), b += char(v & 0xFF); };
  auto element = [&](int cls, int id, const std::string& params) {
    int n = int(params.size());
    word(cls * 4096 + id * 32 + (n < 31 ? n : 31));
    if (n >= 31) word(n);
    b += params;
    if (n & 1) b += '\0';
  };
  std::string p;
  auto pw = [&](int v) { p += char((v >> 8) & 0xFF), p += char(v & 0xFF); };
  auto fixed = [&](double v) { pw(int(std::floor(v)) & 0xFFFF), pw(int((v - std::floor(v)) * 65536)); };
  element(0, 1, std::string("\0\0", 2));
  p.clear(), pw(0), pw(0), pw(200), pw(100);
  element(2, 6, p);
  p.clear();
  pw(-4 & 0xFFFF);
  for (int v : {100, 10, 0, 10, 1, 0, 20, 0}) pw(v);
  pw(0);
  for (double r : {1.0, 1.0, 1.0, 0.0, 0.75, -1.0}) fixed(r);  // upper level 0.75
  for (int v : {1, 3, 2}) pw(v);
  fixed(0), fixed(0);
  for (int i = 0; i < 4; i++) pw(0);
  element(4, 10, p);
  p.clear();
  pw(-5 & 0xFFFF);
  p += char(32), p += char(127);  // 8-bit samples: 32 / 127 and 1.0
  element(4, 10, p);
  auto calls = play(b);
  // 0.252 (x 100), then the crossing of level 0.75 at x 100.75, y 16.7.
  EXPECT_EQ(calls, (std::vector<std::string>{"poly 1 100,10 101,17"}));
}

}  // namespace

namespace {

// VDC (0, 0)-(20, 10) on 200 x 100 pixels: ten pixels per unit. The base line at x 10, samples
// one unit apart from y 1, levels 1 and -1, density strips from -0.5 to 0.5; entry 2 red,
// entry 3 green.
std::string traces(int mode, int type, const std::string& samples) {
  return "BEGMF 'x'; BEGPIC 'p'; VDCEXT (0,0) (20,10); BEGPICBODY; COLRTABLE 2 255 0 0 0 255 0;\n"
         "GDP -4 (10,1) (0,1) (1,0) (2,0) \"1 1 1 0 1 -1 " +
         std::to_string(mode) + " " + std::to_string(type) + " 3 -0.5 0.5 0 0 0 0\";\nGDP -5 \"" + samples +
         "\";\nENDMF;";
}

// The polygons of a play and the foreground each was drawn in.
std::vector<std::string> coloured(const std::string& text) {
  std::vector<std::string> out;
  std::string fg;
  for (const auto& s : cgmtest::recordText(text)) {
    if (!s.compare(0, 11, "foreground ")) fg = s.substr(11);
    if (!s.compare(0, 5, "poly ")) out.push_back(s + " in " + fg);
  }
  return out;
}

// Scaled samples 0.504, -1 and 1 (8-bit values of 127 full scale) with colour indexes.
const char* kColouredSamples = "64 2 -127 3 127 2";

TEST(CgmTrace, FillsAboveAndBelowTheBaseInTheSampleColours) {
  // Above the base up to the upper level: the part of the first interval before the trace
  // crosses the base, and the part of the second after it.
  EXPECT_EQ(coloured(traces(32, 5, kColouredSamples)),
            (std::vector<std::string>{"poly 0 100,10 105,10 100,13 in ff0000", "poly 0 100,25 110,30 100,30 in 00ff00"}));
  // Below the base down to the lower level.
  EXPECT_EQ(coloured(traces(64, 5, kColouredSamples)),
            (std::vector<std::string>{"poly 0 100,13 90,20 100,20 in ff0000", "poly 0 100,20 90,20 100,25 in 00ff00"}));
}

TEST(CgmTrace, PlainFillsUseTheForegroundAndComeBeforeTheWiggle) {
  // Samples 0.504, -0.787 and 0.787, all inside the levels.
  auto calls = cgmtest::drawn(cgmtest::recordText(traces(3, 3, "64 -100 100")));
  EXPECT_EQ(calls, (std::vector<std::string>{"poly 0 100,10 105,10 100,14", "poly 0 100,25 108,30 100,30",
                                             "poly 1 105,10 92,20 108,30"}));
  // The fill draws in the line colour set before, not in sample colours.
  auto fills = coloured("BEGMF 'x'; BEGPIC 'p'; VDCEXT (0,0) (20,10); BEGPICBODY; COLRTABLE 2 255 0 0;\n"
                        "LINECOLR 2; LINE 0 0 1 1;\nGDP -4 (10,1) (0,1) (1,0) (2,0) \"1 1 1 0 1 -1 2 3 3 0 0 0 0 0 0\";\n"
                        "GDP -5 \"64 -127 127\";\nENDMF;");
  ASSERT_EQ(fills.size(), 3u);  // the line, then two fills
  for (const auto& s : fills) EXPECT_NE(s.find(" in ff0000"), std::string::npos) << s;
}

TEST(CgmTrace, DensityStripsTakeTheSampleColours) {
  // An index beyond the maximum colour index draws in entry 1.
  EXPECT_EQ(coloured(traces(8, 5, "64 2 -127 3 127 4294967296")),
            (std::vector<std::string>{"poly 0 95,10 95,20 105,20 105,10 in ff0000",
                                      "poly 0 95,20 95,30 105,30 105,20 in 00ff00",
                                      "poly 0 95,30 95,40 105,40 105,30 in 000000"}));
}

TEST(CgmTrace, SampleCountsBeyondTheCapDrawNothing) {
  std::string text = std::string(kStart) +
                     "GDP -4 (100,10) (0,10) (1,0) (20,0) \"1 1 1 0 1 -1 1 3 2000000 0 0 0 0 0 0\";\n"
                     "GDP -5 \"63.5 254\";\n" +
                     kHeader + "GDP -5 \"63.5 254\";\nENDMF;";
  EXPECT_EQ(play(text), (std::vector<std::string>{"poly 1 101,10 101,13"}));
}

}  // namespace
