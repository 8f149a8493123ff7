// Tests of the embedding interface's stack operations, conversions and formatted push.
#include <cstdio>

#include "runtime_support.h"

namespace runtime_test {
namespace {

using Stack = Runtime;

TEST_F(Stack, NumbersConvertAsPrintfWould) {
  // Integers take a shortcut; it must agree with "%.14g" on both sides of its range.
  const double cases[] = {0.0,     -0.0,    1.0,          -1.0,          7.0,   10.0,
                          123456,  -98765,  99999999999999, -99999999999999, 1e14, -1e14,
                          1e15,    2.5,     -0.5,         1e100,         1e-5,  123456789012345.0,
                          4294967296.0, -2147483648.0};
  for (double d : cases) {
    char want[64];
    std::snprintf(want, sizeof want, "%.14g", d);
    kuv_pushnumber(L, d);
    EXPECT_STREQ(kuv_tostring(L, -1), want) << d;
    kuv_pop(L, 1);
    // The join measures a number's text before writing it.
    kuv_pushcstring(L, "<");
    kuv_pushnumber(L, d);
    kuv_pushcstring(L, ">");
    // The closing ">" exposes a wrong measurement, since a length that differs from the text
    // written would misplace it or leave stray bytes before it. The three values become one, so a
    // single pop empties the stack again.
    kuv_joinvalues(L, 3);
    char joined[64];
    std::snprintf(joined, sizeof joined, "<%.14g>", d);
    EXPECT_STREQ(kuv_tostring(L, -1), joined) << d;
    kuv_pop(L, 1);
  }
}

TEST_F(Stack, TopIndexMovesBothWays) {
  kuv_pushnumber(L, 1);
  kuv_pushnumber(L, 2);
  // A negative index counts from the top, so -1 leaves the stack unchanged.
  kuv_settopindex(L, -1);
  EXPECT_EQ(kuv_topindex(L), 2);
  kuv_settopindex(L, 4);
  EXPECT_EQ(kuv_topindex(L), 4);
  // Raising the top fills the new slots with nil, which differs from the "none" reported for a
  // slot above the top.
  EXPECT_EQ(kuv_typeat(L, 4), KUV_TYPE_NIL);
  EXPECT_EQ(kuv_typeat(L, 5), KUV_TYPE_NONE);
  kuv_pop(L, 3);
  EXPECT_EQ(kuv_topindex(L), 1);
  EXPECT_EQ(kuv_tonumber(L, 1), 1);
  kuv_settopindex(L, 0);
  EXPECT_EQ(kuv_topindex(L), 0);
}

TEST_F(Stack, InsertRemoveReplaceKeepOrder) {
  // Inserting takes the top value down to the given slot and shifts the rest up; replacing pops
  // the top value into the slot, so the count falls back to 3.
  for (int i = 1; i <= 4; i++) kuv_pushnumber(L, i);
  kuv_insertslot(L, 1);  // 4 1 2 3
  kuv_removeslot(L, 3);  // 4 1 3
  kuv_pushnumber(L, 9);
  kuv_replaceslot(L, 2);  // 4 9 3
  ASSERT_EQ(kuv_topindex(L), 3);
  EXPECT_EQ(kuv_tonumber(L, 1), 4);
  EXPECT_EQ(kuv_tonumber(L, 2), 9);
  EXPECT_EQ(kuv_tonumber(L, 3), 3);
}

TEST_F(Stack, TypeNames) {
  EXPECT_STREQ(kuv_nameoftype(L, KUV_TYPE_NONE), "no value");
  EXPECT_STREQ(kuv_nameoftype(L, KUV_TYPE_POINTER), "userdata");
  EXPECT_STREQ(kuv_nameoftype(L, KUV_TYPE_USERDATA), "userdata");
  EXPECT_STREQ(kuv_nameoftype(L, KUV_TYPE_THREAD), "thread");
}

TEST_F(Stack, ToStringConvertsNumbersInPlace) {
  // Asking for the text changes the slot itself from a number to a string, which matters to
  // callers that later test its type. kuv_stringlength converts in the same way. A boolean or an
  // empty slot gives null.
  kuv_pushnumber(L, 10.0 / 3);
  EXPECT_STREQ(kuv_tostring(L, 1), "3.3333333333333");
  EXPECT_EQ(kuv_typeat(L, 1), KUV_TYPE_STRING);
  kuv_pushnumber(L, 1e15);
  EXPECT_EQ(kuv_stringlength(L, 2), 5u);  // "1e+15"
  EXPECT_EQ(kuv_typeat(L, 2), KUV_TYPE_STRING);
  kuv_pushbool(L, 1);
  EXPECT_EQ(kuv_tostring(L, 3), nullptr);
  EXPECT_EQ(kuv_tostring(L, 9), nullptr);
}

TEST_F(Stack, NumberConversionRules) {
  // Blanks around a number are allowed, but the whole text must be used, so "1 2" and "1e" fail.
  // Hexadecimal, "inf" and "nan" are refused although strtod accepts them. A value too large, such
  // as 1e400, still converts and gives infinity.
  struct Case {
    const char *text;
    bool converts;
    double value;
  } cases[] = {
      {"10", true, 10},    {" 5 ", true, 5},     {"-2.5e1", true, -25}, {".5", true, 0.5},
      {"5.", true, 5},     {"0x10", false, 0},   {"inf", false, 0},     {"nan", false, 0},
      {"1e", false, 0},    {"", false, 0},       {" ", false, 0},       {"1 2", false, 0},
      {"+3", true, 3},     {"infinity", false, 0}, {"1e400", true, HUGE_VAL},
  };
  for (const Case &c : cases) {
    kuv_pushcstring(L, c.text);
    EXPECT_EQ(kuv_isnumeric(L, -1), c.converts) << c.text;
    if (c.converts) {
      EXPECT_EQ(kuv_tonumber(L, -1), c.value) << c.text;
    }
    // Unlike kuv_tostring, the numeric conversion returns its result without altering the stack.
    EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_STRING) << "tonumber keeps the slot";
    kuv_pop(L, 1);
  }
}

TEST_F(Stack, PushCStringNullPushesNil) {
  kuv_pushcstring(L, nullptr);
  EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_NIL);
  // The length is passed explicitly, so the zero byte in the middle counts as content instead of
  // ending the string.
  kuv_pushbytes(L, "a\0b", 3);
  EXPECT_EQ(kuv_stringlength(L, -1), 3u);
}

TEST_F(Stack, FormattedPush) {
  // %f writes numbers in the short form used for conversion to text, giving "1.5" where printf
  // would give "1.500000".
  EXPECT_STREQ(kuv_pushformatted(L, "%s=%d (%f) %c%%", "x", 42, 1.5, 'z'), "x=42 (1.5) z%");
  EXPECT_EQ(kuv_topindex(L), 1);
}

TEST_F(Stack, FormattedPushKeepsUnknownDirectives) {
  // An unknown directive and a trailing '%' stand for themselves; the stack stays balanced.
  EXPECT_STREQ(kuv_pushformatted(L, "malformed pattern (ends with `%')"),
               "malformed pattern (ends with `%')");
  // The unknown %q uses up no argument, so 7 is still there for the %d that follows.
  EXPECT_STREQ(kuv_pushformatted(L, "%q %d %", 7), "%q 7 %");
  EXPECT_EQ(kuv_topindex(L), 2);
}

TEST_F(Stack, JoinValues) {
  // Joining no values pushes an empty string, and joining one leaves it as it is. The last join
  // therefore turns "a", 1 and 2.5 into one string above that first empty one, for a count of 2.
  kuv_joinvalues(L, 0);
  EXPECT_STREQ(kuv_tostring(L, -1), "");
  kuv_pushcstring(L, "a");
  kuv_joinvalues(L, 1);
  EXPECT_EQ(kuv_topindex(L), 2);
  kuv_pushnumber(L, 1);
  kuv_pushnumber(L, 2.5);
  kuv_joinvalues(L, 3);
  EXPECT_STREQ(kuv_tostring(L, -1), "a12.5");
  EXPECT_EQ(kuv_topindex(L), 2);
}

TEST_F(Stack, MetatableAssignAndRestoreDefault) {
  kuv_pushemptytable(L);
  // A result of 0 means that nothing was pushed, so there is nothing to pop in this case.
  EXPECT_EQ(kuv_pushmetatable(L, 1), 0);
  kuv_pushemptytable(L);
  EXPECT_EQ(kuv_assignmetatable(L, 1), 1);
  EXPECT_EQ(kuv_pushmetatable(L, 1), 1);
  kuv_pop(L, 1);
  // Assigning nil takes the metatable away again.
  kuv_pushnil(L);
  EXPECT_EQ(kuv_assignmetatable(L, 1), 1);
  EXPECT_EQ(kuv_pushmetatable(L, 1), 0);
  kuv_pushnumber(L, 1);
  kuv_pushemptytable(L);
  // A number cannot be given a metatable of its own, so the call returns 0. It still pops the
  // offered table, leaving the first table and the number.
  EXPECT_EQ(kuv_assignmetatable(L, 2), 0);
  EXPECT_EQ(kuv_topindex(L), 2);
}

int sumupvalues(kuv_State *L) {
  kuv_pushnumber(L, kuv_tonumber(L, kuv_upvalueslot(1)) + kuv_tonumber(L, kuv_upvalueslot(2)));
  // The closure is created with two values, so slot 3 is past the end and must report "none"
  // rather than read beyond them.
  kuv_pushnumber(L, kuv_typeat(L, kuv_upvalueslot(3)));
  return 2;
}

TEST_F(Stack, NativeClosureUpvalues) {
  kuv_pushnumber(L, 3);
  kuv_pushnumber(L, 4);
  // Creating the closure takes both numbers off the stack, leaving it alone at index 1 with 3 and
  // 4 as values 1 and 2.
  kuv_pushnativeclosure(L, sumupvalues, 2);
  EXPECT_EQ(kuv_isnativefunc(L, 1), 1);
  EXPECT_STREQ(kuv_pushupval(L, 1, 2), "");
  EXPECT_EQ(kuv_tonumber(L, -1), 4);
  kuv_pop(L, 1);
  // Numbering starts at 1, so 0 and 3 are both outside. Nothing may be pushed for them, since the
  // closure has to be on top for the call below.
  EXPECT_EQ(kuv_pushupval(L, 1, 3), nullptr);
  EXPECT_EQ(kuv_pushupval(L, 1, 0), nullptr);
  kuv_callunprotected(L, 0, 2);
  EXPECT_EQ(kuv_tonumber(L, 1), 7);
  EXPECT_EQ(kuv_tonumber(L, 2), KUV_TYPE_NONE);
}

TEST_F(Stack, GrowStackLimit) {
  // The limit covers the slots in use plus those requested. On an empty stack 2049 is too many,
  // and with 1000 in use, asking for 1049 more reaches the same 2049 and is refused as well.
  EXPECT_EQ(kuv_growstack(L, 2049), 0);
  ASSERT_EQ(kuv_growstack(L, 1000), 1);
  for (int i = 0; i < 1000; i++) kuv_pushnumber(L, i);
  EXPECT_EQ(kuv_tonumber(L, 1000), 999);
  EXPECT_EQ(kuv_growstack(L, 1049), 0);
}

TEST_F(Stack, PseudoIndicesAndGlobals) {
  kuv_pushnumber(L, 5);
  kuv_assignglobal(L, "g");
  kuv_pushglobal(L, "g");
  EXPECT_EQ(kuv_tonumber(L, -1), 5);
  kuv_pushcstring(L, "g");
  // The globals slot is a pseudo-index that reaches the table behind kuv_assignglobal, so the raw
  // lookup finds the same 5. The key on top is replaced by the value.
  kuv_rawfetch(L, KUV_GLOBALS_SLOT);
  EXPECT_EQ(kuv_tonumber(L, -1), 5);
  EXPECT_EQ(kuv_typeat(L, KUV_REGISTRY_SLOT), KUV_TYPE_TABLE);
  // No native closure is running here, so there is no captured value to refer to.
  EXPECT_EQ(kuv_typeat(L, kuv_upvalueslot(1)), KUV_TYPE_NONE);
}

TEST_F(Stack, MoveValuesBetweenThreads) {
  kuv_State *co = kuv_pushnewthread(L);
  kuv_pushnumber(L, 1);
  kuv_pushcstring(L, "two");
  // The values leave L and arrive on co in the same order, so "two" ends up on top there and the
  // thread object alone stays on L.
  kuv_movevalues(L, co, 2);
  EXPECT_EQ(kuv_topindex(L), 1);
  ASSERT_EQ(kuv_topindex(co), 2);
  EXPECT_STREQ(kuv_tostring(co, 2), "two");
  EXPECT_EQ(kuv_threadat(L, 1), co);
}

TEST_F(Stack, RawOperationsAndComparisons) {
  kuv_pushemptytable(L);
  kuv_pushnumber(L, 7);
  // The store pops the 7, so the table is on top again before the fetch.
  kuv_rawstoreint(L, 1, 3);
  kuv_rawfetchint(L, 1, 3);
  EXPECT_EQ(kuv_tonumber(L, -1), 7);
  kuv_pushnumber(L, 7);
  EXPECT_EQ(kuv_rawsame(L, -1, -2), 1);
  EXPECT_EQ(kuv_valueequal(L, -1, -2), 1);
  // Comparing with an empty slot gives 0 instead of failing; the last kuv_isless check relies on
  // the same rule.
  EXPECT_EQ(kuv_rawsame(L, -1, 9), 0);
  kuv_pushcstring(L, "a");
  kuv_pushcstring(L, "b");
  EXPECT_EQ(kuv_isless(L, -2, -1), 1);
  EXPECT_EQ(kuv_isless(L, -1, -2), 0);
  EXPECT_EQ(kuv_isless(L, -1, 20), 0);
}

}  // namespace
}  // namespace runtime_test
