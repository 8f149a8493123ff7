// The sprintf-free integer conversions give exactly what the C library's sprintf gives.
#include "strformat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Runs the integer and fixed-point formatters beside snprintf and demands the same characters
// wherever they accept the form. Forms they do not handle must return -1, which leaves the work to
// sprintf. The tests take the text by its returned length, so nothing depends on a terminator.
// reference supplies the expected integer text and picks a signed or unsigned argument by the last
// character of the form: 4294967295 prints as -1 under %d and as ffffffff under %x.
std::string reference(const char *form, uint32_t value) {
  char buf[512];
  char conv = form[std::string(form).size() - 1];
  int n = (conv == 'd' || conv == 'i')
              ? std::snprintf(buf, sizeof buf, form, static_cast<int>(static_cast<int32_t>(value)))
              : std::snprintf(buf, sizeof buf, form, static_cast<unsigned>(value));
  return std::string(buf, static_cast<size_t>(n));
}
#pragma GCC diagnostic pop

TEST(StrFormat, IntegersMatchSprintf) {
  const char *forms[] = {"%d",   "%i",   "%u",   "%x",    "%X",   "%o",  "%5d",  "%-5d",
                         "%05d", "%-05d", "%0-5d", "%1d", "%12u", "%-12x", "%08X", "%99o",
                         "%00007i", "%--3d", "%0x", "%20d"};
  const uint32_t values[] = {0, 1, 7, 10, 255, 4096, 99999, 2147483647u, 2147483648u,
                             4294967295u, static_cast<uint32_t>(-42), static_cast<uint32_t>(-1000000)};
  for (const char *form : forms) {
    for (uint32_t v : values) {
      char buf[512];
      int n = kuv_formatinteger(buf, sizeof buf, form, v);
      // A negative length must stop the test here, since the cast to size_t below would turn it
      // into a huge one.
      ASSERT_GE(n, 0) << form;
      EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), reference(form, v)) << form << " " << v;
    }
  }
}

TEST(StrFormat, FixedPointMatchesSprintf) {
  const char *forms[] = {"%f",    "%.3f",  "%8.3f", "%-8.3f", "%08.3f", "%.0f",   "%12.10f",
                         "%.20f", "%5.1f", "%-010.2f", "%0.1f", "%3.f",  "%.99f", "%20.1f"};
  // 0.5, 1.5 and 2.5 are exact ties under %.0f, 99.95 under %5.1f carries into a new digit
  // (100.0), and -0.0 keeps its sign.
  const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.0625, 1.0 / 3, -2.0 / 3,
                           1e15, 123456789.987654321, -123.456, 0.000123456, 9.9995, 99.95,
                           1e-300, 1e300, 4503599627370497.5, 0.1, 2.675};
  for (const char *form : forms) {
    for (double v : values) {
      char buf[512], ref[512];
      int n = kuv_formatfixed(buf, sizeof buf, form, v);
      int m = std::snprintf(ref, sizeof ref, form, v);
      if (n < 0) {  // only when the text does not fit
        // snprintf returns the full length even when it truncates. The longest text here, 1e300
        // under %.99f, has 301 + 1 + 99 = 401 characters and fits in 512, so a refusal fails the
        // test.
        EXPECT_GE(m, static_cast<int>(sizeof buf)) << form << " " << v;
        continue;
      }
      EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string(ref, static_cast<size_t>(m)))
          << form << " " << v;
    }
  }
}

TEST(StrFormat, FixedPointMatchesSprintfOnManyValues) {
  uint64_t x = 88172645463325252ull;  // xorshift: doubles of every magnitude and their halves
  for (int i = 0; i < 20000; i++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // x >> 11 keeps 53 bits, which a double holds exactly, and dividing by 2^0 to 2^59 changes
    // just the exponent. So v is exact, not negative and below 2^53.
    double v = static_cast<double>(static_cast<int64_t>(x >> 11)) / static_cast<double>(1ull << (x % 60));
    for (const char *form : {"%.3f", "%9.1f", "%.0f", "%.12f", "%.5f", "%.9f", "%.2f"}) {
      char buf[512], ref[512];
      int n = kuv_formatfixed(buf, sizeof buf, form, v);
      int m = std::snprintf(ref, sizeof ref, form, v);
      ASSERT_EQ(std::string(buf, static_cast<size_t>(n)), std::string(ref, static_cast<size_t>(m)))
          << form << " " << v;
    }
  }
}

TEST(StrFormat, FixedPointLeavesTheRestToSprintf) {
  char buf[512];
  for (const char *form : {"%+f", "% f", "%#f", "%e", "%g", "%d"})
    EXPECT_EQ(kuv_formatfixed(buf, sizeof buf, form, 1.5), -1) << form;
  EXPECT_EQ(kuv_formatfixed(buf, sizeof buf, "%f", 1.0 / 0.0), -1);
  EXPECT_EQ(kuv_formatfixed(buf, sizeof buf, "%f", 0.0 / 0.0), -1);
  // The width of 8 exceeds the 4 bytes given; the answer is -1, not a shortened text.
  EXPECT_EQ(kuv_formatfixed(buf, 4, "%8.3f", 1.0), -1);  // no room
}

TEST(StrFormat, OtherDirectivesAreLeftToSprintf) {
  char buf[512];
  for (const char *form : {"%+d", "% d", "%#x", "%.3d", "%5.2d", "%c", "%f", "%s", "%-+4d"})
    EXPECT_EQ(kuv_formatinteger(buf, sizeof buf, form, 5), -1) << form;
  EXPECT_EQ(kuv_formatinteger(buf, 4, "%5d", 1), -1);  // no room
}

}  // namespace
