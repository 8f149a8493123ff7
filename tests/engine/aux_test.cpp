// Unit tests of the auxiliary library through the embedding interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

// Exercises the helper functions for native code on a fresh state per test, with the base library
// opened and the stack empty. run() compiles and runs script text, call() runs a native function
// under protection, and top() reads the top value as text. Both runners leave results or the error
// message on the stack, so tests clear it before relying on fixed positions. Helpers that raise
// errors are reached through run() or call(), which turn the error into a status; checks made
// inside a native function come back as one boolean.
class Aux : public ::testing::Test {
 protected:
  void SetUp() override {
    L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(kuv_callnativeprotected(L, [](kuv_State *S) { return kuvopen_base(S); }, nullptr), 0);
    kuv_settopindex(L, 0);
  }
  void TearDown() override { kuv_closestate(L); }

  // Runs f protected with the given number of arguments already pushed after it.
  int call(kuv_NativeFunc f, int nargs = 0, int nresults = KUV_ALL_RESULTS) {
    kuv_pushnativefunc(L, f);
    // The function was pushed last but must lie below its arguments. With one argument the stack
    // goes from (arg, f) to (f, arg).
    kuv_insertslot(L, -(nargs + 1));
    return kuv_callprotected(L, nargs, nresults, 0);
  }
  // Runs Kuv source; returns its status (the message or results stay on the stack).
  int run(const char *source) {
    int status = kuvL_loadchunkbuffer(L, source, std::strlen(source), "=test");
    // A chunk that fails to compile is not called; its message stays on top for top() to read.
    return status ? status : kuv_callprotected(L, 0, KUV_ALL_RESULTS, 0);
  }
  std::string top() {
    const char *s = kuv_tostring(L, -1);
    // Uses the stored length, so text containing zero bytes is not cut.
    return s ? std::string(s, kuv_stringlength(L, -1)) : "(none)";
  }

  kuv_State *L = nullptr;
};

TEST_F(Aux, GetnCountsStopsAtHoleHonoursFieldAndRecordedSize) {
  // Leaves four tables at positions 1 to 4, which the checks below address by number; -1 is the
  // empty one.
  ASSERT_EQ(run("return {1, 2, nil, 4}, {n = 5}, {n = -1, 1, 2, 3}, {}"), 0);
  // Counting stops at the first nil, so the 4 behind the hole is not seen.
  EXPECT_EQ(kuvL_getn(L, 1), 2);
  EXPECT_EQ(kuvL_getn(L, 2), 5);
  EXPECT_EQ(kuvL_getn(L, 3), 3);  // a negative n does not count
  EXPECT_EQ(kuvL_getn(L, -1), 0);
  kuvL_storen(L, 4, 7);
  EXPECT_EQ(kuvL_getn(L, 4), 7);
  kuv_pushcstring(L, "n");
  kuv_rawfetch(L, 4);
  EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_NIL);  // the size lives outside the table
  kuv_pop(L, 1);
  kuvL_storen(L, 2, 9);  // with a field n the field changes
  kuv_pushcstring(L, "n");
  kuv_rawfetch(L, 2);
  EXPECT_EQ(kuv_tonumber(L, -1), 9);
}

TEST_F(Aux, RecordedSizeGoesWithTheTable) {
  // Counts the table keys of the table-size table.
  auto recorded = [this] {
    // The sizes live in a table at integer slot 2 of the registry.
    kuv_rawfetchint(L, KUV_REGISTRY_SLOT, 2);
    EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_TABLE);
    int tablekeys = 0;
    // kuv_nextpair needs the previous key on top, so each round pops just the value. When the
    // pairs run out the key is gone too, and the pop below removes the size table itself.
    for (kuv_pushnil(L); kuv_nextpair(L, -2); kuv_pop(L, 1))
      if (kuv_typeat(L, -2) == KUV_TYPE_TABLE) tablekeys++;
    kuv_pop(L, 1);
    return tablekeys;
  };
  kuv_pushemptytable(L);
  kuvL_storen(L, 1, 3);
  EXPECT_EQ(recorded(), 1);
  // The stack holds the last strong reference, so it has to go before the collection.
  kuv_settopindex(L, 0);
  kuv_setgclimit(L, 0);  // collects: the weak-keyed size table forgets the table
  EXPECT_EQ(recorded(), 0);
}

TEST_F(Aux, ReferencesReuseFreedSlots) {
  kuv_pushemptytable(L);
  kuv_pushcstring(L, "a");
  // kuvL_makeref pops the value, stores it in the table at position 1 and returns its slot. In an
  // empty table the first slot handed out is 3.
  EXPECT_EQ(kuvL_makeref(L, 1), 3);
  kuv_pushcstring(L, "b");
  EXPECT_EQ(kuvL_makeref(L, 1), 4);
  kuv_rawfetchint(L, 1, 4);
  EXPECT_EQ(top(), "b");
  kuv_pop(L, 1);
  // Freeing 3 while 4 is in use makes the next reference take 3 again; the one after that, with
  // nothing free, extends to 5.
  kuvL_dropref(L, 1, 3);
  kuv_pushcstring(L, "c");
  EXPECT_EQ(kuvL_makeref(L, 1), 3);
  kuv_pushcstring(L, "d");
  EXPECT_EQ(kuvL_makeref(L, 1), 5);
  kuv_pushnil(L);
  EXPECT_EQ(kuvL_makeref(L, 1), KUV_REF_NIL);
  EXPECT_EQ(kuv_topindex(L), 1);  // nil is popped and stored nowhere
  // Dropping the nil reference must not disturb the free slots or stored values, so slot 3 still
  // holds "c".
  kuvL_dropref(L, 1, KUV_REF_NIL);
  kuv_rawfetchint(L, 1, 3);
  EXPECT_EQ(top(), "c");
}

TEST_F(Aux, CheckStringConvertsNumberInPlace) {
  kuv_pushnumber(L, 12.5);
  int status = call(
      [](kuv_State *S) {
        size_t len = 0;
        const char *s = kuvL_check_string(S, 1, &len);
        // The length is 4 for "12.5", and the argument itself has become a string on the stack,
        // not just a copy of it.
        kuv_pushbool(S, std::strcmp(s, "12.5") == 0 && len == 4 &&
                            kuv_typeat(S, 1) == KUV_TYPE_STRING);
        return 1;
      },
      1);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(kuv_truthof(L, -1));
}

TEST_F(Aux, ArgumentMessages) {
  struct Case {
    const char *source;
    const char *message;
  } cases[] = {
      {"check(1)", "test:1: bad argument #2 to `check' (string expected, got no value)"},
      {"check(1, {})", "test:1: bad argument #2 to `check' (string expected, got table)"},
      {"local t = {m = check}; t:m()", "test:1: bad argument #1 to `m' (string expected, got no value)"},
      {"local t = {m = check}; t.m('x')", "test:1: bad argument #2 to `m' (string expected, got no value)"},
      {"local t = {m = self}; t:m()", "test:1: calling `m' on bad self (number expected, got table)"},
      {"check('', '', {})", "test:1: bad argument #3 to `check' (number expected, got table)"},
      {"check('', '', '12', 'x')", "test:1: bad argument #4 to `check' (number expected, got string)"},
  };
  // Checks arguments 2 to 4 in order, so the first unsuitable one determines the message. In the
  // last case '12' passes as a number and the complaint falls on 4.
  kuv_registernative(L, "check", [](kuv_State *S) {
    kuvL_check_string(S, 2, nullptr);
    kuvL_opt_number(S, 3, 0);
    kuvL_opt_number(S, 4, 0);
    return 0;
  });
  // Looks at argument 1, which is the object in a call written t:m(). The object is not counted
  // there, so argument 2 is reported as #1 and a bad object gets its own wording.
  kuv_registernative(L, "self", [](kuv_State *S) {
    kuvL_check_number(S, 1);
    return 0;
  });
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.source), KUV_STATUS_RUNTIME) << c.source;
    EXPECT_EQ(top(), c.message) << c.source;
    kuv_settopindex(L, 0);
  }
}

TEST_F(Aux, BadArgumentOutsideScriptsNamesQuestionMark) {
  // Called straight from native code there is no script line or function name to report, so the
  // message has no position and shows `?'. The return type is spelled out because the body has no
  // return statement to deduce int from.
  int status = call([](kuv_State *S) -> int { kuvL_badargument(S, 1, "why"); });
  EXPECT_EQ(status, KUV_STATUS_RUNTIME);
  EXPECT_EQ(top(), "bad argument #1 to `?' (why)");
}

TEST_F(Aux, OptionalArgumentsAndStringIndex) {
  int status = call([](kuv_State *S) {
    // Starts at 99 to show that the length is written even when the default is null, where it
    // becomes 0.
    size_t len = 99;
    const char *d = kuvL_opt_text(S, 1, "dflt", &len);
    const char *n = kuvL_opt_text(S, 2, nullptr, &len);
    static const char *const names[] = {"one", "two", nullptr};
    // No arguments were passed, so the defaults must come back. The name list ends with a null
    // pointer; positions count from 0, and -1 means not found.
    kuv_pushbool(S, std::strcmp(d, "dflt") == 0 && n == nullptr && len == 0 &&
                        kuvL_opt_number(S, 3, 4.5) == 4.5 && kuvL_stringindex("two", names) == 1 &&
                        kuvL_stringindex("three", names) == -1);
    return 1;
  });
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(kuv_truthof(L, -1));
}

TEST_F(Aux, NumToIntSaturates) {
  // Fractions are cut toward zero, so -3.9 gives -3. Values beyond the int range stop at its ends,
  // and not-a-number gives 0.
  EXPECT_EQ(kuvL_numtoint(3.9), 3);
  EXPECT_EQ(kuvL_numtoint(-3.9), -3);
  EXPECT_EQ(kuvL_numtoint(1e300), 2147483647);
  EXPECT_EQ(kuvL_numtoint(-1e300), -2147483647 - 1);
  EXPECT_EQ(kuvL_numtoint(std::nan("")), 0);
}

TEST_F(Aux, StackRoomMessage) {
  int status = call([](kuv_State *S) {
    // Asks for more slots than the stack may grow to; the given text ends up in brackets in the
    // error.
    kuvL_check_stackroom(S, 5000, "too much");
    return 0;
  });
  EXPECT_EQ(status, KUV_STATUS_RUNTIME);
  EXPECT_EQ(top(), "stack overflow (too much)");
}

TEST_F(Aux, NamedMetatablesAndTypedUserdata) {
  // 1 means the metatable was created and 0 that the name already existed. Both calls push the
  // table, which is why positions 1 and 2 can be compared.
  EXPECT_EQ(kuvL_makemetatable(L, "thing"), 1);
  EXPECT_EQ(kuvL_makemetatable(L, "thing"), 0);
  EXPECT_TRUE(kuv_rawsame(L, 1, 2));
  kuv_settopindex(L, 0);
  void *block = kuv_pushnewuserdata(L, 8);
  kuvL_pushnamedmetatable(L, "thing");
  kuv_assignmetatable(L, 1);
  EXPECT_EQ(kuvL_check_typeduserdata(L, 1, "thing"), block);
  EXPECT_EQ(kuvL_check_typeduserdata(L, -1, "thing"), block);
  // A shorter and a longer name must both fail, so the type is not matched by prefix.
  EXPECT_EQ(kuvL_check_typeduserdata(L, 1, "thin"), nullptr);
  EXPECT_EQ(kuvL_check_typeduserdata(L, 1, "things"), nullptr);
  kuv_pushnewuserdata(L, 8);
  EXPECT_EQ(kuvL_check_typeduserdata(L, 2, "thing"), nullptr);
  // Just the two userdata remain: the checks leave nothing on the stack, whether they match or
  // not.
  EXPECT_EQ(kuv_topindex(L), 2);
  kuvL_pushnamedmetatable(L, "other");
  EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_NIL);
}

TEST_F(Aux, MetafieldsAndMetamethodCalls) {
  ASSERT_EQ(run("return setmetatable({}, {__tostring = function(t) return 'called' end, x = 1})"),
            0);
  EXPECT_EQ(kuvL_pushmetafield(L, 1, "x"), 1);
  EXPECT_EQ(kuv_tonumber(L, -1), 1);
  kuv_pop(L, 1);
  EXPECT_EQ(kuvL_pushmetafield(L, 1, "y"), 0);
  // A field that is not found pushes nothing, unlike a found one, so callers pop only after a
  // result of 1.
  EXPECT_EQ(kuv_topindex(L), 1);
  EXPECT_EQ(kuvL_callmetamethod(L, -1, "__tostring"), 1);
  EXPECT_EQ(top(), "called");
  kuv_pushnumber(L, 1);
  EXPECT_EQ(kuvL_callmetamethod(L, -1, "__tostring"), 0);
}

TEST_F(Aux, OpenLibraryWithUpvaluesIntoNewAndExistingTables) {
  static const kuvL_FuncEntry entries[] = {
      {"up", [](kuv_State *S) {
         kuv_pushcopy(S, kuv_upvalueslot(1));
         kuv_pushcopy(S, kuv_upvalueslot(2));
         return 2;
       }},
      {nullptr, nullptr},
  };
  kuv_pushcstring(L, "first");
  kuv_pushnumber(L, 2);
  // Takes the two values off the stack as upvalues for the functions and leaves the library table
  // in their place.
  kuvL_openlibrary(L, "mylib", entries, 2);
  EXPECT_EQ(kuv_topindex(L), 1);
  EXPECT_EQ(kuv_typeat(L, 1), KUV_TYPE_TABLE);
  ASSERT_EQ(run("mylib.old = 1; return mylib.up()"), 0);
  EXPECT_EQ(kuv_tonumber(L, -1), 2);
  EXPECT_STREQ(kuv_tostring(L, -2), "first");
  kuv_settopindex(L, 0);
  kuv_pushnumber(L, 3);
  kuv_pushnumber(L, 4);
  kuvL_openlibrary(L, "mylib", entries, 2);  // the existing table gets the functions again
  // The field added by the script survives the second opening, while up() now returns the new
  // values 3 and 4.
  ASSERT_EQ(run("return mylib.old, mylib.up()"), 0);
  EXPECT_EQ(kuv_tonumber(L, -3), 1);
  EXPECT_EQ(kuv_tonumber(L, -1), 4);
}

TEST_F(Aux, StringBuilderKeepsBytesAndFewPieces) {
  int status = call([](kuv_State *S) {
    kuvL_StrBuf b;
    kuvL_bufstart(S, &b);
    // Collects the same bytes independently, to be compared with the builder's result at the end.
    std::string want;
    for (int i = 0; i < 3000; i++) {
      char piece[32];
      int n = std::snprintf(piece, sizeof piece, "%d,", i);
      kuvL_bufaddbytes(&b, piece, n);
      want.append(piece, n);
      if (i % 97 == 0) {
        kuv_pushnumber(S, i);  // a number joins as its text
        kuvL_bufaddtop(&b);
        want += std::to_string(i);
      }
      if (i % 500 == 0) {
        std::string big(700, 'z');
        kuv_pushbytes(S, big.data(), big.size());  // larger than the area
        kuvL_bufaddtop(&b);
        want += big;
      }
      // A zero byte in every round makes sure that lengths are used rather than string ends.
      kuvL_bufaddchar(&b, '\0');
      want.push_back('\0');
      // The builder parks finished pieces on the stack and has to join them as it goes. Ten or
      // more ends the function without a result, which the boolean check after the call reports.
      if (b.pieces >= 10) return 0;
    }
    char *area = kuvL_bufreserve(&b);
    std::memcpy(area, "tail", 4);
    // Bytes written directly into the reserved area count only once pos has been moved past them.
    b.pos = area + 4;
    want += "tail";
    kuvL_bufaddtext(&b, "!");
    want += "!";
    kuvL_bufpush(&b);
    // The stack must hold the result alone, so all the pieces were consumed by the final push.
    kuv_pushbool(S, kuv_stringlength(S, -1) == want.size() &&
                        std::memcmp(kuv_tostring(S, -1), want.data(), want.size()) == 0 &&
                        kuv_topindex(S) == 1);
    return 1;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(kuv_typeat(L, -1), KUV_TYPE_BOOLEAN);
  EXPECT_TRUE(kuv_truthof(L, -1));
}

TEST_F(Aux, EmptyBuilderPushesEmptyString) {
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  kuvL_bufpush(&b);
  EXPECT_EQ(kuv_topindex(L), 1);
  EXPECT_EQ(top(), "");
}

TEST_F(Aux, RunChunkBufferReportsToAlertOrStandardError) {
  EXPECT_EQ(kuvL_runstring(L, "return 1, 2"), 0);
  EXPECT_EQ(kuv_topindex(L), 2);  // all results kept
  kuv_settopindex(L, 0);
  ASSERT_EQ(run("_ALERT = function(m) alerted = m end"), 0);
  EXPECT_EQ(kuvL_runstring(L, "error('bad', 0)"), KUV_STATUS_RUNTIME);
  EXPECT_EQ(kuvL_runstring(L, "x = = 1"), KUV_STATUS_SYNTAX);
  // Both failing chunks handed their message to _ALERT and left nothing behind.
  EXPECT_EQ(kuv_topindex(L), 0);
  kuv_pushglobal(L, "alerted");
  // The second message has replaced the first. A string run without a name is labelled with its
  // own source.
  EXPECT_EQ(top(), "[string \"x = = 1\"]:1: unexpected symbol near `='");
  kuv_settopindex(L, 0);
  // Without _ALERT the message and a newline go to the standard error stream.
  ASSERT_EQ(run("_ALERT = nil"), 0);
  testing::internal::CaptureStderr();
  // 21 is the length of the source text, as the buffer is passed with an explicit size.
  int status = kuvL_runchunkbuffer(L, "error('to stderr', 0)", 21, "=chunk");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, KUV_STATUS_RUNTIME);
  EXPECT_EQ(err, "to stderr\n");
  EXPECT_EQ(kuv_topindex(L), 0);
  // An error raised by _ALERT itself reaches the caller's protection.
  ASSERT_EQ(run("_ALERT = function(m) error('alert failed: ' .. m, 0) end"), 0);
  kuv_settopindex(L, 0);
  // Runs inside call() because the error from _ALERT is not caught by kuvL_runstring and needs an
  // outer protected call.
  status = call([](kuv_State *S) {
    kuvL_runstring(S, "error('x', 0)");
    return 0;
  });
  EXPECT_EQ(status, KUV_STATUS_RUNTIME);
  EXPECT_EQ(top(), "alert failed: x");
}

TEST_F(Aux, LoadScriptFileStatusesAndNames) {
  // A writable array, since mkstemp replaces the X characters with the name it picks.
  char path[] = "/tmp/kuvauxXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "w");
  std::fputs("return 'from file'\n", f);
  std::fclose(f);
  ASSERT_EQ(kuvL_loadscriptfile(L, path), 0);
  ASSERT_EQ(kuv_callprotected(L, 0, 1, 0), 0);
  EXPECT_EQ(top(), "from file");
  kuv_settopindex(L, 0);
  f = std::fopen(path, "w");
  std::fputs("\n\nreturn +\n", f);
  std::fclose(f);
  EXPECT_EQ(kuvL_loadscriptfile(L, path), KUV_STATUS_SYNTAX);
  std::string shortname = path;
  EXPECT_EQ(top(), shortname + ":3: unexpected symbol near `+'");
  EXPECT_EQ(kuv_topindex(L), 1);
  kuv_settopindex(L, 0);
  std::remove(path);
  // A missing file gives a status of its own, distinct from a syntax error, and the message ends
  // with the system's reason.
  EXPECT_EQ(kuvL_loadscriptfile(L, path), KUV_STATUS_FILE);
  EXPECT_EQ(top(), "cannot read " + shortname + ": No such file or directory");
  kuv_settopindex(L, 0);
  EXPECT_EQ(kuvL_loadscriptfile(L, "/tmp"), KUV_STATUS_FILE);  // a folder fails on reading
  EXPECT_EQ(top(), "cannot read /tmp: Is a directory");
}

}  // namespace
