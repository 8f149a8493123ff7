// Metafiles written by GNU plotutils (see peers/README.md) play to their end, and the elements
// the lister finds become draw calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../imagergb_fixture.h"
#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_lister.h"

namespace {

const char* const kBinary[] = {"peers/tri.cgm", "peers/tri_v1.cgm", "peers/shapes.cgm", "peers/marks.cgm"};

TEST(CgmPeers, BinaryFilesPlayToTheirEnd) {
  for (const char* file : kBinary) {
    ASSERT_TRUE(cgmIsBinary(file)) << file;
    RgbCanvas c(400, 400);
    EXPECT_EQ(vekPlay(vekContextCgm(), 0, 400, 0, 400, file), 0) << file;
    EXPECT_EQ(cgmLastEndReason(), 1) << file;  // END METAFILE
    EXPECT_FALSE(c.inked().empty()) << file;
  }
}

TEST(CgmPeers, EveryPolylineBecomesAnOpenLinesPolygon) {
  for (const char* file : kBinary) {
    bool ok = false;
    auto elements = cgmtest::list(cgmtest::readFile(file), &ok);
    ASSERT_TRUE(ok) << file;
    size_t polylines = 0;
    for (const auto& e : elements) polylines += e.cls == 4 && e.id == 1;
    vekCanvas* c = vekCreateCanvas(rec::handle(), "400x400");
    vekActivate(c);
    rec::log().clear();
    EXPECT_EQ(vekPlay(vekContextCgm(), 0, 400, 0, 400, file), 0);
    size_t drawn = rec::calls("poly 1 ").size();
    vekKillCanvas(c);
    EXPECT_EQ(drawn, polylines) << file;
  }
}

std::vector<std::string> recorded(const char* file) {
  vekCanvas* c = vekCreateCanvas(rec::handle(), "400x400");
  vekActivate(c);
  rec::log().clear();
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 400, 0, 400, file), 0);
  EXPECT_EQ(cgmLastEndReason(), 1) << file;
  std::vector<std::string> out;
  for (const auto& s : rec::log())
    if (!s.compare(0, 5, "poly ") || !s.compare(0, 5, "line ") || !s.compare(0, 5, "text ")) out.push_back(s);
  vekKillCanvas(c);
  return out;
}

TEST(CgmPeers, BothEncodingsOfOnePlotGiveTheSameCalls) {
  ASSERT_FALSE(cgmIsBinary("peers/tri_clear.cgm"));
  auto binary = recorded("peers/tri.cgm");
  auto text = recorded("peers/tri_clear.cgm");
  EXPECT_FALSE(binary.empty());
  EXPECT_EQ(text, binary);
}

}  // namespace
