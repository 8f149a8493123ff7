// Code generated for the constructs whose instructions are fixed: constants, nil loads, and/or,
// comparisons, not, concatenation chains, loops, tail calls, constructors and line numbers.
#include <string>
#include <vector>

#include "compiler_support.h"

namespace {

using kuvtest::Engine;
using kuvtest::listing;
using V = std::vector<std::string>;

// Compiles short sources and compares the main function's instructions, rendered as text by
// listing, with the expected lines. Where text isn't enough, tests read the prototype directly for
// its constants, encoded table sizes, line table and nested functions. The expected listings fix
// register numbers, constant indices and jump distances, so a change in the order in which the
// compiler emits code or adds constants shows up here even if programs still behave the same.
class Codegen : public Engine {
 protected:
  V code(const std::string &src) {
    kuv_FuncProto *p = compile(src);
    // A source that fails to compile gives an empty list, which then fails the comparison instead
    // of dereferencing null.
    return p ? listing(p) : V{};
  }
  // The constants of the main function as text.
  V constants(const std::string &src) {
    kuv_FuncProto *p = compile(src);
    V out;
    for (int i = 0; p && i < p->nconsts; i++) {
      const kuv_TaggedValue *k = &p->consts[i];
      if (k->tag == KUV_TYPE_NUMBER) {
        char b[32];
        // Numbers are printed bare and strings in quotes, so the number 1 and the string '1' stay
        // distinct in the expected lists.
        std::snprintf(b, sizeof b, "%.14g", k->v.num);
        out.push_back(b);
      } else if (k->tag == KUV_TYPE_STRING) {
        std::string q(1, '\'');
        q += kuv_svalue(k);
        q += '\'';
        out.push_back(q);
      } else {
        out.push_back("nil");
      }
    }
    return out;
  }
};

// Operands from 250 up are constants: in x = 1 + 2 constant 0 is 'x', so 1 and 2 become 251 and
// 252. That sum is left to run time, whereas the minus of x = -1 is folded and the result stored
// as constant 2, after the 1 it came from.
TEST_F(Codegen, Listings) {
  // In calls and LEAVE a count is stored plus one, with 0 for an open number of values: LEAVE 0 1
  // 0 returns nothing, LEAVE 0 2 0 one value, LEAVE 0 0 0 all up to the top. A final LEAVE 0 1 0
  // is emitted even after an explicit return.
  struct Case {
    const char *src;
    // Jump distances count from the next instruction. In the while case JUMP 0 1 at pc 1 goes to
    // the test at pc 3, and JUMP 0 -3 at pc 4 goes back to the body at pc 2. The numeric loop
    // subtracts the step once up front because NUMSTEP adds it before its first test.
    V want;
  } cases[] = {
      {"x = -1", {"LOADCONST 0 2", "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"x = -0", {"LOADCONST 0 1", "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"x = -y", {"READGLOBAL 0 1", "NEGATE 0 0 0", "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"x = 1 + 2", {"PLUS 0 251 252", "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"local a, b, c", {"NILRANGE 0 2 0", "LEAVE 0 1 0"}},
      {"local a; local b", {"NILRANGE 0 1 0", "LEAVE 0 1 0"}},
      {"local a, b; x = a and b",
       {"NILRANGE 0 1 0", "TESTCOPY 2 0 0", "JUMP 0 1", "COPYREG 2 1 0", "WRITEGLOBAL 2 0",
        "LEAVE 0 1 0"}},
      {"local a, b; x = a or b",
       {"NILRANGE 0 1 0", "TESTCOPY 2 0 1", "JUMP 0 1", "COPYREG 2 1 0", "WRITEGLOBAL 2 0",
        "LEAVE 0 1 0"}},
      {"local a, b; x = a < b",
       {"NILRANGE 0 1 0", "TESTLESS 1 0 1", "JUMP 0 1", "LOADBOOLEAN 2 0 1", "LOADBOOLEAN 2 1 0",
        "WRITEGLOBAL 2 0", "LEAVE 0 1 0"}},
      {"local a, b; x = a > b",
       {"NILRANGE 0 1 0", "TESTLESS 1 1 0", "JUMP 0 1", "LOADBOOLEAN 2 0 1", "LOADBOOLEAN 2 1 0",
        "WRITEGLOBAL 2 0", "LEAVE 0 1 0"}},
      {"local a, b; x = a ~= b",
       {"NILRANGE 0 1 0", "TESTEQUAL 0 0 1", "JUMP 0 1", "LOADBOOLEAN 2 0 1", "LOADBOOLEAN 2 1 0",
        "WRITEGLOBAL 2 0", "LEAVE 0 1 0"}},
      {"local x; if not x then y = 1 end",
       {"NILRANGE 0 0 0", "TESTCOPY 0 0 1", "JUMP 0 2", "LOADCONST 1 1", "WRITEGLOBAL 1 0",
        "LEAVE 0 1 0"}},
      {"local a, b, c; s = a .. b .. c",
       {"NILRANGE 0 2 0", "COPYREG 3 0 0", "COPYREG 4 1 0", "COPYREG 5 2 0", "JOIN 3 3 5",
        "WRITEGLOBAL 3 0", "LEAVE 0 1 0"}},
      {"local i; while i < 10 do i = i + 1 end",
       {"NILRANGE 0 0 0", "JUMP 0 1", "PLUS 0 0 251", "TESTLESS 1 0 250", "JUMP 0 -3",
        "LEAVE 0 1 0"}},
      {"for i = 1, 3 do end",
       {"LOADCONST 0 0", "LOADCONST 1 1", "LOADCONST 2 0", "MINUS 0 0 2", "JUMP 0 0",
        "NUMSTEP 0 -1", "LEAVE 0 1 0"}},
      {"for k, v in t do end",
       {"READGLOBAL 0 0", "NILRANGE 1 3 0", "ITERPREP 0 0", "ITERSTEP 0 0 1", "JUMP 0 -2",
        "LEAVE 0 1 0"}},
      {"return f(x)",
       {"READGLOBAL 0 0", "READGLOBAL 1 1", "TAILINVOKE 0 2 0", "LEAVE 0 0 0", "LEAVE 0 1 0"}},
      {"return (f(x))",
       {"READGLOBAL 0 0", "READGLOBAL 1 1", "INVOKE 0 2 2", "LEAVE 0 2 0", "LEAVE 0 1 0"}},
      {"f(g())", {"READGLOBAL 0 0", "READGLOBAL 1 1", "INVOKE 1 1 0", "INVOKE 0 0 1",
                  "LEAVE 0 1 0"}},
      {"t = {f()}", {"MAKETABLE 0 1 0", "READGLOBAL 1 1", "INVOKE 1 1 0", "LISTFILLOPEN 0 0",
                     "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"t = {f(), 1}", {"MAKETABLE 0 2 0", "READGLOBAL 1 1", "INVOKE 1 1 2", "LOADCONST 2 2",
                        "LISTFILL 0 1", "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"t = {(f())}", {"MAKETABLE 0 1 0", "READGLOBAL 1 1", "INVOKE 1 1 2", "LISTFILL 0 0",
                       "WRITEGLOBAL 0 0", "LEAVE 0 1 0"}},
      {"local t; t.x = nil", {"NILRANGE 0 0 0", "STOREINDEX 0 250 251", "LEAVE 0 1 0"}},
      {"local t; t:m(1)",
       {"NILRANGE 0 0 0", "METHODPREP 1 0 250", "LOADCONST 3 1", "INVOKE 1 3 1", "LEAVE 0 1 0"}},
      {"local t, i; t[i], i = 1, 2",
       {"NILRANGE 0 1 0", "COPYREG 2 1 0", "LOADCONST 3 0", "LOADCONST 1 1",
        "STOREINDEX 0 2 3", "LEAVE 0 1 0"}},
      {"local function f() return f end",
       {"MAKECLOSURE 0 0", "COPYREG 0 0 0", "LEAVE 0 1 0"}},
  };
  // In t[i], i = 1, 2 the old i is first copied to register 2: the value 2 is stored into i before
  // the table store runs, which would otherwise use the new index.
  for (const Case &c : cases) EXPECT_EQ(code(c.src), c.want) << c.src;
}

TEST_F(Codegen, ConstantsAreUniqueAndOperandsFit) {
  // Constants are numbered in order of first use, and the 1 stays in the table after -1 has been
  // folded from it.
  EXPECT_EQ(constants("x = -1"), (V{"'x'", "1", "-1"}));
  // Folding -0 adds no separate entry for negative zero: it is found as the constant 0.
  EXPECT_EQ(constants("x = 1; y = 1; z = 'x'; w = -0"), (V{"'x'", "1", "'y'", "'z'", "'w'", "0"}));
  // 262 constants: indices up to 261 are operands, later ones go through a register.
  std::string src;
  // 'x' takes index 0, so each number i gets index i, up to 261.
  for (int i = 1; i <= 261; i++) src += "x = " + std::to_string(i) + " ";
  V tail = code(src + "y = x + 261 z = x + 1000");
  ASSERT_GE(tail.size(), 8u);
  // The seven instructions before the final LEAVE, which are the last two assignments.
  V last(tail.end() - 8, tail.end() - 1);
  // Constant 261 becomes operand 250 + 261 = 511, the largest that nine bits hold. 1000 has index
  // 264, after 'y' and 'z', and must be loaded into register 1 first.
  EXPECT_EQ(last, (V{"READGLOBAL 0 0", "PLUS 0 0 511", "WRITEGLOBAL 0 262", "READGLOBAL 0 0",
                     "LOADCONST 1 264", "PLUS 0 0 1", "WRITEGLOBAL 0 263"}));
}

TEST_F(Codegen, TableSizes) {
  kuv_FuncProto *p = compile("t = {1, 2, 3, a = 1, b = 2, c = 3, [4] = 4}");
  ASSERT_NE(p, nullptr);
  // Only the three positional items count for the array part; [4] = 4 is a keyed item like a, b
  // and c.
  EXPECT_EQ(kuv_getb(p->code[0]), 3);
  EXPECT_EQ(kuv_getc(p->code[0]), 2);
  std::string items;
  for (int i = 0; i < 100; i++) items += "0,";
  p = compile("t = {" + items + "}");
  ASSERT_NE(p, nullptr);
  // 39 is (4 << 3) | 7, that is 7 * 2^4 = 112. The next smaller size, 6 * 16 = 96, would not hold
  // 100 items, so the encoding rounds up.
  EXPECT_EQ(kuv_getb(p->code[0]), 39);  // 100 encodes as 39, which decodes to 112
  EXPECT_EQ(kuv_getc(p->code[0]), 0);
  // 32 items per LISTFILL, the last batch with the total count - 1.
  V l = listing(p);
  int fills = 0;
  for (const std::string &s : l) fills += s.rfind("LISTFILL 0 ", 0) == 0;
  // 100 items make three full batches of 32 and one of 4.
  EXPECT_EQ(fills, 4);
  // Third from the end: WRITEGLOBAL and LEAVE follow it.
  EXPECT_EQ(l[l.size() - 3], "LISTFILL 0 99");
}

TEST_F(Codegen, BreakClosesCapturedLocals) {
  V l = code("while x do local y; g = function() return y end; break end");
  int at = -1;
  for (size_t i = 0; i < l.size(); i++)
    if (l[i] == "CLOSECELLS 0 0 0") {
      at = static_cast<int>(i);
      break;
    }
  ASSERT_GE(at, 0);
  EXPECT_EQ(l[at + 1].rfind("JUMP 0 ", 0), 0u);
}

TEST_F(Codegen, LineNumbers) {
  kuv_FuncProto *p = compile("f(\n1)\nlocal function g()\nend\nfor i = 1,\n2 do end");
  ASSERT_NE(p, nullptr);
  // With one line per instruction, an index into the listing is also an index into lines.
  ASSERT_EQ(p->nlines, p->ncode);
  V l = listing(p);
  std::vector<int> lines(p->lines, p->lines + p->nlines);
  // The call carries the line where its arguments began; NUMSTEP the line of `for'.
  EXPECT_EQ(l[2], "INVOKE 0 2 1");
  EXPECT_EQ(lines[0], 1);
  EXPECT_EQ(lines[1], 2);
  EXPECT_EQ(lines[2], 1);
  for (size_t i = 0; i < l.size(); i++)
    if (l[i].rfind("NUMSTEP", 0) == 0) {
      EXPECT_EQ(lines[i], 5);
    }
  ASSERT_EQ(p->nprotos, 1);
  EXPECT_EQ(p->protos[0]->linedefined, 3);
}

TEST_F(Codegen, FunctionShape) {
  kuv_FuncProto *p = compile("local u function f(a, b, ...) return u, arg end");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->nprotos, 1);
  const kuv_FuncProto *f = p->protos[0];
  EXPECT_EQ(f->nparams, 2);
  // The three dots set this flag and leave nparams at 2.
  EXPECT_EQ(f->vararg, 1);
  // u is a local of the main function, so reading it inside f makes it an upvalue.
  EXPECT_EQ(f->nupvals, 1);
  ASSERT_EQ(f->nupvalnames, 1);
  EXPECT_STREQ(f->upvalnames[0]->chars(), "u");
  ASSERT_EQ(f->nlocals, 3);
  // The extra arguments arrive in a hidden third local named arg, placed right after the declared
  // parameters.
  EXPECT_STREQ(f->locals[2].name->chars(), "arg");
  EXPECT_EQ(f->source, p->source);
  EXPECT_EQ(p->linedefined, 0);
  EXPECT_EQ(p->nparams, 0);
  EXPECT_EQ(p->vararg, 0);
}

}  // namespace
