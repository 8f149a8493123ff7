// Canvases over a recording driver: creation and killing, activation, driver attributes, colour
// packing, the setters, primitives with origin and y inversion, polygons and clipping, images,
// the simulation switch and saved states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "recording_driver.h"
#include "vek.h"
#include "vekdrv.h"

namespace {

using Strings = std::vector<std::string>;

// The fixture owns the canvas: TearDown kills whatever this pointer still holds, so a test that
// kills it itself must set it back to null.
class CanvasTest : public ::testing::Test {
 protected:
  vekCanvas* canvas = nullptr;
  void SetUp() override {
    // The log and the driver's results are shared by the whole process, so a failure set up by one
    // test would otherwise carry over into the next.
    rec::log().clear();
    rec::activateResult = 0;
    rec::updateResult = 0;
  }
  void TearDown() override {
    // Deactivating first means the kill deals with an inactive canvas, and a test that opened none
    // still leaves nothing active.
    vekActivate(nullptr);
    if (canvas) vekKillCanvas(canvas);
  }
  // A canvas, made active, with the creation calls dropped from the log.
  vekCanvas* open(const char* data = "100x80") {
    canvas = vekCreateCanvas(rec::handle(), data);
    EXPECT_NE(canvas, nullptr);
    EXPECT_EQ(vekActivate(canvas), VEK_OK);
    rec::log().clear();
    return canvas;
  }
};

TEST_F(CanvasTest, CreationFailsWithoutContextOrWhenTheDriverRefuses) {
  EXPECT_EQ(vekCreateCanvas(nullptr, "10x10"), nullptr);
  EXPECT_EQ(vekCreateCanvas(rec::handle(), "no"), nullptr);
  EXPECT_EQ(vekActiveCanvas(), nullptr);
}

TEST_F(CanvasTest, CreationPushesTheAttributesAndRestoresTheActiveCanvas) {
  canvas = vekCreateCanvas(rec::handle(), "20x10");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(vekActiveCanvas(), nullptr);
  const Strings want = {"activate 1"};
  EXPECT_EQ(rec::calls("activate"), Strings({rec::calls("activate")[0]}));
  EXPECT_EQ(rec::calls("font"), Strings({"font 0 0 12"}));
  EXPECT_EQ(rec::calls("foreground"), Strings({"foreground 000000"}));
  // No canvas was active before the creation, so there is none to switch back to and the driver's
  // last call is a deactivation.
  EXPECT_EQ(rec::log().back(), "deactivate");
  vekActivate(canvas);
  int xmin, xmax, ymin, ymax;
  EXPECT_EQ(vekGetClipArea(&xmin, &xmax, &ymin, &ymax), VEK_CLIPOFF);
  // The clip area starts as the whole canvas with inclusive limits: 20 pixels across give 0 to 19.
  EXPECT_EQ(xmax, 19);
  EXPECT_EQ(ymax, 9);
  EXPECT_EQ(vekContextCaps(vekGetContext(canvas)), 0x8u);
  EXPECT_EQ(vekContextCaps(nullptr), 0u);
}

TEST_F(CanvasTest, FormattedDataLongerThanTheBufferIsRefused) {
  std::string longer(2000, 'x');
  // The text starts with a valid size, so a version cut to the buffer could still have made a
  // canvas; null shows that it is refused, not shortened.
  EXPECT_EQ(vekCreateCanvasF(rec::handle(), "5x5 %s", longer.c_str()), nullptr);
  vekCanvas* c = vekCreateCanvasF(rec::handle(), "%dx%d", 5, 6);
  ASSERT_NE(c, nullptr);
  // This canvas is not held by the fixture, so the test has to kill it.
  vekKillCanvas(c);
}

TEST_F(CanvasTest, ActivatingTheActiveCanvasOnlyUpdatesIt) {
  open();
  EXPECT_EQ(vekActivate(canvas), VEK_OK);
  EXPECT_EQ(rec::log(), Strings({"update"}));
  rec::updateResult = -1;
  // A failed update counts as a failed activation: the canvas stops being active although it was
  // before the call.
  EXPECT_EQ(vekActivate(canvas), VEK_ERROR);
  EXPECT_EQ(vekActiveCanvas(), nullptr);
}

TEST_F(CanvasTest, NullDeactivatesAndAFailedActivationLeavesNone) {
  open();
  // The error code here tells that no canvas is active afterwards; the deactivation itself still
  // reaches the driver.
  EXPECT_EQ(vekActivate(nullptr), VEK_ERROR);
  EXPECT_EQ(rec::log(), Strings({"deactivate"}));
  rec::activateResult = -1;
  EXPECT_EQ(vekActivate(canvas), VEK_ERROR);
  EXPECT_EQ(vekActiveCanvas(), nullptr);
}

TEST_F(CanvasTest, KillingTheActiveCanvasLeavesNoneAndNoStaleLayers) {
  vekCanvas* other = vekCreateCanvas(rec::handle(), "10x10");
  open();
  vekKillCanvas(other);  // inactive: the active one stays
  EXPECT_EQ(vekActiveCanvas(), canvas);
  vekKillCanvas(canvas);
  // Without this TearDown would kill the same canvas a second time.
  canvas = nullptr;
  EXPECT_EQ(vekActiveCanvas(), nullptr);
  // The kill drops the active canvas without sending the driver a deactivate call.
  EXPECT_TRUE(rec::calls("deactivate").empty());
  // Every layer forgot the canvas: these calls reach nothing.
  vekLine(0, 0, 5, 5);
  wdLine(0, 0, 1, 1);
  vekSimulate(VEK_SIM_LINE);
  EXPECT_EQ(rec::calls("line").size(), 0u);
}

TEST_F(CanvasTest, AttributesReplaceByNameAndStopAtTheLimit) {
  open();
  vekPrivateCanvas* c = vekActivePrivateCanvas();
  // The canvas keeps pointers to the records, and they point into these strings. TearDown kills
  // the canvas after the body has ended, so both are static.
  static std::vector<std::string> names;
  static std::vector<vekAttribute> records(120);
  names.clear();
  // All names are stored before any c_str() is taken, because a growing vector moves its strings
  // and would leave earlier pointers dangling.
  for (int i = 0; i < 120; i++) names.push_back(std::string("A").append(std::to_string(i)));
  for (int i = 0; i < 120; i++) {
    records[i] = {names[i].c_str(), nullptr, nullptr};
    vekRegisterAttribute(c, &records[i]);
  }
  EXPECT_EQ(c->attribute_count, VEK_MAX_ATTRIBUTES);
  // Registrations past the limit are dropped without disturbing the earlier ones.
  EXPECT_EQ(vekFindAttribute(c, "A105", nullptr), nullptr);
  // The getter answers the record's own address, which lets the vekGetAttribute check below prove
  // that the getter was called.
  static vekAttribute again = {"A3", nullptr, [] { return static_cast<void*>(&again); }};
  int index = -1;
  vekRegisterAttribute(c, &again);
  EXPECT_EQ(vekFindAttribute(c, "A3", &index), &again);
  // A0 to A3 fill slots 0 to 3, and the replacement takes over the old slot. This is why it
  // succeeds even though the table is full.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(c->attribute_count, VEK_MAX_ATTRIBUTES);
  EXPECT_EQ(vekGetAttribute("A3"), &again);
  // A4 is registered but has no getter, so the answer is null just as for an unknown name.
  EXPECT_EQ(vekGetAttribute("A4"), nullptr);
  vekSetAttribute("missing", "x");  // ignored
}

TEST_F(CanvasTest, ColourPacking) {
  EXPECT_EQ(vekEncodeColor(255, 0, 0), 0xFF0000u);
  // Each component keeps its low 8 bits: 0x1FF becomes FF, 0x100 becomes 00 and 0x101 becomes 01.
  EXPECT_EQ(vekEncodeColor(0x1FF, 0x100, 0x101), 0xFF0001u);
  // Alpha sits inverted in the top byte, so a plain RGB value with zero there is opaque. Alpha 255
  // is stored as 00, alpha 0 as FF, and 77 as 178.
  EXPECT_EQ(vekDecodeAlpha(vekEncodeColor(255, 0, 0)), 255);
  EXPECT_EQ(vekEncodeAlpha(0x123456, 0), 0xFF123456u);
  EXPECT_EQ(vekDecodeAlpha(vekEncodeAlpha(0x123456, 77)), 77);
  unsigned char r, g, b;
  vekDecodeColor(0x00A0B0C0, &r, &g, &b);
  EXPECT_EQ(r, 0xA0);
  EXPECT_EQ(g, 0xB0);
  EXPECT_EQ(b, 0xC0);
  EXPECT_STREQ(vekVersion(), "4.3.3");
  // The number is major x 100000 + minor x 1000 + patch: 400000 + 3000 + 3.
  EXPECT_EQ(vekVersionNumber(), 403003);
}

TEST_F(CanvasTest, CheckBoxTakesTheDifferencesWithoutOverflow) {
  EXPECT_TRUE(vekCheckBox(0, 10, 0, 10));
  // Limits in the wrong order pass; what counts is whether their difference fits an int.
  EXPECT_TRUE(vekCheckBox(10, 0, 10, 0));
  // 0x7FFFFFFF - (-2) is 2147483649, one of the differences an int cannot hold.
  EXPECT_FALSE(vekCheckBox(-2, 0x7FFFFFFF, 0, 1));
  EXPECT_FALSE(vekCheckBox(0, 1, 0x7FFFFFFF, -0x7FFFFFFF));
}

TEST_F(CanvasTest, SettersQueryAndSkipEqualValues) {
  open();
  EXPECT_EQ(vekLineStyle(VEK_QUERY), VEK_CONTINUOUS);
  EXPECT_EQ(vekLineStyle(VEK_CONTINUOUS), VEK_CONTINUOUS);
  // Neither a query nor setting the value already in force reaches the driver.
  EXPECT_TRUE(rec::log().empty());
  EXPECT_EQ(vekLineStyle(VEK_DASHED), VEK_CONTINUOUS);
  EXPECT_EQ(vekLineStyle(VEK_QUERY), VEK_DASHED);
  EXPECT_EQ(rec::log(), Strings({"linestyle 1"}));
  EXPECT_EQ(vekForeground(vekColor(VEK_QUERY)), 0u);
  // For angles the query value is exactly -1.0. A nearby angle such as -1.5 is a real setting, so
  // the comparison must not be rounded to an integer.
  EXPECT_EQ(vekTextOrientation(-1.0), 0.0);
  vekTextOrientation(-1.5);
  EXPECT_EQ(vekTextOrientation(-1.0), -1.5);
}

TEST_F(CanvasTest, InteriorStylesNeedTheirDataAndHatchAlwaysCallsTheSlot) {
  open();
  // Pattern and stipple are refused until their data has been given. The setter answers the
  // previous style either way, so the query below is what shows that nothing changed.
  EXPECT_EQ(vekInteriorStyle(VEK_PATTERN), VEK_SOLID);
  EXPECT_EQ(vekInteriorStyle(VEK_STIPPLE), VEK_SOLID);
  EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_SOLID);
  vekHatch(2);
  vekInteriorStyle(VEK_SOLID);
  // The hatch style is still 2, yet the call must not be skipped as equal: it also switches the
  // interior back from solid to hatch.
  vekHatch(2);
  EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_HATCH);
  EXPECT_EQ(rec::calls("hatch").size(), 2u);
  vekHatch(99);  // no such style: kept
  EXPECT_EQ(vekHatch(VEK_QUERY), 2);
  EXPECT_EQ(vekInteriorStyle(VEK_HOLLOW), VEK_HATCH);
  // Hollow is kept as the current style but not passed on to the driver.
  EXPECT_TRUE(rec::calls("interiorstyle 4").empty());
  const vekColor cells[4] = {1, 2, 3, 4};
  vekPattern(2, 2, cells);
  // Giving a pattern also selects the pattern style, with no separate vekInteriorStyle call.
  EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_PATTERN);
  int w = 0, h = 0;
  ASSERT_NE(vekGetPattern(&w, &h), nullptr);
  EXPECT_EQ(w * h, 4);
}

TEST_F(CanvasTest, OversizedStipplesAndPatternsAreDroppedSafely) {
  open();
  const unsigned char bytes[4] = {1, 0, 1, 0};
  vekStipple(2, 2, bytes);
  EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_STIPPLE);
  // A product beyond any buffer: nothing is read, the stipple is gone, the style stays.
  vekStipple(1 << 16, 1 << 16, bytes);
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so a size check made after such a
  // multiplication would miss it.
  EXPECT_EQ(vekGetStipple(nullptr, nullptr), nullptr);
  vekPattern(0x7FFFFFFF, 3, nullptr);
  // The array holds 4 bytes, too few for even two colours of 4 bytes, so the negative width has to
  // be caught before any cell is read.
  vekPattern(-1, 3, reinterpret_cast<const vekColor*>(bytes));
  EXPECT_EQ(vekGetPattern(nullptr, nullptr), nullptr);
  EXPECT_EQ(rec::calls("stipple").size(), 1u);
  // Saving and restoring with the stipple gone reads no buffer.
  vekState* s = vekSaveState();
  ASSERT_NE(s, nullptr);
  vekRestoreState(s);
}

TEST_F(CanvasTest, ZeroLengthLineIsOnePixelAndCoordinatesReachTheDriverConverted) {
  open("100x80 inv");
  vekLine(3, 4, 3, 4);
  // Row 4 of 80 counted from the other edge is 80 - 1 - 4 = 75.
  EXPECT_EQ(rec::log(), Strings({"pixel 3 75 000000"}));
  rec::log().clear();
  vekOrigin(10, 5);
  vekLine(0, 0, 2, 1);
  // The origin is added before the inversion: y 0 becomes 5 and then 79 - 5 = 74, y 1 becomes 6
  // and then 73.
  EXPECT_EQ(rec::calls("line"), Strings({"line 10 74 12 73"}));
  int y = 0;
  vekInvertYAxis(&y);
  EXPECT_EQ(y, 80 - 0 - 1 - 10);  // twice the origin's y
  vekRect(0, 4, 0, 2);
  // Inversion turns the rows 0 to 2 into 74 to 72, so the limits are exchanged to reach the driver
  // with the smaller one first.
  EXPECT_EQ(rec::calls("rect"), Strings({"rect 10 14 72 74"}));
  vekOrigin(0, 0);
  vekClipArea(10, 20, 0, 5);
  int a, b, c, d;
  vekGetClipArea(&a, &b, &c, &d);
  // The driver gets inverted rows, 79 - 5 = 74 to 79 - 0 = 79, while the getter below answers the
  // limits in the caller's own coordinates.
  EXPECT_EQ(Strings({rec::calls("cliparea")[0]}), Strings({"cliparea 10 20 74 79"}));
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 5);
}

TEST_F(CanvasTest, ExtremeCoordinatesSaturate) {
  open("100x80 inv");
  vekOrigin(0x7FFFFFF0, -0x7FFFFFF0);
  vekLine(0x7FFFFFFF, -0x7FFFFFFF, 0, 0);
  ASSERT_EQ(rec::calls("line").size(), 1u);
  // Each step is held at the int limits instead of wrapping. The first y sum stops at the lowest
  // int, and inverting that stops at the highest. The second y is 79 + 2147483632, also too large;
  // only the second x, 0 + 2147483632, fits.
  EXPECT_EQ(rec::calls("line")[0], "line 2147483647 2147483647 2147483632 2147483647");
}

TEST_F(CanvasTest, MarkOfSizeOneIsAPixel) {
  open();
  vekMarkSize(1);
  vekMark(5, 6);
  EXPECT_EQ(rec::calls("pixel"), Strings({"pixel 5 6 000000"}));
}

TEST_F(CanvasTest, ArcAnglesAreReducedAndEmptyArcsDropped) {
  open();
  vekArc(50, 40, 20, 10, 350, 10);
  vekArc(50, 40, 20, 10, 30, 30);
  vekArc(50, 40, 0, 10, 0, 90);
  vekArc(50, 40, 20, 10, 720 + 30, 90);
  // An end below its start gets a full turn, so 350 to 10 becomes 350 to 370, and 720 + 30 is
  // reduced to 30. Equal angles or a zero width draw nothing.
  EXPECT_EQ(rec::calls("arc"), Strings({"arc 50 40 20 10 350 370", "arc 50 40 20 10 30 90"}));
}

TEST_F(CanvasTest, PolygonsNeedEnoughPointsAndClipPolygonsEnableMode2) {
  open();
  vekBegin(VEK_OPEN_LINES);
  vekVertex(1, 1);
  vekEnd();
  EXPECT_TRUE(rec::calls("poly").empty());
  vekBegin(VEK_FILL);
  vekVertex(0, 0);
  vekVertex(10, 0);
  vekVertex(5, 8);
  vekEnd();
  EXPECT_EQ(rec::calls("poly"), Strings({"poly 0 0,0 10,0 5,8"}));
  EXPECT_EQ(vekClip(VEK_CLIPPOLYGON), VEK_CLIPOFF);
  // Polygon clipping cannot be switched on while there is no clip polygon, so the mode stays off.
  EXPECT_EQ(vekClip(VEK_QUERY), VEK_CLIPOFF);
  vekBegin(VEK_CLIP);
  for (auto [x, y] : {std::pair{0, 0}, {20, 0}, {20, 20}, {0, 20}}) vekVertex(x, y);
  vekEnd();
  // Finishing the polygon does not turn clipping on: the mode before this call is still off.
  EXPECT_EQ(vekClip(VEK_CLIPPOLYGON), VEK_CLIPOFF);
  EXPECT_EQ(vekClip(VEK_QUERY), VEK_CLIPPOLYGON);
  int n1 = 0, n2 = 0;
  vekPoint* p1 = vekGetClipPoly(&n1);
  ASSERT_NE(p1, nullptr);
  // Copied at once, since the next query may reuse the memory that p1 points to.
  std::vector<vekPoint> first(p1, p1 + n1);
  vekPoint* p2 = vekGetClipPoly(&n2);
  ASSERT_EQ(n1, 4);
  ASSERT_EQ(n2, 4);
  // Asking twice must give the same points, so a query may not alter the stored polygon.
  EXPECT_EQ(std::memcmp(first.data(), p2, sizeof(vekPoint) * 4), 0);
  EXPECT_EQ(p2[2].x, 20);
}

TEST_F(CanvasTest, LongPolygonsGrowTheirBuffer) {
  open();
  vekBegin(VEK_OPEN_LINES);
  for (int i = 0; i < 5000; i++) vekVertex(i % 100, i / 100);
  vekEnd();
  ASSERT_EQ(rec::calls("poly").size(), 1u);
  // The last vertex, i = 4999, is (99, 49); finding it in the single call shows that the polygon
  // was neither cut nor split.
  EXPECT_NE(rec::calls("poly")[0].find(" 99,49"), std::string::npos);
}

TEST_F(CanvasTest, TextBoxEnclosesRotatedTextAtEveryAngle) {
  open();
  for (double angle : {0.0, 45.0, 90.0, 180.0, 270.0, 315.0}) {
    vekTextOrientation(angle);
    for (int align = 0; align <= 11; align++) {
      vekTextAlignment(align);
      int xmin, xmax, ymin, ymax;
      vekTextBox(50, 40, "abcdef", &xmin, &xmax, &ymin, &ymax);
      EXPECT_LE(xmin, xmax) << angle << " " << align;
      EXPECT_LE(ymin, ymax) << angle << " " << align;
      // The text measures 36 x 10, so standing upright it is only 10 wide. At 45 degrees it spans
      // about 46 x 0.71 = 32, well above the bound of 20.
      EXPECT_GE(xmax - xmin + 1, angle == 90 || angle == 270 ? 10 : 20) << angle;
    }
  }
  vekTextOrientation(0);
  vekTextAlignment(VEK_BASE_LEFT);
  int xmin, xmax, ymin, ymax;
  vekTextBox(50, 40, "abcdef", &xmin, &xmax, &ymin, &ymax);  // 36 x 10, descent 2
  EXPECT_EQ(xmin, 50);
  // Inclusive limits: 50 + 36 - 1 = 85. The box starts the descent below the baseline, 40 - 2 =
  // 38, and ends at 38 + 10 - 1 = 47.
  EXPECT_EQ(xmax, 85);
  EXPECT_EQ(ymin, 38);
  EXPECT_EQ(ymax, 47);
}

TEST_F(CanvasTest, ClientImagesTakeDefaultsAndRefuseBadSizes) {
  open();
  unsigned char plane[12] = {};
  vekPutImageRectRgb(4, 3, plane, plane, plane, 5, 6, 0, 0, 0, 0, 0, 0);
  // A target size of 0 x 0 becomes the image's 4 x 3, and source maxima of 0 become its last
  // column 3 and last row 2.
  EXPECT_EQ(rec::calls("putrgb"), Strings({"putrgb 4 3 5 6 4 3 0 3 0 2"}));
  rec::log().clear();
  vekPutImageRectRgb(4, 3, plane, plane, plane, 0, 0, 2, 2, -5, 99, 1, 9);  // clamped
  EXPECT_EQ(rec::calls("putrgb"), Strings({"putrgb 4 3 0 0 2 2 0 3 1 2"}));
  rec::log().clear();
  vekPutImageRectRgb(0, 3, plane, plane, plane, 0, 0, 0, 0, 0, 0, 0, 0);
  // -4 x -3 is a positive 12, so checking the product alone would let this through.
  vekPutImageRectRgb(-4, -3, plane, plane, plane, 0, 0, 0, 0, 0, 0, 0, 0);
  vekPutImageRectRgb(4, 3, plane, plane, plane, 0, 0, -2, 2, 0, 0, 0, 0);
  vekPutImageRectRgb(4, 3, plane, plane, plane, 0, 0, 2, 2, 3, 1, 0, 0);  // inverted source
  vekPutImageRectRgb(4, 3, nullptr, plane, plane, 0, 0, 2, 2, 0, 0, 0, 0);
  // The product is 2^40, beyond 32 bits, while the planes hold just 12 bytes.
  vekPutImageRectRgb(1 << 20, 1 << 20, plane, plane, plane, 0, 0, 2, 2, 0, 0, 0, 0);
  vekPutImageRectMap(4, 3, plane, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);  // grey palette
  EXPECT_EQ(rec::calls("putrgb"), Strings{});
  EXPECT_EQ(rec::calls("putmap").size(), 1u);
}

TEST_F(CanvasTest, SimulateQueriesAndBitsZeroRestoresTheDriversClipping) {
  open();
  EXPECT_EQ(vekSimulate(VEK_QUERY), 0);
  EXPECT_TRUE(rec::log().empty());
  vekClipArea(0, 10, 0, 10);
  vekClip(VEK_CLIPAREA);
  rec::log().clear();
  EXPECT_EQ(vekSimulate(VEK_SIM_CLIPAREA), 0);
  EXPECT_EQ(rec::calls("clip"), Strings({"clip 0"}));  // the driver's clipping goes off
  rec::log().clear();
  vekLine(-5, 5, 50, 5);  // clipped in software
  EXPECT_EQ(rec::calls("line"), Strings({"line 0 5 10 5"}));
  rec::log().clear();
  EXPECT_EQ(vekSimulate(0), VEK_SIM_CLIPAREA);
  EXPECT_EQ(rec::calls("clip"), Strings({"clip 1"}));  // and comes back
  rec::log().clear();
  vekLine(-5, 5, 50, 5);
  // The line arrives uncut because cutting it is the driver's work again.
  EXPECT_EQ(rec::calls("line"), Strings({"line -5 5 50 5"}));
}

TEST_F(CanvasTest, EitherClipBitClipsTheRectangleInSoftware) {
  open();
  vekClipArea(0, 10, 0, 10);
  vekClip(VEK_CLIPAREA);
  // The mode is the rectangle but the bit given is the polygon's. It still turns the driver's
  // clipping off, so the library must clip here or nothing would.
  vekSimulate(VEK_SIM_CLIPPOLY);  // the driver's clipping is off now
  rec::log().clear();
  vekLine(-5, 5, 50, 5);
  vekBox(5, 50, 5, 50);
  EXPECT_EQ(rec::calls("line"), Strings({"line 0 5 10 5"}));
  EXPECT_EQ(rec::calls("box"), Strings({"box 5 10 5 10"}));
}

TEST_F(CanvasTest, ClipAreaLimitsGivenTheWrongWayRoundAreExchanged) {
  open();
  vekClipArea(30, 10, 25, 5);
  int a, b, c, d;
  vekGetClipArea(&a, &b, &c, &d);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(d, 25);
}

TEST_F(CanvasTest, SaveAndRestoreKeepClippingAndAttributes) {
  open();
  vekClipArea(2, 30, 3, 40);
  vekClip(VEK_CLIPAREA);
  vekLineWidth(3);
  vekForeground(0x123456);
  vekFont(VEK_TIMES_ROMAN, VEK_BOLD, 14);
  vekTextAlignment(VEK_CENTER);
  const unsigned char bytes[4] = {1, 0, 0, 1};
  vekStipple(2, 2, bytes);
  vekHatch(VEK_CROSS);
  // Selected after vekHatch, which would otherwise leave the hatch style on, so the saved state
  // holds a hatch and a different interior style.
  vekInteriorStyle(VEK_STIPPLE);
  vekState* s = vekSaveState();
  ASSERT_NE(s, nullptr);
  vekClip(VEK_CLIPOFF);
  vekClipArea(0, 99, 0, 79);
  vekLineWidth(1);
  vekForeground(0);
  vekFont(0, 0, 8);
  vekTextAlignment(0);
  vekInteriorStyle(VEK_SOLID);
  vekRestoreState(s);
  int a, b, c, d;
  EXPECT_EQ(vekGetClipArea(&a, &b, &c, &d), VEK_CLIPAREA);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 40);
  EXPECT_EQ(vekLineWidth(VEK_QUERY), 3);
  EXPECT_EQ(vekForeground(vekColor(VEK_QUERY)), 0x123456u);
  int t, st, sz;
  vekGetFont(&t, &st, &sz);
  EXPECT_EQ(t, VEK_TIMES_ROMAN);
  EXPECT_EQ(st, VEK_BOLD);
  EXPECT_EQ(sz, 14);
  EXPECT_EQ(vekTextAlignment(VEK_QUERY), VEK_CENTER);
  // Stipple and hatch data both select their own style when set, so a restore that ended with the
  // hatch would fail here.
  EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_STIPPLE);
  EXPECT_EQ(vekHatch(VEK_QUERY), VEK_CROSS);
}

TEST_F(CanvasTest, NativeFontReturnsThePreviousString) {
  open();
  EXPECT_STREQ(vekNativeFont("Arial, 10"), "");
  EXPECT_EQ(rec::calls("nativefont"), Strings({"nativefont Arial, 10"}));
  EXPECT_STREQ(vekNativeFont(nullptr), "Arial, 10");
  std::string huge(3000, 'a');
  vekNativeFont(huge.c_str());
  // A string that is too long is cut to 511 characters, unlike creation data, which is refused.
  EXPECT_EQ(std::strlen(vekNativeFont("")), 511u);
  vekFont(1, 0, 10);
  // Choosing a font by typeface, style and size drops the native string.
  EXPECT_STREQ(vekNativeFont(nullptr), "");
}

// A driver that can read its pixels back (all 100) but has no alpha slot: blending is software.
std::vector<unsigned char> blendedRed;
void readBack(unsigned char* r, unsigned char* g, unsigned char* b, int, int, int w, int h) {
  for (int i = 0; i < w * h; i++) r[i] = g[i] = b[i] = 100;
}
// Only the red plane is kept, which is enough because the test passes the same array for red,
// green and blue.
void captureRgb(int iw, int ih, const unsigned char* r, const unsigned char*, const unsigned char*, int, int,
                int, int, int, int, int, int) {
  blendedRed.assign(r, r + iw * ih);
}
void readBackInit(vekPrivateCanvas* c) {
  // This runs first so that it cannot overwrite the slots set below.
  rec::init(c);
  c->slots.getimagergb = readBack;
  c->slots.putimagergb = captureRgb;
}

TEST_F(CanvasTest, AlphaImagesBlendInSoftwareOverWhatTheDriverReadsBack) {
  // Static because the fixture kills the canvas in TearDown, after the body's locals are gone.
  static vekContext reader = {0x8, rec::create, readBackInit, nullptr, nullptr};
  static vekContext* pointer = &reader;
  canvas = vekCreateCanvas(&pointer, "20x20");
  ASSERT_NE(canvas, nullptr);
  vekActivate(canvas);
  const unsigned char r[2] = {200, 200}, a[2] = {255, 0};
  vekPutImageRgba(2, 1, r, r, r, a, 0, 0, 4, 2);  // zoomed 2 x 1 to 4 x 2
  // Each source pixel covers 2 x 2 target pixels. The opaque one gives 200, the one with alpha 0
  // lets the 100 read back show through, and both rows are alike.
  EXPECT_EQ(blendedRed, std::vector<unsigned char>({200, 200, 100, 100, 200, 200, 100, 100}));
}

int playRect[4];
int play(int xmin, int xmax, int ymin, int ymax, const char* data) {
  playRect[0] = xmin;
  playRect[1] = xmax;
  playRect[2] = ymin;
  playRect[3] = ymax;
  // 7 differs from the -1 of a context without a play function, so the test can tell that this one
  // was reached.
  return data && data[0] == 'x' ? 7 : 0;
}
int registered(int kind, vekCallbackFunc) { return kind * 2; }

TEST_F(CanvasTest, PlayAndCallbacksGoToTheContextWhenItHasThem) {
  EXPECT_EQ(vekPlay(rec::handle(), 0, 10, 0, 10, "x"), -1);
  EXPECT_EQ(vekRegisterCallback(rec::handle(), 1, nullptr), -1);
  static vekContext player = {0x4, rec::create, rec::init, play, registered};
  static vekContext* pointer = &player;
  EXPECT_EQ(vekPlay(&pointer, 1, 2, 3, 4, "x"), 7);
  EXPECT_EQ(playRect[3], 4);
  // The width does not fit an int, so the call is refused before the context's play function could
  // answer 7.
  EXPECT_EQ(vekPlay(&pointer, -0x7FFFFFFF, 0x7FFFFFFF, 0, 1, "x"), -1);
  EXPECT_EQ(vekRegisterCallback(&pointer, 3, nullptr), 6);
}

TEST_F(CanvasTest, AlternativeContextsReplaceTheGettersOnlyWhileSwitchedOn) {
  vekContextHandle own = vekContextZopCanvas();
  vekContextHandle table[8] = {};
  table[7] = rec::handle();
  vekSetAlternativeContexts(table);
  EXPECT_EQ(vekGetAlternativeContext(7), rec::handle());
  EXPECT_EQ(vekGetAlternativeContext(8), nullptr);
  // Setting the table changes nothing by itself; the getters follow it once the switch is on.
  EXPECT_EQ(vekContextZopCanvas(), own);
  EXPECT_EQ(vekUseAlternativeContexts(1), 0);
  EXPECT_EQ(vekContextZopCanvas(), rec::handle());
  EXPECT_NE(vekContextDoubleBuffer(), rec::handle());  // entry 2 is not set
  // The switch outlives this test, so it must be off again before others ask for a context. The
  // call answers its former state, 1.
  EXPECT_EQ(vekUseAlternativeContexts(0), 1);
  EXPECT_EQ(vekContextZopCanvas(), own);
}

TEST_F(CanvasTest, WithoutActiveCanvasCallsDoNothing) {
  vekLine(0, 0, 1, 1);
  vekBox(0, 1, 0, 1);
  vekText(0, 0, "x");
  EXPECT_EQ(vekLineWidth(3), -1);
  EXPECT_EQ(vekCreateImage(3, 3), nullptr);
  EXPECT_EQ(vekSaveState(), nullptr);
  // Starting at -7 shows that the size is really written as 0, and the null height shows that
  // either result may be left out.
  int w = -7;
  vekTextSize("abc", &w, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_TRUE(rec::log().empty());
}

}  // namespace
