// Shared fixture of the in-process binding tests: a reset platform layer whose waiting loops
// fail the test instead of blocking, an engine with its libraries, the toolkit and the binding
// opened as the front end opens them (an `openMore` hook for further bindings), errors collected
// as text, and chunks run and evaluated as a script would run them.
#ifndef BINDING_FIXTURE_H
#define BINDING_FIXTURE_H

#include <gtest/gtest.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <string>
#include <vector>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "win/zopwin.h"
#include "zk.h"
#include "zopattrib.h"
#include "zophandle.h"
#include "zopregistry.h"

class BindingFixture : public ::testing::Test {
 protected:
  kuv_State* L = nullptr;
  std::vector<std::string> failures;

  // Opens what a test needs beyond the core binding; called before zk_open with `beforeBinding`
  // true, after zk_keyopen with false.
  virtual void openMore(bool /*beforeBinding*/) {}

  void SetUp() override {
    plat_test_reset();
    plat_test_set_failure_handler([this](const std::string& d) { failures.push_back(d); });
    L = kuv_openstate();
    ASSERT_NE(L, nullptr);
    for (kuv_NativeFunc open : {kuvopen_base, kuvopen_table, kuvopen_io, kuvopen_string,
                                kuvopen_math, kuvopen_debug, kuvopen_loadlib}) {
      open(L);
      kuv_settopindex(L, 0);
    }
    ASSERT_EQ(ZopOpen(), 0);
    openMore(true);
    zk_open(L);
    zk_keyopen(L);
    openMore(false);
    ASSERT_EQ(kuv_topindex(L), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = zopwinDialogProc;
    wc.lpszClassName = "ZOP1";
    RegisterClassA(&wc);
    // Errors become text the tests read instead of dialogs.
    run("default_display = zop._ERRORMESSAGE errors = {}\n"
        "zop._ERRORMESSAGE = function(m) table.insert(errors, m) end");
  }
  void TearDown() override {
    kuv_closestate(L);
    while (Zhandle* e = zopHandleAnyRoot()) {
      zopAttribSet(e, "NOT_WM_DESTROY", "YES");
      ZopDestroy(e);
    }
    ZopClose();
    while (zopDialogListPop()) {
    }
    plat_test_reset();
    EXPECT_TRUE(failures.empty()) << failures.front();
  }

  // Runs a chunk in the protected frame of a native call, as a script would run.
  void run(const std::string& code) {
    ASSERT_EQ(kuvL_loadchunkbuffer(L, code.data(), code.size(), "=test"), 0) << kuv_tostring(L, -1);
    int status = kuv_callprotected(L, 0, 0, 0);
    ASSERT_EQ(status, 0) << kuv_tostring(L, -1);
  }
  std::string eval(const std::string& expression) {
    std::string code = "return tostring(" + expression + ")";
    EXPECT_EQ(kuvL_loadchunkbuffer(L, code.data(), code.size(), "=test"), 0);
    EXPECT_EQ(kuv_callprotected(L, 0, 1, 0), 0) << kuv_tostring(L, -1);
    std::string value = kuv_tostring(L, -1) ? kuv_tostring(L, -1) : "?";
    kuv_pop(L, 1);
    return value;
  }
};

#endif
