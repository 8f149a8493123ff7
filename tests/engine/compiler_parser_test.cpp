// Syntax errors of the parser and code generator, its limits, and the bounds on its recursion.
#include <gmock/gmock.h>

#include <string>

#include "compiler_support.h"

namespace {

using kuvtest::Engine;
using ::testing::HasSubstr;

// Feeds source text to the engine's loader and compares the resulting message with the expected
// one, where an empty string means the text compiled. Nothing that loads is ever run, so the
// sources may use undefined globals. The limit tests build long sources with repeat and names, and
// pair a count that loads with a larger one that fails. Engine opens a new state for each test and
// loaderror pops what a load leaves, so the cases do not affect one another.
class Parser : public Engine {};

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// "a1, a2, ..., an"
std::string names(const char *prefix, int n) {
  std::string out;
  // The separator goes before every name but the first, so names("a", 3) gives "a1, a2, a3"; the
  // numbers keep the names distinct.
  for (int i = 1; i <= n; i++) out += (i > 1 ? ", " : "") + std::string(prefix) + std::to_string(i);
  return out;
}

// Messages are compared whole, so the prefix from the chunk name, the line and the near token are
// all pinned. The "(to close ...)" part appears where the opening token stands on an earlier line:
// `f(1` goes without it, while `f(1,` with a line break has it.
TEST_F(Parser, SyntaxErrorMessages) {
  struct Case {
    const char *src;
    const char *want;
  } cases[] = {
      {"x = = 1", "t:1: unexpected symbol near `='"},
      {"x = }", "t:1: unexpected symbol near `}'"},
      {"for i x", "t:1: `=' or `in' expected near `x'"},
      {"for i = 1 do end", "t:1: `,' expected near `do'"},
      {"for a, b do end", "t:1: `in' expected near `do'"},
      {"break", "t:1: no loop to break near `<eof>'"},
      {"do local x break end", "t:1: no loop to break near `end'"},
      {"x = a:b", "t:1: function arguments expected near `<eof>'"},
      {"t:m = 1", "t:1: function arguments expected near `='"},
      {"(x) = 1", "t:1: syntax error near `='"},
      {"x, f() = 1, 2", "t:1: syntax error near `='"},
      {"function f(a, 1) end", "t:1: <name> or `...' expected near `1'"},
      {"local 1 = 2", "t:1: <name> expected near `1'"},
      {"local function 1() end", "t:1: <name> expected near `1'"},
      {"x = f()\n(g or h)()", "t:2: ambiguous syntax (function call x new statement) near `('"},
      {"f(1", "t:1: `)' expected near `<eof>'"},
      {"f(1,\n2", "t:2: `)' expected (to close `(' at line 1) near `<eof>'"},
      {"x = {1, 2", "t:1: `}' expected near `<eof>'"},
      {"x = {\n1", "t:2: `}' expected (to close `{' at line 1) near `<eof>'"},
      {"x = a[1", "t:1: `]' expected near `<eof>'"},
      {"if x y", "t:1: `then' expected near `y'"},
      {"if x then else", "t:1: `end' expected near `<eof>'"},
      {"while true do\n\nx = 1\n", "t:4: `end' expected (to close `while' at line 1) near `<eof>'"},
      {"repeat x = 1", "t:1: `until' expected near `<eof>'"},
      {"function f()\nreturn 1\nx = 2 end", "t:3: `end' expected (to close `function' at line 1) near `x'"},
      {"return 1 x = 2", "t:1: <eof> expected near `x'"},
      {"x = 1 end", "t:1: <eof> expected near `end'"},
      {"x = 'a' 'b'", "t:1: unexpected symbol near `'b''"},
      {"x = 1 2", "t:1: unexpected symbol near `2'"},
  };
  for (const Case &c : cases) EXPECT_EQ(loaderror(c.src), c.want) << c.src;
}

TEST_F(Parser, AcceptedForms) {
  for (const char *src :
       {"x = 1 y = 2", "x = {;}", "x = {1,;2}", "x = {1;2;}", "local function f() return f end",
        "a, b = b, a", "function a.b.c:d(...) return arg end", "for k, v in next, {} do end",
        "return", "return;", "do return end", "while x do break end", "f{1} f'x' f[[y]]",
        "repeat local x = 1 until x", "x = - - 1", "x = not not nil"})
    EXPECT_EQ(loaderror(src), "") << src;
}

TEST_F(Parser, Limits) {
  EXPECT_EQ(loaderror("local " + names("a", 200)), "");
  EXPECT_THAT(loaderror("local " + names("a", 201)),
              HasSubstr("too many local variables (limit=200)"));
  // The inner function returns a1 to a32, locals of the enclosing chunk, so each becomes an
  // upvalue of f; the failing case does the same with 33.
  std::string body = " function f() return " + names("a", 32) + " end";
  EXPECT_EQ(loaderror("local " + names("a", 32) + body), "");
  EXPECT_THAT(loaderror("local " + names("a", 33) + " function f() return " + names("a", 33) +
                        " end"),
              HasSubstr("too many upvalues (limit=32)"));
  EXPECT_EQ(loaderror("function f(" + names("p", 100) + ") end"), "");
  EXPECT_THAT(loaderror("function f(" + names("p", 101) + ") end"),
              HasSubstr("too many parameters (limit=100)"));
  // The colon form adds a hidden self, so 100 named parameters make 101 here, while the plain
  // function above may have 100.
  EXPECT_THAT(loaderror("function t:m(" + names("p", 100) + ") end"),
              HasSubstr("too many parameters (limit=100)"));
  // Registers 0..248: the function and 248 arguments fit; one more argument does not.
  EXPECT_EQ(loaderror("f(" + repeat("1, ", 247) + "1)"), "");
  EXPECT_THAT(loaderror("f(" + repeat("1, ", 248) + "1)"),
              HasSubstr("function or expression too complex"));
  // Three instructions per operand: 99 fit, 102 do not.
  EXPECT_EQ(loaderror("while " + repeat("a and ", 32) + "a do end"), "");
  // 33 repeats and the final a make 34 operands, 34 * 3 = 102 instructions; the accepted case has
  // 32 + 1 = 33 operands.
  EXPECT_EQ(loaderror("while " + repeat("a and ", 33) + "a do end"),
            "t:1: `while' condition too complex near `do'");
}

TEST_F(Parser, ConstructorItemLimit) {
  // Each `1,` is one item, since a trailing separator adds none. 262144 items load and 262145
  // fail, so the accepted count is one above the limit the message prints.
  EXPECT_EQ(loaderror("x = {" + repeat("1,", 262144) + "}"), "");
  EXPECT_THAT(loaderror("x = {" + repeat("1,", 262145) + "}"),
              HasSubstr("too many items in a constructor (limit=262143)"));
}

// Nesting is bounded, so deep input ends in a syntax error and never exhausts the native stack.
TEST_F(Parser, NestingIsBounded) {
  EXPECT_EQ(loaderror("x = " + repeat("(", 150) + "1" + repeat(")", 150)), "");
  EXPECT_EQ(loaderror(repeat("do ", 150) + repeat("end ", 150)), "");
  EXPECT_EQ(loaderror("a" + repeat(", a", 150) + " = 1"), "");
  // Each source repeats one construct 100000 times. The flat-looking ones nest as well: `..` and
  // `^` group to the right, and further assignment targets add levels.
  struct Case {
    // An owned string, because the texts are built at run time and a pointer into a temporary
    // would dangle.
    std::string src;
  } deep[] = {
      {"x = " + repeat("(", 100000) + "1" + repeat(")", 100000)},
      {"x = " + repeat("- ", 100000) + "1"},
      {"x = " + repeat("not ", 100000) + "1"},
      {"x = " + repeat("{", 100000) + repeat("}", 100000)},
      {repeat("do ", 100000) + repeat("end ", 100000)},
      {repeat("function f() ", 100000) + repeat("end ", 100000)},
      {"x = " + repeat("a .. ", 100000) + "a"},
      {"x = " + repeat("2 ^ ", 100000) + "2"},
      {"a" + repeat(", a", 100000) + " = 1"},
      {"a" + repeat(", a[1]", 100000) + " = 1"},
  };
  // A failure prints the first 30 characters, as the sources are far too long to show whole.
  for (const Case &c : deep)
    EXPECT_THAT(loaderror(c.src), HasSubstr("too many syntax levels")) << c.src.substr(0, 30);
}

}  // namespace
