// loadlib keeps a library loaded when it binds a function and unloads it when the function is
// missing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

bool isloaded(const char *path) {
  void *lib = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// Calls loadlib(KUVTESTLIB, init) and leaves its results on the stack; returns their count.
int callloadlib(kuv_State *L, const char *init) {
  kuv_settopindex(L, 0);
  kuv_pushglobal(L, "loadlib");
  kuv_pushcstring(L, KUVTESTLIB);
  kuv_pushcstring(L, init);
  EXPECT_EQ(kuv_callprotected(L, 2, KUV_ALL_RESULTS, 0), 0);
  return kuv_topindex(L);
}

TEST(Loadlib, MissingExportUnloadsAndBoundFunctionKeepsLoaded) {
  kuv_State *L = kuv_openstate();
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(kuv_callnativeprotected(L, kuvopen_loadlib, nullptr), 0);
  ASSERT_FALSE(isloaded(KUVTESTLIB));

  ASSERT_EQ(callloadlib(L, "no_such_export"), 3);
  EXPECT_EQ(kuv_typeat(L, 1), KUV_TYPE_NIL);
  EXPECT_NE(std::string(kuv_tostring(L, 2)).find("no_such_export"), std::string::npos);
  EXPECT_STREQ(kuv_tostring(L, 3), "init");
  EXPECT_FALSE(isloaded(KUVTESTLIB));

  ASSERT_EQ(callloadlib(L, "testlib_add"), 1);
  EXPECT_TRUE(kuv_isnativefunc(L, 1));
  EXPECT_TRUE(isloaded(KUVTESTLIB));
  kuv_pushnumber(L, 2);
  kuv_pushnumber(L, 40);
  ASSERT_EQ(kuv_callprotected(L, 2, 2, 0), 0);
  EXPECT_EQ(kuv_tonumber(L, -2), 42);
  EXPECT_TRUE(kuv_truthof(L, -1));  // its upvalue is the library handle
  kuv_closestate(L);
}

}  // namespace
