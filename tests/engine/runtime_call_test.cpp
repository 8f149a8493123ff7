// Tests of calls, protected calls and parses, status codes, limits and coroutines.
#include <string>

#include "kfunc.h"
#include "kmem.h"
#include "kstring.h"
#include "kstate.h"
#include "runtime_support.h"

namespace runtime_test {
namespace {

using Calls = Runtime;

// Makes calls fail, nest, yield and resume, and checks the status, the message and the state left
// behind. Scripts run through the fixture are judged by their result or error text. The coroutine
// tests drive a second kuv_State by hand: a resume takes its arguments from that stack and leaves
// results or a message there. runcode goes round the compiler and calls a prototype built from raw
// instructions. prefixhandler, the message handler of two tests, slips its prefix under the
// message in slot 1 and joins the two.
int prefixhandler(kuv_State *L) {
  kuv_pushcstring(L, "handled: ");
  kuv_insertslot(L, 1);
  kuv_joinvalues(L, 2);
  return 1;
}

TEST_F(Calls, StatusCodesAndMessages) {
  EXPECT_EQ(error("x = = 1", KUV_STATUS_SYNTAX), "test:1: unexpected symbol near `='");
  EXPECT_EQ(error("local t = nil return t.x"), "test:1: attempt to index local `t' (a nil value)");
  {
    // Makes the next growing allocation fail; this is switched off again before the message is
    // read.
    kuvmem_failafter(1);
    int status = run("local t = {} for i = 1, 100 do t[i] = {} end");
    kuvmem_failafter(0);
    EXPECT_EQ(status, KUV_STATUS_MEMORY);
    EXPECT_EQ(popmessage(L), "not enough memory");
  }
  // A handler slot that holds no function gives the handler error.
  kuv_pushnumber(L, 0);
  ASSERT_EQ(load(L, "error_here()"), 0);
  // The last argument is the stack slot of the handler. Slot 1 holds the number 0, so the error
  // from calling the undefined error_here ends in the handler status.
  EXPECT_EQ(kuv_callprotected(L, 0, 0, 1), KUV_STATUS_HANDLER);
  EXPECT_EQ(popmessage(L), "error in error handling");
  // The state is usable afterwards.
  EXPECT_EQ(eval("return 'still ' .. 'fine'"), "still fine");
}

TEST_F(Calls, MessageHandlerRewritesRuntimeErrors) {
  // Pushed before the chunk so that it sits in slot 1, the handler index given to the call.
  kuv_pushnativefunc(L, prefixhandler);
  ASSERT_EQ(load(L, "local x = {} .. 1"), 0);
  EXPECT_EQ(kuv_callprotected(L, 0, 0, 1), KUV_STATUS_RUNTIME);
  EXPECT_EQ(popmessage(L), "handled: test:1: attempt to concatenate a table value");
}

// Loads a bad source text and a bad precompiled chunk while a message handler is installed.
int loadbroken(kuv_State *L) {
  int s1 = load(L, "return +", "=broken");
  // The byte 0x51 after the signature is the version, reported as 5.1 and so above the 5.0 the
  // loader accepts.
  static const char bad[] = "\x1bKuv\x51\x01\x04\x04\x04\x06\x08\x09\x09\x08";
  // sizeof counts the literal's terminating zero, which is not part of the chunk.
  TextSource src{bad, sizeof bad - 1};
  int s2 = kuv_loadchunk(L, readtext, &src, "=bin");
  kuv_pushnumber(L, s1);
  kuv_pushnumber(L, s2);
  // Each failed load has left its message, so the results are both messages followed by both
  // statuses.
  return 4;
}

TEST_F(Calls, ProtectedParseRunsWithoutTheMessageHandler) {
  kuv_pushnativefunc(L, prefixhandler);
  kuv_pushnativefunc(L, loadbroken);
  ASSERT_EQ(kuv_callprotected(L, 0, 4, 1), 0);
  // Statuses are at -2 and -1, messages at -4 and -3. The messages lack the "handled: " prefix,
  // which shows that the handler did not run for them.
  EXPECT_EQ(kuv_tonumber(L, -2), KUV_STATUS_SYNTAX);
  EXPECT_EQ(kuv_tonumber(L, -1), KUV_STATUS_RUNTIME);
  EXPECT_STREQ(kuv_tostring(L, -4), "broken:1: unexpected symbol near `+'");
  EXPECT_STREQ(kuv_tostring(L, -3), "bin too new: read version 5.1; expected at most 5.0");
}

TEST_F(Calls, DeepRecursionOverflowsAndRecovers) {
  // The addition still waits for the result of f, so this is no tail call and every level keeps
  // its call record.
  std::string msg = error("local function f() return 1 + f() end return f()");
  EXPECT_NE(msg.find("stack overflow"), std::string::npos) << msg;
  EXPECT_LE(L->cisize, 4096);
  // The parentheses also prevent a tail call, so about 1000 calls are open at once and must fit.
  EXPECT_EQ(eval("local function f(n) if n == 0 then return 'ok' end return (f(n - 1)) end "
                 "return f(1000)"),
            "ok");
}

TEST_F(Calls, NativeNestingOverflows) {
  openhelpers(L);
  // Indexing t inside its own __index function calls that function again, one native level deeper
  // each time.
  std::string msg = error(
      "local mt = {} mt.__index = function(t, k) return t[k] end "
      "local t = setmetatable({}, mt) return t.x");
  EXPECT_NE(msg.find("C stack overflow"), std::string::npos) << msg;
  // The error must also take the native depth back to 0, or later calls would reach the limit too
  // soon.
  EXPECT_EQ(L->nnative, 0);
}

TEST_F(Calls, TailCallsRunInConstantSpace) {
  EXPECT_EQ(eval("local function f(n) if n == 0 then return 'done' end return f(n - 1) end "
                 "return f(1000000)"),
            "done");
  // A million tail calls must not pile up call records, so the array stays small.
  EXPECT_LE(L->cisize, 16);
}

TEST_F(Calls, CallMetamethodGetsTheValueFirst) {
  openhelpers(L);
  EXPECT_EQ(eval("local t = setmetatable({}, {__call = function(self, a) return self, a end}) "
                 "local s, a = t(5) return (s == t and a == 5) and 'yes' or 'no'"),
            "yes");
  EXPECT_EQ(error("local x = 1 x()"), "test:1: attempt to call local `x' (a number value)");
}

TEST_F(Calls, VarargsWithMissingFixedParameters) {
  EXPECT_EQ(eval("local function f(a, b, ...) "
                 "return (b == nil and arg.n == 0 and arg[1] == nil) and 'ok' or 'bad' end "
                 "return f(1)"),
            "ok");
  // a takes 1, so arg holds 2 and 3 with n = 2, and the pieces join as "2", "2", "3".
  EXPECT_EQ(eval("local function f(a, ...) return arg.n .. arg[1] .. arg[2] end "
                 "return f(1, 2, 3)"),
            "223");
}

TEST_F(Calls, VarargsWithManyMissingParametersGrowTheStackFirst) {
  std::string params, src = "return function(";
  for (int i = 1; i <= 90; i++) params += numbered("p", i) + ", ";
  src += params + "...) return p90 == nil and arg.n == 0 end";
  // Leaves the new function on the stack for the call below. popmessage is evaluated just when the
  // assertion fails, so it does not pop the function.
  ASSERT_EQ(run(src, 1), 0) << popmessage(L);
  // Called with no arguments from a frame with little room left.
  ASSERT_EQ(kuv_callprotected(L, 0, 1, 0), 0) << popmessage(L);
  EXPECT_EQ(kuv_truthof(L, -1), 1);
}

int resumeself(kuv_State *L) {
  // The refused resume has pushed its message before the status goes on top; the insert then moves
  // the status below it.
  kuv_pushnumber(L, kuv_resumethread(L, 0));
  kuv_insertslot(L, -2);
  return 2;
}

TEST_F(Calls, CoroutineLifecycle) {
  openhelpers(L);
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local a, b = yield(1, 2) return a + b"), 0);
  ASSERT_EQ(kuv_resumethread(co, 0), 0);
  ASSERT_EQ(kuv_topindex(co), 2);
  EXPECT_EQ(kuv_tonumber(co, 2), 2);
  // Clears the yielded 1 and 2, so that the stack holds just the 30 and 12 that yield returns
  // inside the script.
  kuv_settopindex(co, 0);
  kuv_pushnumber(co, 30);
  kuv_pushnumber(co, 12);
  ASSERT_EQ(kuv_resumethread(co, 2), 0);
  EXPECT_EQ(kuv_tonumber(co, -1), 42);
  kuv_settopindex(co, 0);
  EXPECT_EQ(kuv_resumethread(co, 0), KUV_STATUS_RUNTIME);
  EXPECT_EQ(popmessage(co), "cannot resume dead coroutine");
}

TEST_F(Calls, ResumingTheRunningCoroutineIsRefused) {
  kuv_registernative(L, "resumeself", resumeself);
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local status, msg = resumeself() return msg"), 0);
  // The outer resume succeeds, because the inner refusal comes back as ordinary results of
  // resumeself.
  ASSERT_EQ(kuv_resumethread(co, 0), 0);
  EXPECT_STREQ(kuv_tostring(co, -1), "cannot resume non-suspended coroutine");
}

TEST_F(Calls, YieldAcrossAMetamethodIsRefused) {
  openhelpers(L);
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local t = setmetatable({}, {__index = function() yield() end}) "
                     "return t.x"),
            0);
  EXPECT_EQ(kuv_resumethread(co, 0), KUV_STATUS_RUNTIME);
  EXPECT_NE(popmessage(co).find("attempt to yield across metamethod/C-call boundary"),
            std::string::npos);
}

TEST_F(Calls, ErrorInCoroutineLeavesItDead) {
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local u = nil return u.f"), 0);
  EXPECT_EQ(kuv_resumethread(co, 0), KUV_STATUS_RUNTIME);
  ASSERT_EQ(kuv_topindex(co), 1);
  EXPECT_EQ(popmessage(co), "test:1: attempt to index local `u' (a nil value)");
  EXPECT_EQ(kuv_resumethread(co, 0), KUV_STATUS_RUNTIME);
  EXPECT_EQ(popmessage(co), "cannot resume dead coroutine");
}

void yieldinghook(kuv_State *L, kuv_DebugInfo *) { kuv_yieldthread(L, 0); }

TEST_F(Calls, CountHookYieldsAndTheCoroutineContinues) {
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local s = 0 for i = 1, 10 do s = s + i end return s"), 0);
  // The hook runs after every 3 instructions and yields no values, so the script is spread over
  // many resumes.
  kuv_installhook(co, yieldinghook, KUV_ON_COUNT, 3);
  int resumes = 0;
  // A resume gives 0 for a yield and for a finished body alike, so the loop has to look at ci as
  // well; the bound of 1000 ends it if the body never finishes.
  int status;
  // Suspended in the hook until the function has returned to the base record.
  while ((status = kuv_resumethread(co, 0)) == 0 && co->ci != co->cibase && resumes < 1000)
    resumes++;
  ASSERT_EQ(status, 0);
  EXPECT_GT(resumes, 10);
  ASSERT_EQ(kuv_topindex(co), 1);
  // 1 + 2 + ... + 10 = 55, so the yields disturbed neither s nor the loop counter.
  EXPECT_EQ(kuv_tonumber(co, 1), 55);
}

// Runs hand-made code (with one number constant) and returns the error message.
std::string runcode(kuv_State *L, std::initializer_list<kuv_Instruction> code) {
  kuv_FuncProto *p = kuvfunc_newproto(L);
  p->source = kuvstr_internz(L, "=made");
  p->maxstack = 4;
  p->code = kuvmem_newvector<kuv_Instruction>(L, code.size());
  p->ncode = static_cast<int>(code.size());
  int i = 0;
  for (kuv_Instruction x : code) p->code[i++] = x;
  p->consts = kuvmem_newvector<kuv_TaggedValue>(L, 1);
  p->nconsts = 1;
  // Constant 0 is a number, which the cases put where a string or a table is needed.
  kuv_setnum(&p->consts[0], 1);
  kuv_ScriptClosure *cl = kuvfunc_newscript(L, 0, &L->globals);
  cl->proto = p;
  kuv_setobjt(L->top, cl);
  L->top++;
  int status = kuv_callprotected(L, 0, 0, 0);
  return status ? popmessage(L) : "(no error)";
}

TEST_F(Calls, MalformedOperandsRaiseErrors) {
  // KUV_RK_CONST selects constant 0, the number 1, as the method name.
  EXPECT_EQ(runcode(L, {kuv_mkabc(KUV_OP_METHODPREP, 0, 1, KUV_RK_CONST),
                        kuv_mkabc(KUV_OP_LEAVE, 0, 1, 0)}),
            "made:0: method name is not a string");
  // Register 0 receives the number 1 and is then used as the table to fill.
  EXPECT_EQ(runcode(L, {kuv_mkabx(KUV_OP_LOADCONST, 0, 0), kuv_mkabx(KUV_OP_LISTFILL, 0, 0),
                        kuv_mkabc(KUV_OP_LEAVE, 0, 1, 0)}),
            "made:0: list fill of a number value");
  // Register 1 is never set, so the fill finds nil.
  EXPECT_EQ(runcode(L, {kuv_mkabx(KUV_OP_LISTFILLOPEN, 1, 0), kuv_mkabc(KUV_OP_LEAVE, 0, 1, 0)}),
            "made:0: list fill of a nil value");
  // Operand B is too large here, operand C in the next case; both must end in an error before a
  // table is made.
  EXPECT_EQ(runcode(L, {kuv_mkabc(KUV_OP_MAKETABLE, 0, 0x1FF, 0), kuv_mkabc(KUV_OP_LEAVE, 0, 1, 0)}),
            "made:0: table overflow");
  EXPECT_EQ(runcode(L, {kuv_mkabc(KUV_OP_MAKETABLE, 0, 0, 30), kuv_mkabc(KUV_OP_LEAVE, 0, 1, 0)}),
            "made:0: table overflow");
}

}  // namespace
}  // namespace runtime_test
