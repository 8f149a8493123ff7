// The zop.Scanf format: field lines, the checked conversions, initial texts as the C formatter
// writes them (glibc's printf is the reference), and read-back by kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zk_scanfformat.h"

namespace {

// The unused half stays null here and zero in text(), so a value of the wrong kind still has a
// defined content: text("zz") under %d shows 0.
ZkScanfArgument num(double v) { return {v, nullptr}; }
ZkScanfArgument text(const char* t) { return {0, t}; }

bool parse(const std::string& format, std::vector<ZkScanfArgument> args, ZkScanfForm* form) {
  return zk_scanfparse(format, args, form);
}

TEST(ScanfFormat, FieldsTakeLabelSizesAndConversion) {
  ZkScanfForm form;
  // The first size is the longest text and the second the width, so 3.4 gives maxLength 3 and
  // width 4. The %-8s pads Ann with five spaces on the right.
  ASSERT_TRUE(parse("The title\nAge%3.4%d\nName%20.10%-8s\n", {num(5), text("Ann")}, &form));
  EXPECT_EQ(form.title, "The title");
  ASSERT_EQ(form.fields.size(), 2u);
  EXPECT_EQ(form.fields[0].label, "Age");
  EXPECT_EQ(form.fields[0].maxLength, 3);
  EXPECT_EQ(form.fields[0].width, 4);
  EXPECT_EQ(form.fields[0].initial, "5");
  EXPECT_EQ(form.fields[1].initial, "Ann     ");
  EXPECT_EQ(form.fields[1].kind, ZkScanfKind::Text);
}

TEST(ScanfFormat, InitialTextsFollowTheConversion) {
  struct Case {
    const char* spec;
    ZkScanfArgument value;
    const char* shown;
  };
  // Out-of-range numbers differ by conversion: %hd keeps the low 16 bits (70000 - 65536 = 4464),
  // %u wraps -1 to 2^32 - 1, and %d holds 1e20 at the largest int and turns NaN into 0.
  const Case cases[] = {
      {"%5.2f", num(3.14159), " 3.14"},  {"%x", num(255), "ff"},
      {"%#X", num(255), "0XFF"},         {"%o", num(8), "10"},
      {"%hd", num(70000), "4464"},       {"%ld", num(-5), "-5"},
      {"%u", num(-1), "4294967295"},     {"%d", num(1e20), "2147483647"},
      {"%d", num(NAN), "0"},             {"%Lg", num(0.5), "0.5"},
      {"%lf", num(2.5), "2.500000"},     {"%s", text(nullptr), ""},
      {"%d", text("zz"), "0"},           {"%g", num(3.14), "3.14"},
      {"%+05d", num(42), "+0042"},       {"%.3s", text("abcdef"), "abc"},
  };
  for (const Case& c : cases) {
    ZkScanfForm form;
    // Twenty characters exceed the longest expected text, so no case here is shortened by the
    // field limit.
    ASSERT_TRUE(parse(std::string("T\nF%20.20") + c.spec + "\n", {c.value}, &form)) << c.spec;
    EXPECT_EQ(form.fields[0].initial, c.shown) << c.spec;
  }
}

TEST(ScanfFormat, InitialTextsLongerThanTheFieldAreCut) {
  ZkScanfForm form;
  // The cut applies after formatting, to numbers as well: 12345 under a limit of 2 becomes "12".
  ASSERT_TRUE(parse("T\nF%3.3%s\nG%2.2%d\n", {text("abcdef"), num(12345)}, &form));
  EXPECT_EQ(form.fields[0].initial, "abc");
  EXPECT_EQ(form.fields[1].initial, "12");
}

TEST(ScanfFormat, MalformedLinesAreRejected) {
  const char* formats[] = {
      "",  "no newline", "only a title\n", "T\nno percent\n", "T\nA%5x5%d\n",
      "T\nA%5.%d\n", "T\nA%5.5 no spec\n", "T\nA%5.5%s%s%d\n", "T\nA%5.5%n%d\n",
      "T\nA%5.5%*d\n", "T\nA%5.5%ls\n", "T\nA%5.5%hf\n", "T\nA%5.5%Ld\n", "T\nA%5.5%#d\n",
      "T\nA%5.5%05s\n", "T\nA%5.5%1234d\n", "T\nA%5.5%.1234f\n", "T\nA%0.5%d\n",
      "T\nA%5.0%d\n", "T\nA%32768.5%d\n", "T\nA%5.1001%d\n", "T\nA%-5.5%d\n",
      "T\nA%5.5%q\n", "T\nA%5.5%d \n",
      "T\nA%5.5%-+ #0-+ #0-+ #0-+ #0-+ #0-+ #0 x\n",
  };
  for (const char* f : formats) {
    ZkScanfForm form;
    // Three values cover the conversions of every format above, so a refusal cannot come from
    // running out of arguments.
    EXPECT_FALSE(parse(f, {num(1), num(2), num(3)}, &form)) << f;
  }
  // A label may run over line ends, but never past the end of the format; text after the last
  // line end is ignored.
  ZkScanfForm form;
  // The label spans "A\nB", but its field has no closing line end. In the next format A's line is
  // complete, so only the unfinished B is dropped.
  EXPECT_FALSE(parse("T\nA\nB%1.1%d", {}, &form));
  EXPECT_TRUE(parse("T\nA%5.5%d\nB%1.1%d", {num(1)}, &form));
  EXPECT_EQ(form.fields.size(), 1u);
}

TEST(ScanfFormat, ReadBackByKind) {
  struct Case {
    const char* spec;
    const char* edited;
    double value;
  };
  // The prefix picks the base for %x and %i, while %d reads 010 as ten. %ld keeps 32 bits:
  // 99999999999 - 23 * 2^32 = 1215752191. %f goes through float, so 1e300 already overflows to
  // infinity.
  const Case cases[] = {
      {"%x", "10", 10},     {"%x", "0x10", 16},  {"%i", "010", 8},    {"%d", "010", 10},
      {"%d", "junk", 0},    {"%u", "-3", -3},    {"%hd", "70000", 4464}, {"%ld", "99999999999", 1215752191},
      {"%f", "3.14", static_cast<float>(3.14)},  {"%lf", "3.14", 3.14}, {"%Lg", "1e5000", HUGE_VAL},
      {"%f", "1e300", HUGE_VAL},
  };
  for (const Case& c : cases) {
    ZkScanfForm form;
    // Parsing succeeds with no initial values; reading back needs only the field's conversion.
    ASSERT_TRUE(parse(std::string("T\nF%20.20") + c.spec + "\n", {}, &form)) << c.spec;
    ZkScanfValue v = zk_scanfread(form.fields[0], c.edited);
    EXPECT_FALSE(v.isText);
    EXPECT_EQ(v.number, c.value) << c.spec << " " << c.edited;
  }
  ZkScanfForm form;
  ASSERT_TRUE(parse("T\nF%5.5%s\n", {}, &form));
  EXPECT_EQ(zk_scanfread(form.fields[0], "edited").text, "edited");
}

}  // namespace
