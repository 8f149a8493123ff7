// Precompiled chunks: the dump and load round trip, the byte orders, and every refusal of the
// reader and the code verifier on crafted chunks.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler_support.h"

namespace {

using kuvtest::Engine;
using kuvtest::Function;
using kuvtest::listing;

// Feeds chunks back through load and compares either the resulting prototypes or the error text.
// Some chunks are dumped from compiled source; the others are built by hand as Function values and
// serialized with chunk(). The refusal helpers turn a load into its message, so tables of small
// edits can be checked in one loop, while expectsame walks two prototypes for the tests that must
// get equal functions. A prototype under comparison stays reachable because its function is left
// on the stack of L until the comparison is done.
constexpr kuv_Instruction abc(int op, int a, int b, int c) { return kuv_mkabc(op, a, b, c); }
constexpr kuv_Instruction abx(int op, int a, int bx) { return kuv_mkabx(op, a, bx); }
constexpr kuv_Instruction asbx(int op, int a, int sbx) { return kuv_mkasbx(op, a, sbx); }
constexpr kuv_Instruction kLeave = abc(KUV_OP_LEAVE, 0, 1, 0);

class Chunk : public Engine {
 protected:
  // The message of loading a chunk under "=t", or "" when it loads.
  std::string refusal(const std::string &chunk, const char *name = "=t") {
    int status = load(chunk, name);
    // Copied into a std::string before the pop below, because the text belongs to a value on the
    // stack.
    std::string msg = status ? kuv_tostring(L, -1) : "";
    if (status) {
      // A refused chunk must report the runtime status, whichever check refused it.
      EXPECT_EQ(status, KUV_STATUS_RUNTIME) << msg;
    }
    // One value is on the stack either way, the function or the message, so a single pop leaves
    // the stack as it was and refusal can be called in a loop.
    kuv_pop(L, 1);
    return msg;
  }
  std::string refusal(const Function &f) { return refusal(f.chunk()); }
};

// Two prototypes have the same contents, and their nested ones too.
void expectsame(const kuv_FuncProto *a, const kuv_FuncProto *b) {
  // The listing covers the instructions; the rest of the prototype is compared field by field
  // below.
  EXPECT_EQ(listing(a), listing(b));
  // Each count is asserted, not just expected, before its loop: a mismatch leaves this call at
  // once, so the loop can't index past the shorter array of b.
  ASSERT_EQ(a->nconsts, b->nconsts);
  for (int i = 0; i < a->nconsts; i++) {
    EXPECT_EQ(a->consts[i].tag, b->consts[i].tag);
    if (a->consts[i].tag == KUV_TYPE_NUMBER) {
      EXPECT_EQ(a->consts[i].v.num, b->consts[i].v.num);
    } else if (a->consts[i].tag == KUV_TYPE_STRING) {
      // Strings are compared by address. Both prototypes live in the same state, so equal strings
      // are expected to be one object, and a loader that made its own copies would fail here.
      EXPECT_EQ(a->consts[i].v.obj, b->consts[i].v.obj);
    }
  }
  ASSERT_EQ(a->nlines, b->nlines);
  for (int i = 0; i < a->nlines; i++) EXPECT_EQ(a->lines[i], b->lines[i]);
  ASSERT_EQ(a->nlocals, b->nlocals);
  for (int i = 0; i < a->nlocals; i++) {
    EXPECT_EQ(a->locals[i].name, b->locals[i].name);
    EXPECT_EQ(a->locals[i].startpc, b->locals[i].startpc);
    EXPECT_EQ(a->locals[i].endpc, b->locals[i].endpc);
  }
  ASSERT_EQ(a->nupvalnames, b->nupvalnames);
  for (int i = 0; i < a->nupvalnames; i++) EXPECT_EQ(a->upvalnames[i], b->upvalnames[i]);
  EXPECT_EQ(a->source, b->source);
  EXPECT_EQ(a->linedefined, b->linedefined);
  EXPECT_EQ(a->nupvals, b->nupvals);
  EXPECT_EQ(a->nparams, b->nparams);
  EXPECT_EQ(a->vararg, b->vararg);
  EXPECT_EQ(a->maxstack, b->maxstack);
  ASSERT_EQ(a->nprotos, b->nprotos);
  for (int i = 0; i < a->nprotos; i++) {
    // A nested function must hold the very source string of its parent, not just an equal one.
    EXPECT_EQ(b->protos[i]->source, b->source);
    expectsame(a->protos[i], b->protos[i]);
  }
}

// Touches many parts of the format at once: a string with a zero byte inside, a vararg function, a
// closure with upvalues, a loop, and negative, fractional and nil values. f() returns t[1] + t[2]
// * 1.5, which is 55 + -2 * 1.5 = 52, and the three-byte string.
const char *const kProgram =
    "local up = 'a\\0b'\n"
    "local function add(x, y, ...)\n"
    "  local t = {x, y, up; n = arg.n}\n"
    "  return function() return t[1] + t[2] * 1.5, up end\n"
    "end\n"
    "local s = 0\n"
    "for i = 1, 10 do s = s + i end\n"
    "local f = add(s, -2, nil)\n"
    "local r, u = f()\n"
    "return r, u, s\n";

TEST_F(Chunk, DumpLoadRoundTrip) {
  ASSERT_EQ(load(kProgram, "@prog.kuv"), 0) << kuv_tostring(L, -1);
  kuv_FuncProto *original = topproto();
  std::string bytes = dump();
  // The header alone takes 22 bytes, so a real dump must be longer.
  ASSERT_GT(bytes.size(), 22u);
  // Four signature bytes, then the version with the major number in the high half and the minor in
  // the low half: 0x50 is 5.0.
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x1bKuv\x50", 5));
  // Pieces of 1 and 7 bytes make the multi-byte fields straddle the reader's blocks.
  for (size_t piece : {size_t{0}, size_t{1}, size_t{7}}) {
    // Loaded under another name on purpose: the source stored in the chunk must win over the name
    // given to load, as the check for "@prog.kuv" below shows.
    ASSERT_EQ(load(bytes, "=other", piece), 0) << kuv_tostring(L, -1);
    kuv_FuncProto *loaded = topproto();
    expectsame(original, loaded);
    EXPECT_STREQ(loaded->source->chars(), "@prog.kuv");
    // Dumping the loaded function again must give the same bytes, so nothing is lost or reordered
    // on the way.
    EXPECT_EQ(dump(), bytes);
    // Drops just the loaded copy; the compiled function stays below it and keeps original alive
    // for the next round.
    kuv_pop(L, 1);
  }
  // The loaded function runs like the compiled one.
  ASSERT_EQ(load(bytes), 0);
  ASSERT_EQ(kuv_callprotected(L, 0, 3, 0), 0) << kuv_tostring(L, -1);
  EXPECT_EQ(kuv_tonumber(L, -3), 55 + -2 * 1.5);
  EXPECT_EQ(kuv_stringlength(L, -2), 3u);
  EXPECT_EQ(kuv_tonumber(L, -1), 55);
}

TEST_F(Chunk, DumpOnlyScriptFunctionsWithoutUpvalues) {
  ASSERT_EQ(load("local u return function() return u end"), 0);
  // Running the main function leaves the inner one on top, which has captured u and so has an
  // upvalue a chunk could not supply.
  ASSERT_EQ(kuv_callprotected(L, 0, 1, 0), 0);
  std::string out;
  EXPECT_EQ(kuv_dumpchunk(L, kuvtest::appendchunk, &out), 0);
  // A number on top is turned down the same way: result 0 and not a byte sent to the writer.
  kuv_pushnumber(L, 1);
  EXPECT_EQ(kuv_dumpchunk(L, kuvtest::appendchunk, &out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(Chunk, CutAnywhereIsUnexpectedEnd) {
  ASSERT_EQ(load(kProgram), 0);
  std::string bytes = dump();
  kuv_pop(L, 1);
  // Starts at 1 because an empty input has no signature byte to mark it as a chunk, and stops
  // before the full size because the whole chunk loads.
  for (size_t n = 1; n < bytes.size(); n++)
    ASSERT_EQ(refusal(bytes.substr(0, n)), "unexpected end of file in t") << n;
}

TEST_F(Chunk, BothByteOrdersLoadAlike) {
  Function f;
  f.maxstack = 3;
  // One line per instruction; a different count would be refused.
  f.lines = {1, 2, 2};
  // An end pc of 3 equals the code length, the highest value the reader takes.
  f.locals = {{"x", 1, 3}};
  f.consts = {{KUV_TYPE_NUMBER, 2.5, nullptr}, {KUV_TYPE_STRING, 0, "g"}, {KUV_TYPE_NIL, 0, nullptr}};
  // WRITEGLOBAL names constant 1, which has to be a string.
  f.code = {abx(KUV_OP_LOADCONST, 0, 0), abx(KUV_OP_WRITEGLOBAL, 0, 1), kLeave};
  ASSERT_EQ(load(f.chunk(false)), 0) << kuv_tostring(L, -1);
  kuv_FuncProto *little = topproto();
  ASSERT_EQ(load(f.chunk(true)), 0) << kuv_tostring(L, -1);
  // The little-endian function is still on the stack under the new one, so both prototypes are
  // alive here.
  expectsame(little, topproto());
  // Comparing the two loads would miss a mistake made in both, so the value itself is checked as
  // well.
  EXPECT_EQ(topproto()->consts[0].v.num, 2.5);
}

TEST_F(Chunk, HeaderRefusals) {
  std::string good = Function{}.chunk();
  // The untouched chunk must load first; only then does each refusal below follow from its one
  // changed byte.
  ASSERT_EQ(refusal(good), "");
  struct Case {
    // Position in the 22-byte header: the version is at 4, the sizes run from 6 to 13, and a
    // sample number fills 14 to 21. A version byte of 0x4F splits into 4 and 15, hence "4.15".
    size_t offset;
    char byte;
    const char *want;
  } cases[] = {
      {3, 'w', "bad signature in t"},
      {4, 0x51, "t too new: read version 5.1; expected at most 5.0"},
      {4, 0x4F, "t too old: read version 4.15; expected at least 5.0"},
      {6, 8, "virtual machine mismatch in t: size of int is 4 but read 8"},
      {7, 8, "virtual machine mismatch in t: size of size_t is 4 but read 8"},
      {8, 2, "virtual machine mismatch in t: size of Instruction is 4 but read 2"},
      {9, 7, "virtual machine mismatch in t: size of OP is 6 but read 7"},
      {12, 8, "virtual machine mismatch in t: size of C is 9 but read 8"},
      {13, 4, "virtual machine mismatch in t: size of number is 8 but read 4"},
      {21, 0x40, "unknown number format in t"},
  };
  for (const Case &c : cases) {
    std::string bad = good;
    bad[c.offset] = c.byte;
    EXPECT_EQ(refusal(bad), c.want) << c.offset;
  }
  std::string named = good;
  named[4] = 0x51;
  // Here the chunk's own bytes serve as its name. A name that starts with the signature byte is
  // shown as "binary string" instead of being printed raw.
  EXPECT_EQ(refusal(named, named.c_str()),
            "binary string too new: read version 5.1; expected at most 5.0");
  // The leading "@" is dropped from the message, just as "=" is for "=t".
  EXPECT_EQ(refusal(named, "@dir/x.lo"), "dir/x.lo too new: read version 5.1; expected at most 5.0");
}

// A crafted function and the message the reader gives for it ("" = it loads).
struct Crafted {
  const char *what;
  // Edits a default Function, which loads as it is, so a case states just what differs from a
  // valid chunk.
  std::function<void(Function &)> make;
  const char *want;
};

// Many different checks share this one message, so a case can't tell which of them fired. That is
// why the tables also hold accepted neighbours, such as depth 200 beside 201.
const char *const kBadCode = "bad code in t";
const char *const kEnd = "unexpected end of file in t";

// Gives depth levels of functions below the main one: nested(200) holds 201 functions in a chain
// and is the deepest that loads.
Function nested(int depth) {
  Function f;
  if (depth > 0) f.protos.push_back(nested(depth - 1));
  return f;
}

TEST_F(Chunk, ReaderRefusals) {
  // A count field such as nlines is written in place of the real size of its vector. One upvalue
  // with two names fails the count check, while one with no names passes it and is refused because
  // a main function may have no upvalues. Three locals live at pc 0 overflow the frame, but a
  // third with the empty range 1 to 1 needs no register. A vararg function needs one register more
  // than its parameters.
  const Crafted cases[] = {
      {"negative count", [](Function &f) { f.nlines = -5; }, "bad integer in t"},
      {"negative line", [](Function &f) { f.lines = {-1}; }, "bad integer in t"},
      {"negative line defined", [](Function &f) { f.linedefined = -1; }, "bad integer in t"},
      {"negative local pc", [](Function &f) { f.locals = {{"x", -1, 1}}; }, "bad integer in t"},
      {"upvalue names", [](Function &f) { f.nups = 1; f.upnames = {"a", "b"}; },
       "bad nupvalues in t: read 2; expected 1"},
      {"constant type", [](Function &f) { f.consts = {{7, 0, nullptr}}; },
       "bad constant type (7) in t"},
      {"boolean constant", [](Function &f) { f.consts = {{KUV_TYPE_BOOLEAN, 0, nullptr}}; },
       "bad constant type (1) in t"},
      {"absent string constant", [](Function &f) { f.consts = {{KUV_TYPE_STRING, 0, nullptr}}; },
       kBadCode},
      {"absent local name", [](Function &f) { f.locals = {{nullptr, 0, 1}}; }, kBadCode},
      {"main with upvalues", [](Function &f) { f.nups = 1; }, kBadCode},
      {"main with named upvalue", [](Function &f) { f.nups = 1; f.upnames = {"u"}; }, kBadCode},
      {"depth 200", [](Function &f) { f = nested(200); }, ""},
      {"depth 201", [](Function &f) { f = nested(201); }, kBadCode},
      {"local past the code", [](Function &f) { f.locals = {{"x", 0, 2}}; }, kBadCode},
      {"local ends before it starts", [](Function &f) { f.locals = {{"x", 1, 0}}; }, kBadCode},
      {"locals beyond the frame",
       [](Function &f) { f.locals = {{"a", 0, 1}, {"b", 0, 1}, {"c", 0, 1}}; }, kBadCode},
      {"locals that fit the frame",
       [](Function &f) { f.locals = {{"a", 0, 1}, {"b", 0, 1}, {"c", 1, 1}}; }, ""},
      {"parameters beyond the frame", [](Function &f) { f.nparams = 3; }, kBadCode},
      {"vararg beyond the frame", [](Function &f) { f.nparams = 2; f.vararg = 1; }, kBadCode},
  };
  for (const Crafted &c : cases) {
    Function f;
    c.make(f);
    EXPECT_EQ(refusal(f), c.want) << c.what;
  }
  // Counts far larger than the data behind them end at the data, without a huge allocation.
  const Crafted huge[] = {
      {"code", [](Function &f) { f.ncode = 0x7fffffff; }, kEnd},
      {"lines", [](Function &f) { f.nlines = 0x7fffffff; }, kEnd},
      {"constants", [](Function &f) { f.nconsts = 0x7fffffff; }, kEnd},
      {"locals", [](Function &f) { f.nlocals = 0x7fffffff; }, kEnd},
      {"prototypes", [](Function &f) { f.nprotos = 0x7fffffff; }, kEnd},
  };
  for (const Crafted &c : huge) {
    Function f;
    c.make(f);
    std::string bytes = f.chunk();
    // The count 0x7fffffff as it stands in a little-endian chunk. Cutting right behind it removes
    // all the elements it announces.
    size_t at = bytes.find("\xff\xff\xff\x7f");
    // Without this stop, npos + 4 would wrap round to 3 and the test would go on with a three-byte
    // chunk.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(refusal(bytes.substr(0, at + 4)), c.want) << c.what;
  }
  // A huge string size with no data behind it.
  Function f;
  f.source = nullptr;
  std::string bytes = f.chunk();
  // The source name's size follows the header directly. These bytes read as 0xfffffff0, close to 4
  // GB, and the chunk ends there.
  std::string cut = bytes.substr(0, 22) + std::string("\xf0\xff\xff\xff", 4);
  EXPECT_EQ(refusal(cut), kEnd);
}

TEST_F(Chunk, MainWithoutSourceTakesTheChunkName) {
  Function f;
  f.source = nullptr;
  f.protos.push_back(Function{});
  // Neither function carries a source. The main one takes the load name with its "=" kept, and the
  // nested one must then share that same string object.
  f.protos[0].source = nullptr;
  ASSERT_EQ(load(f.chunk(), "=named"), 0) << kuv_tostring(L, -1);
  EXPECT_STREQ(topproto()->source->chars(), "=named");
  EXPECT_EQ(topproto()->protos[0]->source, topproto()->source);
}

TEST_F(Chunk, VerifierRefusals) {
  using I = std::vector<kuv_Instruction>;
  // Placed as prototype 0 in each case. Its one upvalue means that a MAKECLOSURE 0 0 must be
  // followed by one instruction saying where to capture from; COPYREG is accepted there and
  // LOADCONST is not.
  Function closure;
  closure.nups = 1;
  // Jumps count from the next instruction: -2 at pc 0 leads to -1. LOADBOOLEAN with C = 1 skips
  // one instruction, so at pc 0 it needs a pc 2. An open INVOKE (C = 0) must be followed at once
  // by a consumer with an open count; LEAVE may start at the producer's register, but INVOKE and
  // LISTFILLOPEN must start below it, since their own first register holds the function or the
  // table.
  struct Case {
    const char *what;
    // Array sizes in MAKETABLE are a three-bit factor and an exponent: (22 << 3) | 5 means 5 *
    // 2^22 = 20971520, above the limit of 2^24 = 16777216, while (24 << 3) | 1 is exactly the
    // limit and loads.
    I code;
    const char *want;
  } cases[] = {
      {"valid", {abc(KUV_OP_LOADBOOLEAN, 0, 1, 1), kLeave, kLeave}, ""},
      {"empty code", {}, kBadCode},
      {"no final LEAVE", {asbx(KUV_OP_JUMP, 0, -1)}, kBadCode},
      {"unknown opcode", {abc(KUV_NUM_ALL_OPCODES, 0, 0, 0), kLeave}, kBadCode},
      {"the machine's internal form", {abc(KUV_OP_PLUS_RR, 0, 0, 0), kLeave}, kBadCode},
      {"the machine's last internal form", {abc(KUV_NUM_ALL_OPCODES - 1, 0, 0, 250), kLeave}, kBadCode},
      {"A outside the frame", {abc(KUV_OP_COPYREG, 2, 0, 0), kLeave}, kBadCode},
      {"register B outside", {abc(KUV_OP_COPYREG, 0, 2, 0), kLeave}, kBadCode},
      {"RK constant outside", {abc(KUV_OP_PLUS, 0, 0, 252), kLeave}, kBadCode},
      {"Bx constant outside", {abx(KUV_OP_LOADCONST, 0, 2), kLeave}, kBadCode},
      {"jump outside", {asbx(KUV_OP_JUMP, 0, 5), kLeave}, kBadCode},
      {"jump before the start", {asbx(KUV_OP_JUMP, 0, -2), kLeave}, kBadCode},
      {"test without jump", {abc(KUV_OP_TESTEQUAL, 1, 0, 1), kLeave, kLeave}, kBadCode},
      {"test at the end", {abc(KUV_OP_TESTEQUAL, 1, 0, 1), kLeave}, kBadCode},
      {"test and jump", {abc(KUV_OP_TESTEQUAL, 1, 0, 1), asbx(KUV_OP_JUMP, 0, 0), kLeave}, ""},
      {"skip past the end", {abc(KUV_OP_LOADBOOLEAN, 0, 1, 1), kLeave}, kBadCode},
      {"upvalue outside", {abc(KUV_OP_READUPVAL, 0, 0, 0), kLeave}, kBadCode},
      {"global name not a string", {abx(KUV_OP_READGLOBAL, 0, 0), kLeave}, kBadCode},
      {"global name a string", {abx(KUV_OP_READGLOBAL, 0, 1), kLeave}, ""},
      {"method key not a string", {abc(KUV_OP_METHODPREP, 0, 0, 250), kLeave}, kBadCode},
      {"method in the last register", {abc(KUV_OP_METHODPREP, 1, 0, 251), kLeave}, kBadCode},
      {"join empty", {abc(KUV_OP_JOIN, 0, 1, 1), kLeave}, kBadCode},
      {"join", {abc(KUV_OP_JOIN, 0, 0, 1), kLeave}, ""},
      {"call arguments outside", {abc(KUV_OP_INVOKE, 0, 3, 1), kLeave}, kBadCode},
      {"call results outside", {abc(KUV_OP_INVOKE, 0, 1, 4), kLeave}, kBadCode},
      {"open call consumed", {abc(KUV_OP_INVOKE, 1, 1, 0), abc(KUV_OP_LEAVE, 0, 0, 0), kLeave}, ""},
      {"open call not consumed", {abc(KUV_OP_INVOKE, 1, 1, 0), kLeave}, kBadCode},
      {"open consumer above its producer",
       {abc(KUV_OP_INVOKE, 0, 1, 0), abc(KUV_OP_LEAVE, 1, 0, 0), kLeave}, kBadCode},
      {"open call consumer at its producer",
       {abc(KUV_OP_INVOKE, 1, 1, 0), abc(KUV_OP_INVOKE, 1, 0, 1), kLeave}, kBadCode},
      {"open list at its producer",
       {abc(KUV_OP_INVOKE, 1, 1, 0), abx(KUV_OP_LISTFILLOPEN, 1, 0), kLeave}, kBadCode},
      {"return outside", {abc(KUV_OP_LEAVE, 1, 3, 0), kLeave}, kBadCode},
      {"list outside", {abx(KUV_OP_LISTFILL, 0, 1), kLeave}, kBadCode},
      {"numeric loop outside", {asbx(KUV_OP_NUMSTEP, 0, -1), kLeave}, kBadCode},
      {"generic loop outside",
       {abc(KUV_OP_ITERSTEP, 0, 0, 0), asbx(KUV_OP_JUMP, 0, -2), kLeave}, kBadCode},
      {"closure outside", {abx(KUV_OP_MAKECLOSURE, 0, 1), kLeave}, kBadCode},
      {"closure without its upvalue", {abx(KUV_OP_MAKECLOSURE, 0, 0), kLeave}, kBadCode},
      {"closure with a bad upvalue",
       {abx(KUV_OP_MAKECLOSURE, 0, 0), abx(KUV_OP_LOADCONST, 0, 0), kLeave}, kBadCode},
      {"closure", {abx(KUV_OP_MAKECLOSURE, 0, 0), abc(KUV_OP_COPYREG, 0, 1, 0), kLeave}, ""},
      {"array size beyond the limit", {abc(KUV_OP_MAKETABLE, 0, 0xFF, 0), kLeave}, kBadCode},
      {"array size above 2^24", {abc(KUV_OP_MAKETABLE, 0, (22 << 3) | 5, 0), kLeave}, kBadCode},
      {"array exponent beyond the limit", {abc(KUV_OP_MAKETABLE, 0, 32 << 3, 0), kLeave}, kBadCode},
      {"array size 2^24", {abc(KUV_OP_MAKETABLE, 0, (24 << 3) | 1, 0), kLeave}, ""},
      {"hash size beyond the limit", {abc(KUV_OP_MAKETABLE, 0, 0, 25), kLeave}, kBadCode},
  };
  for (const Case &c : cases) {
    Function f;
    // Operands from 250 up name constants: 250 is the number, 251 the string "k", and 252 is
    // already out of range.
    f.consts = {{KUV_TYPE_NUMBER, 1, nullptr}, {KUV_TYPE_STRING, 0, "k"}};
    f.protos = {closure};
    f.code = c.code;
    EXPECT_EQ(refusal(f), c.want) << c.what;
  }
  Function f;
  // Operand 250 already means constant 0, so a register with that index could not be named.
  f.maxstack = 251;
  EXPECT_EQ(refusal(f), kBadCode) << "frame too large";
  // Back to a valid frame, so that the next refusal can only come from two lines for a single
  // instruction.
  f.maxstack = 2;
  f.lines = {1, 2};
  EXPECT_EQ(refusal(f), kBadCode) << "line count";
  // A nested prototype is verified before its parent.
  Function outer;
  outer.protos = {Function{}};
  // Register 9 lies outside the nested frame, while the outer function has nothing wrong of its
  // own.
  outer.protos[0].code = {abc(KUV_OP_COPYREG, 9, 0, 0), kLeave};
  EXPECT_EQ(refusal(outer), kBadCode) << "nested";
}

}  // namespace
