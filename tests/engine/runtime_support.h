// runtime_support.h: a fixture with an open state and helpers to run source text in it.
#ifndef KUV_TESTS_RUNTIME_SUPPORT_H
#define KUV_TESTS_RUNTIME_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kuv.h"

namespace runtime_test {

struct TextSource {
  const char *text;
  size_t len;
};

inline const char *readtext(kuv_State *, void *data, size_t *size) {
  auto *s = static_cast<TextSource *>(data);
  if (s->len == 0) return nullptr;
  *size = s->len;
  s->len = 0;
  return s->text;
}

inline int load(kuv_State *L, const std::string &src, const char *name = "=test") {
  TextSource s{src.data(), src.size()};
  return kuv_loadchunk(L, readtext, &s, name);
}

// The message on top (or a description of a non-string), popped.
inline std::string popmessage(kuv_State *L) {
  const char *m = kuv_tostring(L, -1);
  std::string r = m ? m : std::string("(") + kuv_nameoftype(L, kuv_typeat(L, -1)) + ")";
  kuv_pop(L, 1);
  return r;
}

// prefix followed by the decimal digits of n.
inline std::string numbered(const char *prefix, long n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

// A few script functions for the tests: setmetatable(t, mt), collect(), yield(...).
inline void openhelpers(kuv_State *L) {
  kuv_registernative(L, "setmetatable", [](kuv_State *L) -> int {
    kuv_settopindex(L, 2);
    kuv_assignmetatable(L, 1);
    return 1;
  });
  kuv_registernative(L, "collect", [](kuv_State *L) -> int {
    kuv_setgclimit(L, 0);
    return 0;
  });
  kuv_registernative(L, "yield", [](kuv_State *L) -> int {
    return kuv_yieldthread(L, kuv_topindex(L));
  });
}

class Runtime : public ::testing::Test {
 protected:
  kuv_State *L = nullptr;
  void SetUp() override {
    L = kuv_openstate();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override {
    if (L) kuv_closestate(L);
  }
  // Loads and runs src with nresults results; returns the status (the message stays on top).
  int run(const std::string &src, int nresults = 0) {
    int status = load(L, src);
    if (status != 0) return status;
    return kuv_callprotected(L, 0, nresults, 0);
  }
  // Runs src, which must succeed, and returns its single result as text.
  std::string eval(const std::string &src) {
    int status = run(src, 1);
    std::string r = popmessage(L);
    EXPECT_EQ(status, 0) << r;
    return r;
  }
  // Runs src, which must fail, and returns the error message.
  std::string error(const std::string &src, int want = KUV_STATUS_RUNTIME) {
    int status = run(src);
    EXPECT_EQ(status, want);
    return status ? popmessage(L) : std::string("(no error)");
  }
};

}  // namespace runtime_test

#endif
