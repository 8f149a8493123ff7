// Runs representative scripts with the Nth growing allocation failing, for every N until the
// script runs through: each failure must end the run with status 4 and "not enough memory",
// and the state must stay usable afterwards. The scripts use no pcall, coroutine.resume or
// loadstring: those hand a failure to the script as a value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kmem.h"
#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

int openlibraries(kuv_State *L) {
  for (kuv_NativeFunc open : {kuvopen_base, kuvopen_table, kuvopen_string, kuvopen_math}) {
    open(L);
    kuv_settopindex(L, 0);
  }
  return 0;
}

// Turns simulated failures off on every way out of a test.
struct FailureGuard {
  ~FailureGuard() { kuvmem_failafter(0); }
};

struct RunResult {
  int status;
  std::string message;
};

// Compiles and runs source with the n-th growing allocation failing (0: none).
RunResult run(kuv_State *L, const std::string &source, long n) {
  kuvmem_failafter(n);
  int status = kuvL_loadchunkbuffer(L, source.data(), source.size(), "=script");
  if (status == 0) status = kuv_callprotected(L, 0, 0, 0);
  kuvmem_failafter(0);
  RunResult r{status, ""};
  if (status != 0) {
    const char *msg = kuv_tostring(L, -1);
    r.message = msg ? msg : "(not a string)";
    kuv_settopindex(L, 0);
  }
  return r;
}

// The state still compiles, allocates and runs code after a failure.
void expectusable(kuv_State *L) {
  const char *check =
      "local t = {} for i = 1, 200 do t[i] = 'v' .. i end\n"
      "return table.concat(t, ',', 199, 200), string.rep('x', 3)";
  ASSERT_EQ(kuvL_loadchunkbuffer(L, check, std::strlen(check), "=check"), 0);
  ASSERT_EQ(kuv_callprotected(L, 0, 2, 0), 0);
  EXPECT_STREQ(kuv_tostring(L, -2), "v199,v200");
  EXPECT_STREQ(kuv_tostring(L, -1), "xxx");
  kuv_settopindex(L, 0);
}

void failevery(const std::string &source) {
  FailureGuard guard;
  long firstsuccess = 0;
  for (long n = 1; n < 200000 && firstsuccess == 0; n++) {
    size_t heldbefore = kuvmem_totalbytes();
    kuv_State *L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(kuv_callnativeprotected(L, openlibraries, nullptr), 0);
    RunResult r = run(L, source, n);
    if (r.status == 0) {
      firstsuccess = n;
    } else {
      EXPECT_EQ(r.status, KUV_STATUS_MEMORY) << "allocation " << n << ": " << r.message;
      EXPECT_EQ(r.message, "not enough memory") << "allocation " << n;
      expectusable(L);
      // The failed run left nothing behind that the collector cannot reclaim or that breaks
      // a second, complete run.
      EXPECT_EQ(run(L, source, 0).status, 0) << "rerun after allocation " << n;
    }
    kuvmem_setleftatclose(-1);
    kuv_closestate(L);
    EXPECT_EQ(kuvmem_leftatclose(), 0) << "byte count at close, allocation " << n;
    EXPECT_EQ(kuvmem_totalbytes(), heldbefore) << "blocks left after closing, allocation " << n;
    if (::testing::Test::HasFailure()) return;
  }
  ASSERT_GT(firstsuccess, 1) << "the script never ran through, or never allocated";
  // Once a run gets through, later failure points are past the script's last allocation: a
  // failure that a run swallowed would show up here as a failing run.
  for (long n = firstsuccess + 1; n <= firstsuccess + 20; n++) {
    kuv_State *L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(kuv_callnativeprotected(L, openlibraries, nullptr), 0);
    RunResult r = run(L, source, n);
    EXPECT_EQ(r.status, 0) << "allocation " << n << " after a success at " << firstsuccess << ": "
                           << r.message;
    kuv_closestate(L);
  }
}

TEST(AllocFailure, ClosuresAndTables) {
  failevery(
      "local function make(n)\n"
      "  local fs = {}\n"
      "  for i = 1, n do local j = i; fs[i] = function() j = j + 1; return j end end\n"
      "  return fs\n"
      "end\n"
      "local fs = make(40)\n"
      "local sum = 0\n"
      "for i = 1, 40 do sum = sum + fs[i]() end\n"
      "local map = {}\n"
      "for i = 1, 120 do map['k' .. i] = {i, i * 2, name = 'n' .. i} end\n"
      "for k, v in pairs(map) do sum = sum + v[2] end\n"
      "map = nil\n"
      "collectgarbage()\n"
      "assert(sum > 0)\n");
}

TEST(AllocFailure, StringsAndLibraries) {
  failevery(
      "local parts = {}\n"
      "for i = 1, 60 do parts[i] = string.format('%d:%s', i, string.rep('ab', i)) end\n"
      "local s = table.concat(parts, ';')\n"
      "local t = {}\n"
      "for w in string.gfind(s, '%d+') do t[table.getn(t) + 1] = tonumber(w) end\n"
      "table.sort(t, function(a, b) return a > b end)\n"
      "local u = string.gsub(s, 'ab', 'x')\n"
      "local v = string.upper(string.sub(u, 1, 100)) .. tostring(math.floor(3.7))\n"
      "local acc = ''\n"
      "for i = 1, 50 do acc = acc .. i .. ',' end\n"
      "local g, mid = string.rep('g', 250), nil\n"
      "for i = 1, 40 do g = g .. 'h'; if i == 10 then mid = g end end\n"
      "local keyed = {[mid] = 1}\n"
      "assert(keyed[string.rep('g', 250) .. string.rep('h', 10)] == 1 and string.find(mid, 'h$'))\n"
      "assert(string.len(acc) > 0 and t[1] == 60)\n");
}

TEST(AllocFailure, CoroutinesMetatablesAndErrors) {
  failevery(
      "local V = {}\n"
      "V.__index = V\n"
      "V.__add = function(a, b) return setmetatable({x = a.x + b.x}, V) end\n"
      "V.__concat = function(a, b) return tostring(a.x) .. '|' .. tostring(b.x) end\n"
      "function V:get() return self.x end\n"
      "local acc = setmetatable({x = 0}, V)\n"
      "local gen = coroutine.wrap(function()\n"
      "  for i = 1, 30 do coroutine.yield(setmetatable({x = i}, V)) end\n"
      "end)\n"
      "for i = 1, 30 do acc = acc + gen() end\n"
      "local co = coroutine.wrap(function(a) local b = coroutine.yield(a .. 'x'); return b end)\n"
      "assert(co('y') == 'yx' and co('z') == 'z')\n"
      "local weak = setmetatable({}, {__mode = 'k'})\n"
      "for i = 1, 20 do weak[{}] = i end\n"
      "local p = newproxy(true)\n"
      "getmetatable(p).__gc = function() end\n"
      "p = nil\n"
      "collectgarbage()\n"
      "assert(acc:get() == 465 and (acc .. acc) == '465|465')\n");
}

// pcall hands a failure inside it to the script as false and "not enough memory"; the script
// then goes on in a sound state, or fails with status 4 when the failure hits outside pcall.
TEST(AllocFailure, ProtectedCallsHandTheFailureToTheScript) {
  FailureGuard guard;
  const std::string source =
      "local ok, e = pcall(function()\n"
      "  local t = {}\n"
      "  for i = 1, 50 do t[i] = {i, tostring(i)} end\n"
      "  return t\n"
      "end)\n"
      "if not ok then assert(e == 'not enough memory', e); caught = (caught or 0) + 1 end\n"
      "local after = {}\n"
      "for i = 1, 20 do after[i] = i .. '' end\n"
      "assert(after[20] == '20')\n";
  int caught = 0, passed = 0;
  for (long n = 1; n < 5000 && passed < 20; n++) {
    kuv_State *L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(kuv_callnativeprotected(L, openlibraries, nullptr), 0);
    RunResult r = run(L, source, n);
    if (r.status == 0) {
      passed++;
      kuv_pushglobal(L, "caught");
      if (kuv_truthof(L, -1)) caught++;
      kuv_settopindex(L, 0);
    } else {
      EXPECT_EQ(r.status, KUV_STATUS_MEMORY) << "allocation " << n << ": " << r.message;
      EXPECT_EQ(r.message, "not enough memory") << "allocation " << n;
    }
    expectusable(L);
    kuv_closestate(L);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(caught, 0) << "no failure was ever caught by pcall";
  EXPECT_EQ(passed, 20);
}

}  // namespace
