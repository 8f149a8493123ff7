// zop.LoadImage and zop.SaveImage in-process: images from files, their colour attributes and
// transparency, saving what the image shows, and the error messages in both languages.
#include <gtest/gtest.h>
#include <win32/testing.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <zlib.h>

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

std::string slurp(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// A failed save leaves the file it would have replaced as it was, and nothing beside it.
class FailedSaves : public ImageFiles {
 protected:
  std::string folder, target, good;
  void SetUp() override {
    ImageFiles::SetUp();
    char tmpl[] = "/tmp/zksaveXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = tmpl;
    target = folder + "/picture.bmp";
    ASSERT_EQ(run("return zop.SaveImage(zop.Image({{1, 2}, {3, 0}}), [[" + target + "]], 'BMP')"), "0");
    good = slurp(target);
    ASSERT_FALSE(good.empty());
  }
  void TearDown() override {
    for (const std::string& name : entries(folder)) unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    ImageFiles::TearDown();
  }
  // A script making a noisy image of the size, whose pixels no format packs much.
  static std::string noise(int width, int height) {
    std::string script = "local i = zop.Image({";
    unsigned x = 7;
    for (int r = 0; r < height; ++r) {
      script += "{";
      for (int c = 0; c < width; ++c) {
        x = x * 1103515245u + 12345u;
        script += std::to_string((x >> 16) & 0xFF) + ",";
      }
      script += "},";
    }
    return script + "})\nfor k = 0, 255 do zop.SetAttribute(i, tostring(k), k .. ' ' .. (255 - k) .. ' 7') end\n";
  }
  void expectIntact(const char* what) {
    EXPECT_EQ(slurp(target), good) << what;
    EXPECT_EQ(entries(folder), std::vector<std::string>{"picture.bmp"}) << what;
  }
};

TEST_F(FailedSaves, AFormatThatCannotWriteTheImageCreatesNothing) {
  struct Case {
    const char* format;
    int width;
  } cases[] = {{"JPEG", 2}, {"SGI", 2}, {"PNM", 2}, {"KRN", 2}, {"ICO", 300}};
  run("zop.SetLanguage('ENGLISH')");
  for (const Case& c : cases) {
    EXPECT_EQ(run(noise(c.width, 2) + "return zop.SaveImage(i, [[" + target + "]], '" + c.format + "')"), "1")
        << c.format;
    EXPECT_EQ(lastMessage(), "Error: Image type not Suported.\n") << c.format;
    expectIntact(c.format);
  }
  const std::string absent = folder + "/absent.jpg";
  EXPECT_EQ(run("return zop.SaveImage(zop.Image({{0}}), [[" + absent + "]], 'JPEG')"), "1");
  EXPECT_EQ(access(absent.c_str(), F_OK), -1);
  expectIntact("a new name");
}

TEST_F(FailedSaves, AWriteCutShortByTheFileSizeLimitKeepsTheOldFile) {
  run("zop.SetLanguage('ENGLISH')");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  for (const char* format : {"BMP", "PNG", "TIFF", "GIF", "PCX", "TGA", "LED"}) {
    rlimit small = saved;
    small.rlim_cur = 16384;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string answer = run(noise(200, 200) + "return zop.SaveImage(i, [[" + target + "]], '" + format + "')");
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(answer, "1") << format;
    EXPECT_EQ(lastMessage(), "Error: Error Accessing File.\n") << format;
    expectIntact(format);
  }
  std::signal(SIGXFSZ, previous);
}

TEST_F(FailedSaves, AFullDeviceIsWrittenInPlaceAndTheFailureReported) {
  run("zop.SetLanguage('ENGLISH')");
  const std::string link = folder + "/full.bmp";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  EXPECT_EQ(run(noise(64, 64) + "return zop.SaveImage(i, [[" + link + "]], 'BMP')"), "1");
  EXPECT_EQ(lastMessage(), "Error: Error Accessing File.\n");
  struct stat sb{};
  ASSERT_EQ(stat("/dev/full", &sb), 0);
  EXPECT_TRUE(S_ISCHR(sb.st_mode));
  unlink(link.c_str());
  expectIntact("/dev/full");
}

TEST_F(FailedSaves, ASuccessfulSaveReplacesTheFileAndKeepsItsPermissions) {
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  EXPECT_EQ(run(noise(3, 3) + "return zop.SaveImage(i, [[" + target + "]], 'PNG')"), "0");
  EXPECT_EQ(slurp(target).substr(1, 3), "PNG");
  struct stat sb{};
  ASSERT_EQ(stat(target.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0604u);
  EXPECT_EQ(entries(folder), std::vector<std::string>{"picture.bmp"});
}

// A valid one-bit PNG of 20000 x 20000 pixels: a few kilobytes on disk, 400 M pixels in memory.
void writeHugeBinaryPng(const std::string& path) {
  const uint32_t side = 20000, row = 1 + side / 8;
  std::vector<unsigned char> raw(size_t(row) * side, 0);
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  ASSERT_EQ(compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto chunk = [f](const char* type, const unsigned char* data, uint32_t n) {
    unsigned char be[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                           static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    std::fwrite(be, 1, 4, f);
    std::fwrite(type, 1, 4, f);
    if (n) std::fwrite(data, 1, n, f);
    uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(type), 4);
    if (n) crc = crc32(crc, data, n);
    unsigned char c[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                          static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    std::fwrite(c, 1, 4, f);
  };
  std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
  const unsigned char header[13] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 1, 0, 0, 0, 0};
  chunk("IHDR", header, 13);
  chunk("IDAT", packed.data(), static_cast<uint32_t>(packedSize));
  chunk("IEND", nullptr, 0);
  std::fclose(f);
}

TEST_F(ImageFiles, AnImageBeyondTheSizeLimitIsRefusedAsTooLittleMemory) {
  const std::string path = dir + "huge.png";
  writeHugeBinaryPng(path);
  run("zop.SetLanguage('ENGLISH')");
  EXPECT_EQ(run("return tostring(zop.LoadImage(dir .. 'huge.png'))"), "nil");
  EXPECT_EQ(lastMessage(), "Error: Insuficient memory.\n");
  int error = 0;
  qzFile* f = qzFileOpen(path.c_str(), &error);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(qzFileReadImageInfo(f, 0, nullptr, nullptr, nullptr, nullptr), QZ_ERR_MEM);
  qzFileClose(f);
}
}  // namespace
