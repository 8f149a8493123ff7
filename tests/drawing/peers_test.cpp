// Pictures drawn on a GDI canvas against the same drawing made by a peer (ImageMagick): the
// orientation of a polyline and the nearest-neighbour zoom of an image.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "gdi_fixture.h"

namespace {

bool havePeer() { return std::system("command -v convert-im6.q16 >/dev/null && command -v compare-im6.q16 >/dev/null") == 0; }

std::string tempName(const char* suffix) {
  char name[] = "/tmp/zk_peer_XXXXXX";
  int fd = mkstemp(name);
  close(fd);
  unlink(name);
  return std::string(name) + suffix;
}

// Pixels that differ between two pictures (ImageMagick's absolute error count), -1 on failure.
long differingPixels(const std::string& a, const std::string& b) {
  std::string cmd = "compare-im6.q16 -metric AE " + a + " " + b + " null: 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char out[128] = "";
  if (!fgets(out, sizeof out, p)) out[0] = 0;
  pclose(p);
  char* end = nullptr;
  long n = std::strtol(out, &end, 10);
  return end == out ? -1 : n;
}

using PeerTest = GdiTest;

TEST_F(PeerTest, PolylineHasTheOrientationOfTheSameDrawing) {
  if (!havePeer()) GTEST_SKIP() << "no ImageMagick";
  open("64x48");
  vekBegin(VEK_OPEN_LINES);
  for (auto [x, y] : {std::pair{5, 5}, {50, 5}, {50, 37}}) vekVertex(x, y);
  vekEnd();
  std::string ours = tempName(".png"), ref = tempName(".png");
  ASSERT_TRUE(plat_test_write_png(plat_test_dc_pixels(dc()), ours.c_str()));
  // The same points top-down: canvas y becomes 47 - y.
  std::string cmd = "convert-im6.q16 -size 64x48 xc:white +antialias -stroke black -fill none "
                    "-draw 'polyline 5,42 50,42 50,10' " + ref;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  long diff = differingPixels(ours, ref);
  EXPECT_GE(diff, 0);
  EXPECT_LE(diff, 4);  // the two may differ at the end points only
  unlink(ours.c_str());
  unlink(ref.c_str());
}

TEST_F(PeerTest, ZoomedImageEqualsTheSampledOne) {
  if (!havePeer()) GTEST_SKIP() << "no ImageMagick";
  open("12x8");
  const unsigned char r[6] = {255, 0, 0, 10, 200, 90}, g[6] = {0, 255, 0, 20, 100, 80},
                      b[6] = {0, 0, 255, 30, 50, 70};
  vekPutImageRgb(3, 2, r, g, b, 0, 0, 12, 8);
  std::string ours = tempName(".png"), in = tempName(".ppm"), ref = tempName(".png");
  ASSERT_TRUE(plat_test_write_png(plat_test_dc_pixels(dc()), ours.c_str()));
  FILE* f = fopen(in.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fprintf(f, "P6\n3 2\n255\n");
  for (int row = 1; row >= 0; row--)  // PPM is top-down, the planes bottom-up
    for (int x = 0; x < 3; x++) {
      int i = row * 3 + x;
      fputc(r[i], f);
      fputc(g[i], f);
      fputc(b[i], f);
    }
  fclose(f);
  ASSERT_EQ(std::system(("convert-im6.q16 " + in + " -sample 400% " + ref).c_str()), 0);
  EXPECT_EQ(differingPixels(ours, ref), 0);
  unlink(ours.c_str());
  unlink(in.c_str());
  unlink(ref.c_str());
}

}  // namespace
