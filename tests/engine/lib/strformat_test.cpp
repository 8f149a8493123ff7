// The sprintf-free integer conversions give exactly what the C library's sprintf gives.
#include "strformat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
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
      ASSERT_GE(n, 0) << form;
      EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), reference(form, v)) << form << " " << v;
    }
  }
}

TEST(StrFormat, OtherDirectivesAreLeftToSprintf) {
  char buf[512];
  for (const char *form : {"%+d", "% d", "%#x", "%.3d", "%5.2d", "%c", "%f", "%s", "%-+4d"})
    EXPECT_EQ(kuv_formatinteger(buf, sizeof buf, form, 5), -1) << form;
  EXPECT_EQ(kuv_formatinteger(buf, 4, "%5d", 1), -1);  // no room
}

}  // namespace
