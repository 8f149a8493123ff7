// The clear-text reader: token forms, strings, comments, terminators, and round trips of our
// clear-text writer against its binary twin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_lister.h"

namespace {

struct TempFile {
  std::string path;
  explicit TempFile(const char* name) : path(cgmtest::tempPath(name)) {}
  ~TempFile() { std::remove(path.c_str()); }
  void write(const std::string& text) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
};

std::vector<std::string> play(const std::string& path) {
  vekCanvas* c = vekCreateCanvas(rec::handle(), "200x100");
  vekActivate(c);
  rec::log().clear();
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 200, 0, 100, path.c_str()), 0);
  std::vector<std::string> out;
  for (const auto& s : rec::log())
    if (!s.compare(0, 5, "poly ") || !s.compare(0, 5, "line ") || !s.compare(0, 5, "text ") ||
        !s.compare(0, 7, "putrgb "))
      out.push_back(s);
  vekKillCanvas(c);
  return out;
}

std::vector<std::string> playText(const std::string& body) {
  TempFile t("text.cgm");
  t.write("BEGMF 'x'; BEGPIC 'p'; VDCEXT (0,0) (200,100); BEGPICBODY;\n" + body);
  return play(t.path);
}

TEST(CgmText, TokenFormsAndComments) {
  auto a = playText("LINE (1,2) (3,4) (5,6);\nENDMF;");
  EXPECT_EQ(cgmLastEndReason(), 1);
  auto b = playText("% a comment % line 1 2 % between % 3 4 5 6 /\nEND_MF;");
  EXPECT_EQ(a, (std::vector<std::string>{"poly 1 1,2 3,4 5,6"}));
  EXPECT_EQ(b, a);
  // Names in any case, with '_' and '$' anywhere; CR LF line ends.
  for (const char* name : {"LINE", "Line", "LI_NE", "L$INE"}) {
    EXPECT_EQ(playText(std::string(name) + " (1,2) (3,4) (5,6);\r\nEND$MF;\r\n"), a) << name;
    EXPECT_EQ(cgmLastEndReason(), 1) << name;
  }
  auto t = playText("TEXT (10,20) FINAL 'It''s';\nTEXT (10,30) final \"say \"\"hi\"\"\";\nENDMF;");
  EXPECT_EQ(t, (std::vector<std::string>{"text 10 20 It's", "text 10 30 say \"hi\""}));
}

TEST(CgmText, BadInputEndsThePlay) {
  struct Case {
    const char* body;
    int reason;
    size_t calls;
  } cases[] = {
      {"LINE (1,2) (3,4)", 3, 0},                 // no terminator before the end
      {"LINEWIDTH 2.0 3.0; LINE 1 2 3 4;", 3, 0},  // a second value where the terminator belongs
      {"TEXT (1,1) FINAL 'never closed", 3, 0},
      {"% never closed", 2, 0},
      {"UNKNOWN 'a;b' 1 2; ( ) ; LINE 1 2 3 4; DOMAINRING 1 2;", 2, 1},
      // a quoted string where a name belongs is one token of an unknown element
      {"\"q\" ; LINE 1 2 3 4; ENDMF;", 1, 1},
      {"'a;b' 'c' ; LINE 1 2 3 4; ENDMF;", 1, 1},
      {"\"a\"\"b\" 1 2 / LINE 1 2 3 4; ENDMF;", 1, 1},
      {"\"never closed ; LINE 1 2 3 4; ENDMF;", 2, 0},
      {"LINE 99999999999999999999 2 3 4;", 2, 1},
      {"SCALEMODE METRIC nan; LINE 1 2 3 4;", 3, 0},
      // cells beyond the cap end the play before anything is allocated
      {"CELLARRAY (0,0) (10,10) (10,0) 5000 5000 8 (1 2 3); LINE 1 2 3 4;", 3, 0},
      {"MAXCOLRINDEX -1; LINE 1 2 3 4;", 3, 0},
  };
  for (const auto& k : cases) {
    auto calls = playText(k.body);
    EXPECT_EQ(cgmLastEndReason(), k.reason) << k.body;
    EXPECT_EQ(calls.size(), k.calls) << k.body;
  }
}

// Vectors are read with or without their parentheses, as points are.
TEST(CgmText, VectorsInBothForms) {
  struct Case {
    const char* bare;
    const char* parenthesised;
  } cases[] = {
      {"ARCCTR (50,50) 0 -20 20 0 20;", "ARCCTR (50,50) (0, -20) (20, 0) 20;"},
      {"ARCCTRCLOSE (50,50) 0 -20 20 0 20 pie;", "ARCCTRCLOSE (50,50) (0,-20) (20,0) 20 pie;"},
      {"ELLIPARC (50,50) (80,50) (50,70) 1 0 0 1;", "ELLIPARC (50,50) (80,50) (50,70) (1,0) (0,1);"},
      {"ELLIPARCCLOSE (50,50) (80,50) (50,70) 1 0 0 1 chord;",
       "ELLIPARCCLOSE (50,50) (80,50) (50,70) (1,0) (0,1) chord;"},
      {"CHARORI 0 1 1 0; TEXT (10,10) final 'a';", "CHARORI (0,1) (1,0); TEXT (10,10) final 'a';"},
      {"PATSIZE 0 8 8 0; LINE 1 2 3 4;", "PATSIZE (0, 8) (8, 0); LINE 1 2 3 4;"},
  };
  for (const auto& k : cases) {
    auto bare = playText(std::string(k.bare) + " ENDMF;");
    EXPECT_EQ(cgmLastEndReason(), 1) << k.bare;
    auto parenthesised = playText(std::string(k.parenthesised) + " ENDMF;");
    EXPECT_EQ(cgmLastEndReason(), 1) << k.parenthesised;
    EXPECT_FALSE(bare.empty()) << k.bare;
    EXPECT_EQ(parenthesised, bare) << k.parenthesised;
  }
}

// Draws one scene through a CGM canvas of either encoding.
std::vector<std::string> scene(bool clear_text, const std::string& text) {
  TempFile t(clear_text ? "scene.txt" : "scene.cgm");
  vekCanvas* c = vekCreateCanvas(vekContextCgm(), (t.path + (clear_text ? " -t" : "") + " 200x100").c_str());
  EXPECT_NE(c, nullptr);
  vekActivate(c);
  vekForeground(vekEncodeColor(200, 10, 10));
  vekLine(10, 20, 30, 5);
  vekBegin(VEK_FILL);
  vekVertex(1, 1), vekVertex(50, 1), vekVertex(50, 40);
  vekEnd();
  vekRect(60, 90, 10, 40);
  vekText(40, 50, text.c_str());
  std::vector<unsigned char> r(6, 10), g(6, 20), b(6, 30);
  vekPutImageRectRgb(3, 2, r.data(), g.data(), b.data(), 100, 60, 3, 2, 0, 0, 0, 0);
  vekKillCanvas(c);
  EXPECT_EQ(cgmIsBinary(t.path.c_str()), !clear_text);
  return play(t.path);
}

TEST(CgmText, BothEncodingsOfOurWriterPlayAlike) {
  std::string long_text;
  for (int i = 0; i < 120; i++) long_text += char('a' + i % 26);
  auto binary = scene(false, long_text);
  auto text = scene(true, long_text);
  EXPECT_EQ(text, binary);
  // The clear-text writer splits the text into APPEND TEXT pieces; the reader joins them.
  bool found = false;
  for (const auto& s : text) found = found || s == "text 40 50 " + long_text;
  EXPECT_TRUE(found) << ::testing::PrintToString(text);
}

}  // namespace
