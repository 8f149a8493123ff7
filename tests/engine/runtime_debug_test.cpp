// Tests of the debug interface, hooks, run-time error wording and the value operations.
#include <cmath>
#include <string>
#include <vector>

#include "kmeta.h"
#include "runtime_support.h"

namespace runtime_test {
namespace {

using Debug = Runtime;

// info(level): "name|namewhat|what|currentline|short_src" of that level.
int info(kuv_State *L) {
  kuv_DebugInfo ar;
  // A level past the end of the stack gives no result at all, so a script's `local r = info(9)`
  // receives nil, which LevelsLostToTailCalls turns into 'none'.
  if (!kuv_stacklevel(L, static_cast<int>(kuv_tonumber(L, 1)), &ar)) return 0;
  kuv_getinfo(L, "nSl", &ar);
  // A main chunk has a null name and an empty namewhat, hence "(null)||main|1|test". The
  // placeholder level of a tail call has an empty but non-null name, hence "||tail|-1|(tail
  // call)".
  kuv_pushformatted(L, "%s|%s|%s|%d|%s", ar.name ? ar.name : "(null)", ar.namewhat, ar.what,
                    ar.currentline, ar.short_src);
  return 1;
}

// The scripts store the result in a local before returning it. Writing `return info(1)` would be a
// tail call and would change the levels being examined. Level 0 is info itself, a native function
// without a line, and level 1 is its caller.
TEST_F(Debug, InfoOfAGlobalScriptFunction) {
  kuv_registernative(L, "info", info);
  EXPECT_EQ(eval("function g()\n  local r = info(1)\n  return r\nend\nlocal r = g()\nreturn r"),
            "g|global|Kuv|2|test");
  EXPECT_EQ(eval("local r = info(1) return r"), "(null)||main|1|test");
  EXPECT_EQ(eval("local r = info(0) return r"), "info|global|C|-1|[C]");
}

// The call `return a()` reuses b's frame. Seen from info, level 0 is info, level 1 is a, and level
// 2 is a placeholder for the lost b.
TEST_F(Debug, LevelsLostToTailCalls) {
  kuv_registernative(L, "info", info);
  EXPECT_EQ(eval("local function a() local x = info(2) return x end\n"
                 "local function b() return a() end\n"
                 "local r = b() return r"),
            "||tail|-1|(tail call)");
  EXPECT_EQ(eval("local r = info(9) return r or 'none'"), "none");
}

TEST_F(Debug, ErrorMessagesNameTheValues) {
  openhelpers(L);
  // Every script sits on a single line of the chunk named "=test", so one prefix, "test:1: ", fits
  // them all. The `^` case relies on no global __pow being registered here, unlike in
  // ValueOperations. In the last case the __index table has mt as its own metatable, so the search
  // for x keeps returning to the same table until the lookup gives up.
  struct Case {
    const char *src, *msg;
  } cases[] = {
      {"local t = nil return t.x", "attempt to index local `t' (a nil value)"},
      {"local t = {} return t.x.y", "attempt to index field `x' (a nil value)"},
      {"return undefinedglobal.y", "attempt to index global `undefinedglobal' (a nil value)"},
      {"local t = {} t:nomethod()", "attempt to call method `nomethod' (a nil value)"},
      {"local s = {} .. 'x'", "attempt to concatenate a table value"},
      {"local s = 'a' + 1", "attempt to perform arithmetic on a string value"},
      {"local n = 1 local s = n + {}", "attempt to perform arithmetic on a table value"},
      {"local s = -{}", "attempt to perform arithmetic on a table value"},
      {"return 1 < 'x'", "attempt to compare number with string"},
      {"return {} < {}", "attempt to compare two table values"},
      {"return {} <= 1", "attempt to compare table with number"},
      {"return 2 ^ 3", "`__pow' (`^' operator) is not a function"},
      {"local n = 0 for i = 1, {} do end", "`for' limit must be a number"},
      {"local t = setmetatable({}, {}) getmetatable = 1 "
       "local mt = {} mt.__index = setmetatable({}, mt) setmetatable(t, mt) return t.x",
       "loop in gettable"},
  };
  for (const Case &c : cases) EXPECT_EQ(error(c.src), std::string("test:1: ") + c.msg) << c.src;
}

TEST_F(Debug, ValueOperations) {
  openhelpers(L);
  // The `^` operator calls the global __pow, so it must be registered before the cases run.
  // Reading the arguments with kuv_tonumber lets '2' ^ '3' give 8 as well.
  kuv_registernative(L, "__pow", [](kuv_State *L) -> int {
    kuv_pushnumber(L, std::pow(kuv_tonumber(L, 1), kuv_tonumber(L, 2)));
    return 1;
  });
  // The string comparison must look past embedded zero bytes, and a string that is a prefix of
  // another sorts first. __eq is used when both operands share the same function; two separate
  // functions leave the tables different. With just __lt present, `a <= b` is answered as not (b <
  // a): for v = 1 and v = 2, b < a is false, so a <= b holds.
  struct Case {
    const char *src, *result;
  } cases[] = {
      {"return '10' + 1", "11"},
      {"return ' 5 ' * 2", "10"},
      {"return 1 .. 2", "12"},
      {"return 1.5 .. ''", "1.5"},
      {"return 10 / 3 .. ''", "3.3333333333333"},
      {"return 2 ^ 3", "8"},
      {"return '2' ^ '3'", "8"},
      {"return ('a\\0b' < 'a\\0c') and ('a' < 'a\\0') and not ('a\\0' < 'a') and 'yes'", "yes"},
      {"local n = 0 for i = 1, '3' do n = n + 1 end return n", "3"},
      {"local f = function(a, b) return true end "
       "local a = setmetatable({}, {__eq = f}) local b = setmetatable({}, {__eq = f}) "
       "return (a == b) and 'same' or 'differ'",
       "same"},
      {"local a = setmetatable({}, {__eq = function() return true end}) "
       "local b = setmetatable({}, {__eq = function() return true end}) "
       "return (a == b) and 'same' or 'differ'",
       "differ"},
      {"local mt = {__lt = function(a, b) return a.v < b.v end} "
       "local a, b = setmetatable({v = 1}, mt), setmetatable({v = 2}, mt) "
       "return ((a < b) and (a <= b) and not (b <= a)) and 'ordered' or 'wrong'",
       "ordered"},
      {"local mt = {__concat = function(a, b) return 'cat' end} "
       "return (1 .. setmetatable({}, mt)) .. ('x' .. 2 .. 'y')",
       "catx2y"},
      {"local t = setmetatable({}, {__newindex = function(t, k, v) rawset = v end}) "
       "t.a = 'stored' return rawset",
       "stored"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(c.src), c.result) << c.src;
  // Hexadecimal text does not convert to a number, so the addition fails. The search for a
  // fragment leaves the rest of the message open.
  EXPECT_NE(error("return '0x10' + 1").find("attempt to perform arithmetic"), std::string::npos);
}

// A hook is a plain function without user data, so it reports through this shared vector. It
// outlives each fixture, so tests clear it before installing the hook.
std::vector<std::string> events;

void recordhook(kuv_State *L, kuv_DebugInfo *ar) {
  // Indexed directly by ar->event, so the order of the names must match the values of the event
  // constants.
  static const char *names[] = {"call", "return", "line", "count", "tail return"};
  std::string e = names[ar->event];
  if (ar->event == KUV_EVENT_LINE) e += numbered(" ", ar->currentline);
  if (ar->event == KUV_EVENT_CALL) {
    // The event alone does not supply `what`; it has to be asked for with "S" before it is read.
    // It tells the main chunk ("call main") from a script function ("call Kuv").
    kuv_getinfo(L, "S", ar);
    e += std::string(" ") + ar->what;
  }
  events.push_back(e);
}

TEST_F(Debug, LineHookReportsEachNewLine) {
  events.clear();
  ASSERT_EQ(load(L, "local a = 1\nlocal b = 2\n\nlocal c = a + b\n"), 0);
  // Installed after loading and before the call, so that the run of the chunk is what gets
  // recorded. The blank third line has no instructions and therefore yields no event.
  kuv_installhook(L, recordhook, KUV_ON_LINE, 0);
  ASSERT_EQ(kuv_callprotected(L, 0, 0, 0), 0);
  // The first instruction after installing only sets the line tracking up.
  EXPECT_EQ(events, (std::vector<std::string>{"line 2", "line 4"}));
}

TEST_F(Debug, CallReturnAndTailReturnEvents) {
  events.clear();
  ASSERT_EQ(load(L, "local function f() return 1 end\nlocal function g() return f() end\n"
                    "local x = g()"),
            0);
  kuv_installhook(L, recordhook, KUV_ON_CALL | KUV_ON_RETURN, 0);
  ASSERT_EQ(kuv_callprotected(L, 0, 0, 0), 0);
  kuv_installhook(L, nullptr, 0, 0);
  // The calls are the chunk, g, then f. When f returns, "return" is followed by "tail return" for
  // g, whose frame f took over, and the final "return" belongs to the chunk.
  EXPECT_EQ(events, (std::vector<std::string>{"call main", "call Kuv", "call Kuv", "return",
                                              "tail return", "return"}));
}

TEST_F(Debug, CountHookAndRemoval) {
  events.clear();
  // With a count of 2 the hook fires after the second and fourth of the five instructions; the
  // fifth leaves an unfinished count, so two events are recorded.
  kuv_installhook(L, recordhook, KUV_ON_COUNT, 2);
  EXPECT_EQ(kuv_currenthookcount(L), 2);
  ASSERT_EQ(run("local a = 1 local b = 2 local c = 3 local d = 4"), 0);
  EXPECT_EQ(events.size(), 2u);  // five instructions
  // An empty mask removes the hook even though a function and a count are passed, and the getters
  // then report null and 0.
  kuv_installhook(L, recordhook, 0, 2);
  EXPECT_EQ(kuv_currenthook(L), nullptr);
  EXPECT_EQ(kuv_currenthookmask(L), 0);
}

// Reads locals of level 1; stores 99 into the internal loop limit and 7 into i.
int probe(kuv_State *L) {
  kuv_DebugInfo ar;
  kuv_stacklevel(L, 1, &ar);
  std::string seen;
  // Locals are numbered from 1, and a null name marks the end of those active at the point of the
  // call.
  for (int n = 1;; n++) {
    const char *name = kuv_pushlocalvar(L, &ar, n);
    if (name == nullptr) break;
    kuv_pop(L, 1);
    seen += std::string(name) + ",";
    // Measured before the new value is pushed, so the later check shows that kuv_assignlocalvar
    // takes the value off the stack whether or not it accepts the assignment.
    int before = kuv_topindex(L);
    kuv_pushnumber(L, name[0] == '(' ? 99 : 7);
    const char *set = kuv_assignlocalvar(L, &ar, n);
    EXPECT_EQ(kuv_topindex(L), before);
    // Names beginning with '(' belong to the loop's own bookkeeping, and assigning to them reports
    // null instead of the name.
    if (name[0] == '(') {
      EXPECT_EQ(set, nullptr);
    } else {
      EXPECT_STREQ(set, name);
    }
  }
  kuv_pushcstring(L, seen.c_str());
  return 1;
}

TEST_F(Debug, LocalVariablesThroughTheDebugInterface) {
  kuv_registernative(L, "probe", probe);
  // The loop steps i itself: after the first pass sets it to 7, the next value is 8, past the
  // limit of 2, so the loop ends with "7" appended. Had the limit become 99, each pass would reset
  // i to 7 and the loop would not end.
  EXPECT_EQ(eval("local r for i = 1, 2 do r = probe() .. i end return r"),
            "r,i,(for limit),(for step),7");
}

TEST(ChunkId, ShortSourceNames) {
  std::string longname(70, 'n');
  std::string path = std::string("@") + std::string(60, 'p') + "/file.kuv";
  // An '=' name loses its end and keeps 59 characters. An '@' path loses its start: the
  // 70-character source keeps its last 52 characters after "...". Other source text is quoted up
  // to its first line break, and "..." marks anything cut, as with the 50 letters shortened to 43.
  struct Case {
    std::string source, id;
  } cases[] = {
      {"=stdin", "stdin"},
      {std::string("=") + longname, std::string(59, 'n')},
      {"@short.kuv", "short.kuv"},
      {path, std::string("...") + path.substr(path.size() - 52)},
      {"x = 1", "[string \"x = 1\"]"},
      {"line1\nline2", "[string \"line1...\"]"},
      {std::string(50, 's'), std::string("[string \"") + std::string(43, 's') + "...\"]"},
  };
  for (const Case &c : cases) {
    char out[KUV_SHORTSRC_SIZE];
    kuvmeta_chunkid(out, c.source.c_str(), KUV_SHORTSRC_SIZE);
    EXPECT_EQ(out, c.id) << c.source;
  }
}

}  // namespace
}  // namespace runtime_test
