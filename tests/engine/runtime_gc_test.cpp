// Tests of the collector: exact byte accounting, weak tables, finalisers, thresholds and the
// clearing of dead stack slots.
#include <initializer_list>

#include "kmem.h"
#include "kstate.h"
#include "runtime_support.h"

namespace runtime_test {
namespace {

using Collector = Runtime;

// Finalisers have no other way to report to the tests, so they share this counter. It keeps its
// value between tests, and each test that reads it sets it to zero first.
int finalised = 0;

int countfinaliser(kuv_State *) {
  finalised++;
  return 0;
}

// Control leaves through kuv_raiseerror, with the message on top of the stack as the error value.
int failingfinaliser(kuv_State *L) {
  kuv_pushcstring(L, "finaliser failed");
  kuv_raiseerror(L);
}

// Pushes a userdata whose metatable has the given "__gc".
void pushfinalisable(kuv_State *L, kuv_NativeFunc gc) {
  // After the key and function are pushed, the metatable is at -3, and the raw store consumes
  // both. The metatable is then on top with the userdata at -2, and attaching it leaves just the
  // userdata for the caller.
  kuv_pushnewuserdata(L, 16);
  kuv_pushemptytable(L);
  kuv_pushcstring(L, "__gc");
  kuv_pushnativefunc(L, gc);
  kuv_rawstore(L, -3);
  kuv_assignmetatable(L, -2);
}

// idx must be positive, because the key pushed here shifts indices counted from the top. The value
// is popped at each step while the key stays, since kuv_nextpair continues from it.
int countentries(kuv_State *L, int idx) {
  int n = 0;
  kuv_pushnil(L);
  while (kuv_nextpair(L, idx)) {
    kuv_pop(L, 1);
    n++;
  }
  return n;
}

TEST(CollectorClose, OpenAndCloseFreeEveryByte) {
  // The total is compared with this baseline rather than with zero, so memory held elsewhere in
  // the process does not disturb the check.
  size_t before = kuvmem_totalbytes();
  kuv_State *L = kuv_openstate();
  ASSERT_NE(L, nullptr);
  EXPECT_GT(kuvmem_totalbytes(), before);
  kuv_closestate(L);
  EXPECT_EQ(kuvmem_totalbytes(), before);
  EXPECT_EQ(kuvmem_leftatclose(), 0);
}

TEST(CollectorClose, OpeningThatRunsOutOfMemoryLeavesNothing) {
  size_t before = kuvmem_totalbytes();
  kuv_State *L = nullptr;
  long n = 1;
  // Each round makes a later allocation fail, starting with the first, until opening succeeds.
  // This walks through the failure points of opening in turn; the bound of 10000 keeps the loop
  // finite if opening never succeeds.
  for (; n < 10000 && L == nullptr; n++) {
    kuvmem_failafter(n);
    L = kuv_openstate();
    // Disarmed right after the attempt, so that a pending failure cannot hit a later allocation,
    // such as those made while using the opened state.
    kuvmem_failafter(0);
    if (L == nullptr) {
      ASSERT_EQ(kuvmem_totalbytes(), before) << "failing allocation " << n;
    }
  }
  ASSERT_NE(L, nullptr);
  EXPECT_GT(n, 10) << "opening makes many allocations";
  kuv_closestate(L);
  EXPECT_EQ(kuvmem_totalbytes(), before);
}

TEST(CollectorClose, BusyStateFreesEveryByteAtClose) {
  size_t before = kuvmem_totalbytes();
  kuv_State *L = kuv_openstate();
  openhelpers(L);
  // This leaves a mixture for closing to free: a weak table whose values may already be gone,
  // closures that capture a loop variable, a joined string and a function with variable arguments.
  // The global `keep` holds some of it reachable.
  const char *src =
      "local t = setmetatable({}, {__mode = 'v'})\n"
      "for i = 1, 300 do t[i] = {i} t['k' .. i] = function() return i end end\n"
      "keep = {t, 'text' .. 1, function(...) return arg end}\n";
  ASSERT_EQ(load(L, src), 0);
  ASSERT_EQ(kuv_callprotected(L, 0, 0, 0), 0);
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local x = {} yield(1) return x"), 0);
  ASSERT_EQ(kuv_resumethread(co, 0), 0);  // suspended, with an open upvalue-free frame
  pushfinalisable(L, countfinaliser);
  // Reset after the userdata is created. It is still on the stack, so its finaliser has to wait
  // for kuv_closestate, and the count of 1 comes from closing.
  finalised = 0;
  kuv_closestate(L);
  EXPECT_EQ(finalised, 1);
  EXPECT_EQ(kuvmem_totalbytes(), before);
  EXPECT_EQ(kuvmem_leftatclose(), 0);
}

TEST(CollectorClose, FailingFinaliserDoesNotStopTheOthers) {
  kuv_State *L = kuv_openstate();
  finalised = 0;
  pushfinalisable(L, countfinaliser);
  // The failing finaliser is placed between two counting ones, so a count of 2 shows that one was
  // still run after the failure, whether closing goes forwards or backwards.
  pushfinalisable(L, failingfinaliser);
  pushfinalisable(L, countfinaliser);
  kuv_closestate(L);
  EXPECT_EQ(finalised, 2);
}

TEST_F(Collector, WeakKeysLoseUnreachableTables) {
  openhelpers(L);
  ASSERT_EQ(run("local w = setmetatable({}, {__mode = 'k'})\n"
                "keep = {}\n"
                "w[{}] = 1 w[keep] = 2 w['s'] = 3 w[1] = 4 w[{}] = 5\n"
                "return w",
                1),
            0);
  // A limit of 0 forces a full collection at once. Of the five keys, the two anonymous tables
  // disappear; the table held by `keep`, the string 's' and the number 1 remain, which makes 3.
  kuv_setgclimit(L, 0);
  EXPECT_EQ(countentries(L, 1), 3);
}

TEST_F(Collector, FinaliserRunsOnceAndObjectGoesLater) {
  finalised = 0;
  pushfinalisable(L, countfinaliser);
  kuv_pop(L, 1);
  kuv_setgclimit(L, 0);
  EXPECT_EQ(finalised, 1);
  // Read between the two collections: the first runs the finaliser but must keep the userdata's
  // memory for it, so the drop in use shows up after the second.
  size_t after_first = L->shared->inuse;
  kuv_setgclimit(L, 0);
  EXPECT_EQ(finalised, 1);
  EXPECT_LT(L->shared->inuse, after_first) << "freed by the following collection";
}

TEST_F(Collector, SurvivorsOfManyCollectionsKeepTheirContents) {
  // Objects of many sizes (strings past 256 bytes too) die and are reborn between collections.
  openhelpers(L);
  // The padding grows from 0 to 310 characters, cycling through 32 lengths. Two out of three
  // entries are replaced in each round, while the others may survive from the round before,
  // because `keep` is emptied every second round. Each entry records its round and padding, so the
  // check still works for older ones: made at i = 5 in round 2, f() must return 7.
  EXPECT_EQ(eval("local pads = {''}\n"
                 "for j = 2, 32 do pads[j] = pads[j - 1] .. 'abcdefghij' end\n"
                 "local keep, bad, c, third, even = {}, 0, 0, 0, false\n"
                 "for round = 1, 6 do\n"
                 "  for i = 1, 2000 do\n"
                 "    c = c + 1; if c > 32 then c = 1 end\n"
                 "    third = third + 1; if third == 3 then third = 0 end\n"
                 "    local pad = pads[c]\n"
                 "    local n = i + round\n"
                 "    local v = {s = 'k' .. i .. pad, f = function() return n end}\n"
                 "    if third ~= 0 or keep[i] == nil then keep[i] = v; v.r = round; v.p = pad end\n"
                 "  end\n"
                 "  collect()\n"
                 "  for i = 1, 2000 do\n"
                 "    local v = keep[i]\n"
                 "    if v.s ~= 'k' .. i .. v.p or v.f() ~= i + v.r then bad = bad + 1 end\n"
                 "  end\n"
                 "  even = not even; if even then keep = {} end\n"
                 "end\n"
                 "return bad"),
            "0");
}

// A block resized through every kind of block (pooled, the C library's, a mapping of its own)
// keeps its first bytes and its count, with a state and without one.
TEST_F(Collector, ResizedBlocksKeepTheirBytesAcrossEveryKindOfBlock) {
  const size_t sizes[] = {40,      200,     1000,    3u << 20, 5u << 20, (5u << 20) - 4096,
                          3u << 19, 6u << 20, 300,     24,       9u << 20, 16};
  for (kuv_State *state : {L, static_cast<kuv_State *>(nullptr)}) {
    size_t before = kuvmem_totalbytes();
    auto *p = static_cast<unsigned char *>(kuvmem_alloc(state, 8));
    // The pattern depends on the offset, so bytes that were moved to the wrong place show up as
    // well as bytes that were lost.
    for (size_t i = 0; i < 8; i++) p[i] = static_cast<unsigned char>(i * 7 + 1);
    size_t size = 8;
    for (size_t next : sizes) {
      p = static_cast<unsigned char *>(kuvmem_realloc(state, p, size, next));
      ASSERT_NE(p, nullptr);
      // A resize preserves the smaller of the two sizes. The step of kept / 64 + 1 checks every
      // byte of a small block but at most 64 positions of a large one, and the loop after it fills
      // in the newly added part for the next round.
      size_t kept = size < next ? size : next;
      for (size_t i = 0; i < kept; i += kept / 64 + 1)
        ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7 + 1)) << size << " -> " << next << " at " << i;
      for (size_t i = kept; i < next; i++) p[i] = static_cast<unsigned char>(i * 7 + 1);
      size = next;
      // The count follows the requested size exactly, without rounding or overhead, which is why
      // the caller has to pass the correct old size to each resize and to the final free.
      EXPECT_EQ(kuvmem_totalbytes(), before + size);
    }
    kuvmem_free(state, p, size);
    EXPECT_EQ(kuvmem_totalbytes(), before);
  }
}

TEST_F(Collector, ThresholdIsTwiceTheSurvivors) {
  kuv_setgclimit(L, 0);
  EXPECT_EQ(L->shared->threshold, 2 * L->shared->inuse);
  EXPECT_EQ(kuv_gclimit(L), static_cast<int>(2 * L->shared->inuse / 1024));
  // The limit is given in kilobytes: 2^30 of them are 2^40 bytes, too many for the threshold,
  // which stops at 2^32 - 1 instead of wrapping round to a small value.
  kuv_setgclimit(L, 1 << 30);
  EXPECT_EQ(L->shared->threshold, 4294967295u);
}

TEST_F(Collector, SlotsAboveTopAreClearedByACollection) {
  for (int i = 0; i < 5; i++) kuv_pushemptytable(L);
  // Lowering the top leaves four slots that still refer to tables. The collection frees those
  // tables, so it must set the slots to nil or they would refer to freed memory.
  kuv_settopindex(L, 1);
  kuv_setgclimit(L, 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(L->top[i].tag, KUV_TYPE_NIL) << i;
  EXPECT_EQ(kuv_typeat(L, 1), KUV_TYPE_TABLE);
}

TEST_F(Collector, WeakValuedTraversalSurvivesACollection) {
  openhelpers(L);
  ASSERT_EQ(run("local w = setmetatable({}, {__mode = 'v'})\n"
                "for i = 1, 20 do w['k' .. i] = {} end\n"
                "return w",
                1),
            0);
  auto walk = [](kuv_State *L) -> int {
    int steps = 0;
    kuv_pushnil(L);
    while (kuv_nextpair(L, 1)) {
      kuv_pop(L, 1);  // the value is no longer referenced
      // Collecting in the middle of the walk empties entries whose values have just become
      // unreachable. kuv_nextpair must still find its place from the key, even when that key's
      // entry is now dead.
      kuv_setgclimit(L, 0);
      steps++;
    }
    kuv_pushnumber(L, steps);
    kuv_replaceslot(L, 1);
    return 0;
  };
  kuv_pushnativefunc(L, walk);
  // Moves the function below the weak table, so that the table becomes its single argument and is
  // at index 1 inside walk.
  kuv_insertslot(L, 1);
  ASSERT_EQ(kuv_callprotected(L, 1, 0, 0), 0) << popmessage(L);
}

TEST_F(Collector, DroppedCoroutineKeepsItsClosuresUpvalues) {
  openhelpers(L);
  kuv_State *co = kuv_pushnewthread(L);
  ASSERT_EQ(load(co, "local x = {v = 'kept'} f = function() return x.v end yield() x = nil"),
            0);
  // The coroutine stops at yield, so `x = nil` is never reached and x still lives on the
  // coroutine's stack, shared with the global function f.
  ASSERT_EQ(kuv_resumethread(co, 0), 0);
  kuv_pop(L, 1);
  // The popped thread was held by nothing else, so its stack can go. The value of x must move into
  // the closure before that, or the later f() would read freed memory. The second collection
  // exercises the state left by the first.
  kuv_setgclimit(L, 0);
  kuv_setgclimit(L, 0);
  EXPECT_EQ(eval("return f()"), "kept");
}

TEST_F(Collector, StackGrowthKeepsOpenUpvaluesOnTheirSlots) {
  // There are 301 nested calls, each with a closure sharing its local x, while the stack is
  // reallocated beneath them. After the inner call returns, x is incremented through the stack and
  // read through f; the results agree only if the link still leads to the moved slot. For n = 0,
  // f() must return 1.
  EXPECT_EQ(eval("local function deep(n)\n"
                 "  local x = n\n"
                 "  local f = function() return x end\n"
                 "  local ok = true\n"
                 "  if n > 0 then ok = deep(n - 1) end\n"
                 "  x = x + 1\n"
                 "  return ok and f() == n + 1\n"
                 "end\n"
                 "return deep(300) and 'true' or 'false'"),
            "true");
}

}  // namespace
}  // namespace runtime_test
