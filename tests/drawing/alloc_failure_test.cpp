// The drawing library's constructors with every counted allocation failing in turn: a canvas or
// bitmap that cannot be made whole is NULL and leaves nothing behind (the sanitizer run's leak
// check sees what would), and one that is made draws.
#include <gtest/gtest.h>

#include "alloc_fail.h"
#include "vek.h"

namespace {

TEST(DrawingAllocationFailures, ACanvasIsMadeWholeOrNotAtAll) {
  vekCanvas* canvas = nullptr;
  int runs = 0;
  bool done = zkSweepAllocations([&] { canvas = vekCreateCanvas(vekContextImageRgb(), "6x5"); },
                                 [&](bool failed) {
                                   ++runs;
                                   if (!canvas) {
                                     EXPECT_TRUE(failed) << "run " << runs;
                                     return;
                                   }
                                   vekActivate(canvas);
                                   vekPixel(2, 3, vekEncodeColor(10, 20, 30));
                                   EXPECT_EQ(vekImageRgbRedPlane(canvas)[3 * 6 + 2], 10);
                                   vekKillCanvas(canvas);
                                 });
  EXPECT_TRUE(done);
  EXPECT_GT(runs, 3);  // record, driver record, vector text, simulation, planes
}

TEST(DrawingAllocationFailures, ABitmapIsMadeWholeOrNotAtAll) {
  for (int type : {VEK_RGB, VEK_RGBA, VEK_MAP}) {
    SCOPED_TRACE(type);
    vekBitmap* bitmap = nullptr;
    int runs = 0;
    bool done = zkSweepAllocations([&] { bitmap = vekCreateBitmap(4, 3, type); },
                                   [&](bool failed) {
                                     ++runs;
                                     if (!bitmap) {
                                       EXPECT_TRUE(failed) << "run " << runs;
                                       return;
                                     }
                                     const vekBitmapData* d = bitmap->data;
                                     if (type == VEK_MAP) {
                                       EXPECT_TRUE(d->index && d->colors) << "run " << runs;
                                     } else {
                                       EXPECT_TRUE(d->r && d->g && d->b) << "run " << runs;
                                       EXPECT_EQ(d->a != nullptr, type == VEK_RGBA);
                                     }
                                     vekDestroyBitmap(bitmap);
                                   });
    EXPECT_TRUE(done);
    EXPECT_GT(runs, 2);
  }
}

}  // namespace
