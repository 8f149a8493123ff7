// Trace records: GDP -4 headers and -5 sample records in both encodings, drawn as wiggles.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_lister.h"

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
