// Our writer's metafiles played back: each drawing call, made once on a recording canvas and once
// through a CGM canvas whose file is then played onto the same recording canvas, reaches the
// driver as the same call, except where writer and reader are not inverse (listed per case).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cgm_bytes.h"

namespace {

// Compares what a drawing call sends to the recording driver directly with what arrives after a
// detour through a metafile. One helper records the direct calls; the other draws on a CGM canvas,
// kills it, plays the file and records that. The first test runs its table of calls through both,
// in binary and clear text. The second sets one attribute on a CGM canvas, plays the file onto a
// recording canvas and queries the attribute there.
std::vector<std::string> direct(const std::function<void()>& draw) {
  vekCanvas* c = vekCreateCanvas(rec::handle(), "200x100");
  vekActivate(c);
  rec::log().clear();
  draw();
  auto out = cgmtest::drawn(rec::log());
  vekKillCanvas(c);
  return out;
}

std::vector<std::string> throughCgm(const std::function<void()>& draw, bool clear_text) {
  // The encoding is chosen by the -t option in the canvas string; the file name only keeps the two
  // apart.
  cgmtest::File f(clear_text ? "rt.txt" : "rt.cgm");
  vekCanvas* c = vekCreateCanvas(vekContextCgm(), (f.path + " 200x100" + (clear_text ? " -t" : "")).c_str());
  EXPECT_NE(c, nullptr);
  vekActivate(c);
  draw();
  // The play must come after this: it is expected to find a finished metafile and stop at END
  // METAFILE, reason 1.
  vekKillCanvas(c);
  // Neither 0 nor the -1 of a refused play, so a result that was never filled in fails the check
  // below.
  int result = -2;
  auto out = cgmtest::drawn(cgmtest::recordPlay(f.path, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cgmLastEndReason(), 1);
  return out;
}

// One value for each pixel of the 3 x 2 image, passed as red, green and blue alike. At namespace
// scope the lambda can use it without a capture.
std::vector<unsigned char> gPlane(6, 40);

// An expected list is given only where the play differs from the direct calls. The image shows
// how: its cells span x 100 to 103 and y 60 to 62, so it is played 3 + 1 = 4 wide and 2 + 1 = 3
// high.
TEST(CgmRoundTrip, DrawingCallsComeBackAsTheyWereMade) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::vector<std::string> played;  // empty: the same calls as drawn directly
    const char* why;
  } cases[] = {
      {"open lines", [] { vekBegin(VEK_OPEN_LINES), vekVertex(5, 5), vekVertex(6, 90), vekVertex(100, 90), vekEnd(); }, {}, ""},
      {"filled polygon", [] { vekBegin(VEK_FILL), vekVertex(1, 1), vekVertex(50, 1), vekVertex(50, 40), vekEnd(); }, {}, ""},
      {"text", [] { vekText(40, 50, "hello"); }, {}, ""},
      {"line", [] { vekLine(10, 20, 30, 5); }, {"poly 1 10,20 30,5"}, "a line is a POLYLINE, played as open lines"},
      {"closed lines",
       [] { vekBegin(VEK_CLOSED_LINES), vekVertex(1, 1), vekVertex(50, 1), vekVertex(50, 40), vekEnd(); },
       {"poly 1 1,1 50,1 50,40 1,1"},
       "closed lines are a POLYLINE that repeats the first point"},
      {"rectangle", [] { vekRect(60, 90, 10, 40); }, {"poly 2 60,10 90,10 90,40 60,40"},
       "a hollow RECTANGLE, played as its outline"},
      {"box", [] { vekBox(60, 90, 10, 40); }, {"poly 0 60,10 90,10 90,40 60,40"}, "a solid RECTANGLE, played as a polygon"},
      {"image",
       [] { vekPutImageRectRgb(3, 2, gPlane.data(), gPlane.data(), gPlane.data(), 100, 60, 3, 2, 0, 0, 0, 0); },
       {"putrgb 3 2 100 60 4 3 0 2 0 1"},
       "cells on pixel edges, drawn |Q - P| + 1 pixels each way: one pixel larger"},
  };
  for (const auto& k : cases) {
    auto made = direct(k.draw);
    // A call that records nothing would make the comparison meaningless. An empty list in the
    // table means "as direct", so a case cannot ask for no calls.
    ASSERT_FALSE(made.empty()) << k.what;
    auto expected = k.played.empty() ? made : k.played;
    EXPECT_EQ(throughCgm(k.draw, false), expected) << k.what << (k.played.empty() ? "" : ": ") << k.why;
    EXPECT_EQ(throughCgm(k.draw, true), expected) << k.what << " (clear text)";
  }
}

TEST(CgmRoundTrip, AttributesComeBackAsTheyWereSet) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<int()> query;
    // The value after the play, which need not be the one set: a box mark comes back as the star,
    // since several mark types share one MARKER TYPE.
    int played;
    const char* why;
  } cases[] = {
      {"line style", [] { vekLineStyle(VEK_DASH_DOT); }, [] { return vekLineStyle(VEK_QUERY); }, VEK_DASH_DOT, ""},
      {"line width", [] { vekLineWidth(4); }, [] { return vekLineWidth(VEK_QUERY); }, 4, ""},
      {"mark star", [] { vekMarkType(VEK_STAR); }, [] { return vekMarkType(VEK_QUERY); }, VEK_STAR, ""},
      {"mark x", [] { vekMarkType(VEK_X); }, [] { return vekMarkType(VEK_QUERY); }, VEK_X, ""},
      {"mark circle", [] { vekMarkType(VEK_HOLLOW_CIRCLE); }, [] { return vekMarkType(VEK_QUERY); }, VEK_CIRCLE,
       "circle and hollow circle are both MARKER TYPE 4"},
      {"mark box", [] { vekMarkType(VEK_BOX); }, [] { return vekMarkType(VEK_QUERY); }, VEK_STAR,
       "boxes and diamonds are MARKER TYPE 1, played as the star"},
      {"hatch", [] { vekHatch(VEK_BDIAGONAL); }, [] { return vekHatch(VEK_QUERY); }, VEK_BDIAGONAL, ""},
      {"alignment", [] { vekTextAlignment(VEK_NORTH_EAST); }, [] { return vekTextAlignment(VEK_QUERY); },
       VEK_NORTH_EAST, ""},
      {"base alignment", [] { vekTextAlignment(VEK_BASE_RIGHT); }, [] { return vekTextAlignment(VEK_QUERY); },
       VEK_SOUTH_EAST, "(right, base) plays as south-east"},
  };
  for (const auto& k : cases) {
    cgmtest::File f("attr.cgm");
    vekCanvas* c = vekCreateCanvas(vekContextCgm(), (f.path + " 200x100").c_str());
    ASSERT_NE(c, nullptr);
    vekActivate(c);
    // Must run while the CGM canvas is active and before the primitives, so that they are drawn
    // with the attribute.
    k.set();
    // A primitive that applies the attribute at play time.
    vekLine(10, 10, 20, 20);
    // Together with the line above, these give each attribute in the table a primitive that uses
    // it: line, mark, filled polygon and text.
    vekMark(30, 30);
    vekBegin(VEK_FILL), vekVertex(1, 1), vekVertex(50, 1), vekVertex(50, 40), vekEnd();
    vekText(40, 50, "x");
    vekKillCanvas(c);
    vekCanvas* target = vekCreateCanvas(rec::handle(), "200x100");
    vekActivate(target);
    EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, f.path.c_str()), 0);
    // Asked while the target is still active, so the answer is the state the play left there, not
    // what was set on the CGM canvas.
    EXPECT_EQ(k.query(), k.played) << k.what << " " << k.why;
    vekKillCanvas(target);
  }
}

}  // namespace
