// zop.LoadImage and zop.SaveImage in-process: images from files, their colour attributes and
// transparency, saving what the image shows, and the error messages in both languages.
#include <gtest/gtest.h>
#include <win32/testing.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "qzfile.h"
#include "win/zopwin.h"
#include "zk.h"
#include "zk_imagefile.h"
#include "zophandle.h"
#include "zopimagefile.h"

namespace {
class ImageFiles : public ::testing::Test {
 protected:
  kuv_State* L = nullptr;
  std::string dir = ::testing::TempDir();

  void SetUp() override {
    plat_test_reset();
    L = kuv_openstate();
    for (kuv_NativeFunc open : {kuvopen_base, kuvopen_table, kuvopen_string}) {
      open(L);
      kuv_settopindex(L, 0);
    }
    ASSERT_EQ(ZopOpen(), 0);
    zk_open(L);
    zk_imagefileopen(L);
    kuv_settopindex(L, 0);
  }
  void TearDown() override {
    kuv_closestate(L);
    while (Zhandle* e = zopHandleAnyRoot()) ZopDestroy(e);
    ZopClose();
    plat_test_reset();
  }
  std::string run(const std::string& code) {
    std::string chunk = "local dir = [[" + dir + "]]\n" + code;
    if (kuvL_loadchunkbuffer(L, chunk.data(), chunk.size(), "=test") || kuv_callprotected(L, 0, 1, 0)) {
      std::string error = kuv_tostring(L, -1) ? kuv_tostring(L, -1) : "?";
      kuv_settopindex(L, 0);
      return "error: " + error;
    }
    std::string result = kuv_tostring(L, -1) ? kuv_tostring(L, -1) : "nil";
    kuv_settopindex(L, 0);
    return result;
  }
  std::string lastMessage() {
    const auto& log = plat_test_messagebox_log();
    return log.empty() ? "" : log.back().caption + ": " + log.back().text;
  }
};

TEST_F(ImageFiles, LoadGivesColoursPixelsAndTransparency) {
  const std::string path = dir + "load.gif";
  int error = 0;
  qzFile* f = qzFileNew(path.c_str(), "GIF", &error);
  ASSERT_NE(f, nullptr);
  qzColor palette[6] = {qzColorEncode(1, 2, 3), qzColorEncode(4, 5, 6), qzColorEncode(7, 8, 9),
                        qzColorEncode(10, 11, 12), qzColorEncode(13, 14, 15), qzColorEncode(16, 17, 18)};
  qzFileSetPalette(f, palette, 6);
  unsigned char t = 5;
  qzFileSetAttribute(f, "TransparencyIndex", QZ_BYTE, 1, &t);
  unsigned char px[6] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(qzFileWriteImageInfo(f, 3, 2, QZ_MAP | QZ_TOPDOWN, QZ_BYTE), 0);
  ASSERT_EQ(qzFileWriteImageData(f, px), 0);
  qzFileClose(f);
  EXPECT_EQ(run("local i = zop.LoadImage(dir .. 'load.gif')\n"
                "return table.concat({zop.GetAttribute(i, 'WIDTH'), zop.GetAttribute(i, 'HEIGHT'),"
                " zop.GetAttribute(i, '0'), zop.GetAttribute(i, '4'), zop.GetAttribute(i, '5'),"
                " tostring(zop.GetAttribute(i, '8'))}, '|')"),
            "3|2|1 2 3|13 14 15|BGCOLOR|nil");  // 8 was never set
  Zhandle* image = zopHandleAnyRoot();
  ASSERT_NE(image, nullptr);
  const auto* pixels = static_cast<const unsigned char*>(zopGetImagePixels(image));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::memcmp(pixels, px, 6), 0);
}

TEST_F(ImageFiles, SaveWritesWhatTheImageShowsAndIgnoresScriptSizes) {
  EXPECT_EQ(run("local i = zop.Image({{1, 2}, {3, 0}})\n"
                "zop.SetAttribute(i, 'HEIGHT', '9999')\n"
                "for k = 0, 2 do zop.SetAttribute(i, tostring(k), k .. ' 0 0') end\n"
                "zop.SetAttribute(i, '3', 'BGCOLOR')\n"
                "return zop.SaveImage(i, dir .. 'saved.bmp', 'BMP')"),
            "0");
  int error = 0;
  qzFile* f = qzFileOpen((dir + "saved.bmp").c_str(), &error);
  ASSERT_NE(f, nullptr);
  int w, h;
  ASSERT_EQ(qzFileReadImageInfo(f, 0, &w, &h, nullptr, nullptr), 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  qzColor palette[256];
  int count = 0;
  qzFileGetPalette(f, palette, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(palette[1], qzColorEncode(1, 0, 0));
  EXPECT_EQ(palette[3], 0u);  // the transparent entry is black
  qzFileClose(f);
}

// Unset colours read as no value; a save writes the colours set, up to the first missing one.
TEST_F(ImageFiles, SaveWritesTheColoursSetUpToTheFirstMissing) {
  struct Case {
    const char* setup;
    int count;
    qzColor second;
  } cases[] = {
      {"for k = 0, 9 do zop.SetAttribute(i, tostring(k), k .. ' 1 2') end", 10, qzColorEncode(1, 1, 2)},
      {"zop.SetAttribute(i, '0', '1 5 9') zop.SetAttribute(i, '1', '2 6 7') zop.SetAttribute(i, '3', '3 3 3')",
       2, qzColorEncode(2, 6, 7)},
      {"for k = 0, 19 do zop.SetAttribute(i, tostring(k), k .. ' 0 0') end", 20, qzColorEncode(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    EXPECT_EQ(run(std::string("local i = zop.Image({{0, 1}})\n") + c.setup +
                  "\nassert(zop.GetAttribute(i, '" + std::to_string(c.count) + "') == nil)\n"
                  "return zop.SaveImage(i, dir .. 'count.bmp', 'BMP')"),
              "0");
    int error = 0;
    qzFile* f = qzFileOpen((dir + "count.bmp").c_str(), &error);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(qzFileReadImageInfo(f, 0, nullptr, nullptr, nullptr, nullptr), 0);
    qzColor palette[256];
    int count = 0;
    qzFileGetPalette(f, palette, &count);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(palette[1], c.second);
    qzFileClose(f);
  }
}

// A two-colour file loaded and saved again keeps its two colours.
TEST_F(ImageFiles, TwoColourFileSavedAgainKeepsTwoColours) {
  const std::string path = dir + "two.png";
  int error = 0;
  qzFile* f = qzFileNew(path.c_str(), "PNG", &error);
  ASSERT_NE(f, nullptr);
  qzColor palette[2] = {qzColorEncode(200, 0, 0), qzColorEncode(0, 0, 200)};
  qzFileSetPalette(f, palette, 2);
  unsigned char px[4] = {0, 1, 1, 0};
  ASSERT_EQ(qzFileWriteImageInfo(f, 2, 2, QZ_MAP | QZ_TOPDOWN, QZ_BYTE), 0);
  ASSERT_EQ(qzFileWriteImageData(f, px), 0);
  qzFileClose(f);
  EXPECT_EQ(run("local i = zop.LoadImage(dir .. 'two.png')\n"
                "return tostring(zop.GetAttribute(i, '2')) .. ' ' .. zop.SaveImage(i, dir .. 'again.png', 'PNG')"),
            "nil 0");
  f = qzFileOpen((dir + "again.png").c_str(), &error);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(qzFileReadImageInfo(f, 0, nullptr, nullptr, nullptr, nullptr), 0);
  qzColor back[256];
  int count = 0;
  qzFileGetPalette(f, back, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(back[1], palette[1]);
  qzFileClose(f);
}

TEST_F(ImageFiles, FailuresShowTheirMessageInTheToolkitsLanguage) {
  EXPECT_EQ(run("return tostring(zop.LoadImage(dir .. 'absent.bmp'))"), "nil");
  EXPECT_EQ(lastMessage(), "Error: Erro Abrindo Arquivo.\n");
  run("zop.SetLanguage('ENGLISH')");
  EXPECT_EQ(run("return tostring(zop.LoadImage(dir .. 'absent.bmp'))"), "nil");
  EXPECT_EQ(lastMessage(), "Error: Error Opening File.\n");
  const size_t before = plat_test_messagebox_log().size();
  EXPECT_EQ(run("return tostring(zop.LoadImage({}))"), "nil");
  EXPECT_EQ(plat_test_messagebox_log().size(), before);
  EXPECT_EQ(run("local i = zop.Image({{0}})\nreturn zop.SaveImage(i, dir .. 'x.bmp', 'bmp')"), "1");
  EXPECT_EQ(lastMessage(), "Error: Invalid Format.\n");
  EXPECT_EQ(run("local b = zop.button{title = 'b'}\nreturn zop.SaveImage(b, dir .. 'x.bmp', 'BMP')"), "1");
  EXPECT_EQ(lastMessage(), "Error: Image type not Suported.\n");
  EXPECT_EQ(run("local i = zop.Image({{0}})\nreturn zop.SaveImage(i, dir .. 'x.sgi', 'SGI')"), "1");
  EXPECT_EQ(lastMessage(), "Error: Image type not Suported.\n");
  EXPECT_NE(run("return zop.SaveImage(1, 'x', 'BMP')").find("zop handle expected"), std::string::npos);
  run("zop.SetLanguage('PORTUGUESE')");
  FILE* f = std::fopen((dir + "garbage.bmp").c_str(), "wb");
  std::fputs("BMxxxxxxxxxxxxxxxxxxxxxxxxxxx", f);
  std::fclose(f);
  EXPECT_EQ(run("return tostring(zop.LoadImage(dir .. 'garbage.bmp'))"), "nil");
  EXPECT_EQ(lastMessage(), "Error: Formato Inv\xE1lido.\n");
}

TEST_F(ImageFiles, LoadReducesManyColoursToAtMost256) {
  const std::string path = dir + "many.bmp";
  int error = 0;
  qzFile* f = qzFileNew(path.c_str(), "BMP", &error);
  const int w = 64, h = 64;
  std::vector<unsigned char> rgb(w * h * 3);
  for (int k = 0; k < w * h; ++k)
    rgb[3 * k] = static_cast<unsigned char>(k * 3), rgb[3 * k + 1] = static_cast<unsigned char>(k >> 4),
    rgb[3 * k + 2] = static_cast<unsigned char>(k * 7);
  ASSERT_EQ(qzFileWriteImageInfo(f, w, h, QZ_RGB | QZ_PACKED | QZ_TOPDOWN, QZ_BYTE), 0);
  ASSERT_EQ(qzFileWriteImageData(f, rgb.data()), 0);
  qzFileClose(f);
  EXPECT_EQ(run("local i = zop.LoadImage(dir .. 'many.bmp')\n"
                "local n = 0\n"
                "while n < 300 and zop.GetAttribute(i, tostring(n)) do n = n + 1 end\n"
                "return n"),
            "256");
  Zhandle* image = zopHandleAnyRoot();
  int iw = 0, ih = 0;
  ASSERT_TRUE(zopGetImageSize(image, &iw, &ih));
  EXPECT_EQ(iw, w);
  EXPECT_EQ(ih, h);
}
}  // namespace
