// What a program with no display gets instead of a screen: console text and the notice writer.
#include <gtest/gtest.h>
#include <win32/headless.h>
#include <win32/testing.h>

#include <unistd.h>

#include <cstdio>
#include <string>

TEST(HeadlessTest, ConsoleTextIsUtf8) {
  struct Case {
    const char* in;
    const char* out;
  };
  static constexpr Case kCases[] = {
      {"plain", "plain"},
      {"Vers\xE3o", "Vers\xC3\xA3o"},                     // Windows-1252 a-tilde
      {"\x80 \x93quoted\x94", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},  // euro, quotes
      {"Ol\xC3\xA1", "Ol\xC3\xA1"},                       // already UTF-8: kept
      {"\xC3\xA1 and \xE1", "\xC3\x83\xC2\xA1 and \xC3\xA1"},  // not valid UTF-8 as a whole
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},   // a surrogate is not UTF-8
      {"a\r\nb\rc", "a\nb\rc"},
  };
  for (const Case& c : kCases) EXPECT_EQ(PlatConsoleText(c.in), c.out) << c.in;
}

TEST(HeadlessTest, NoticeFlushesStandardOutputFirst) {
  plat_test_reset();
  EXPECT_FALSE(PlatNoDisplay());  // the test surface answers
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(fileno(stdout)), savedErr = dup(fileno(stderr));
  dup2(fileno(out), fileno(stdout));
  dup2(fileno(out), fileno(stderr));
  std::fputs("printed\n", stdout);  // still in the buffer of standard output
  PlatNotice("Vers\xE3o");
  std::fflush(stdout);
  dup2(savedOut, fileno(stdout));
  dup2(savedErr, fileno(stderr));
  close(savedOut);
  close(savedErr);
  std::rewind(out);
  char buf[256] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  std::string text(buf, n);
  EXPECT_EQ(text.rfind("printed\n", 0), 0u) << text;
  EXPECT_NE(text.find(": Vers\xC3\xA3o\n"), std::string::npos) << text;
}
