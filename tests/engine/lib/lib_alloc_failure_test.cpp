// The io, os and debug libraries under allocation failure: with the Nth growing allocation
// failing, a run ends with "not enough memory" or succeeds, and closing the state gives every
// block back (open files included, through their finalisers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kmem.h"
#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

// Runs one script again and again, each time in a new state and with a later allocation made to
// fail, until a run gets through. Each round compares the bytes held before the state opened with
// those held after it closed. In the script, the seek to the length minus 6 lands on the six
// characters `12.5 7`, which the two number reads then take.
const char script[] =
    "local f = io.tmpfile()\n"
    "for i = 1, 40 do f:write('line ', i, ' ', string.rep('x', i * 20), '\\n') end\n"
    "f:write('12.5 7')\n"
    "f:seek('set')\n"
    "local n = 0\n"
    "for l in f:lines() do n = n + string.len(l) end\n"
    "f:seek('set')\n"
    "local all = f:read('*a')\n"
    "f:seek('set', string.len(all) - 6)\n"
    "local a, b = f:read('*n', '*n')\n"
    "f:seek('set')\n"
    "local first, some = f:read('*l', 300)\n"
    "local g = io.tmpfile()\n"
    "local d = os.date('!*t', 86400)\n"
    "local text = os.date('!%Y-%m-%d %H:%M', 86400) .. tostring(f) .. io.type(g)\n"
    "local tb = debug.traceback('where')\n"
    "local info = debug.getinfo(1, 'Sln')\n"
    "assert(n > 0 and a == 12.5 and b == 7 and d.day == 2 and string.len(text) > 0)\n"
    "assert(string.len(tb) > 5 and info.what == 'main' and string.len(first) > 0)\n";

int openlibraries(kuv_State *L) {
  for (kuv_NativeFunc open : {kuvopen_base, kuvopen_table, kuvopen_io, kuvopen_string,
                              kuvopen_math, kuvopen_debug}) {
    open(L);
    // Drops whatever an opener leaves, so the next one starts on an empty stack.
    kuv_settopindex(L, 0);
  }
  return 0;
}

TEST(LibAllocFailure, IoOsDebugFailCleanly) {
  long n = 1;
  for (; n < 100000; n++) {
    size_t before = kuvmem_totalbytes();
    kuv_State *L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(kuv_callnativeprotected(L, openlibraries, nullptr), 0);
    // Armed after the libraries are open, so n counts allocations of the load and the run alone.
    kuvmem_failafter(n);
    int status = kuvL_loadchunkbuffer(L, script, std::strlen(script), "=script");
    if (status == 0) status = kuv_callprotected(L, 0, 0, 0);
    kuvmem_failafter(0);
    // Copied because the text belongs to the state, which is closed next.
    std::string msg = status ? (kuv_tostring(L, -1) ? kuv_tostring(L, -1) : "?") : "";
    kuv_closestate(L);
    EXPECT_EQ(kuvmem_totalbytes(), before) << "blocks left after allocation " << n;
    // Success means n went past the last allocation; the byte check above has covered this run
    // too.
    if (status == 0) break;
    ASSERT_EQ(status, KUV_STATUS_MEMORY) << "allocation " << n << ": " << msg;
    ASSERT_EQ(msg, "not enough memory") << "allocation " << n;
  }
  EXPECT_GT(n, 1) << "the script never allocated";
  EXPECT_LT(n, 100000) << "the script never ran through";
}

}  // namespace
