// Shared fixture of the driver tests: a reset platform layer whose waiting loops fail the test
// instead of blocking, an opened toolkit, and helpers that give elements native windows the way
// mapping does (a dialog window of a toolkit class served by the dialog procedure, child
// controls of the system classes).
#ifndef WIN_FIXTURE_H
#define WIN_FIXTURE_H

#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <string>
#include <vector>

#include "zop.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zopregistry.h"
#include "win/zopwin.h"

class DriverTest : public ::testing::Test {
 protected:
  std::vector<std::string> failures;

  void SetUp() override {
    plat_test_reset();
    plat_test_set_failure_handler([this](const std::string& d) { failures.push_back(d); });
    ASSERT_EQ(ZopOpen(), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = zopwinDialogProc;
    wc.lpszClassName = "ZOP1";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassA(&wc);
  }
  void TearDown() override {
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

  static HWND hwnd(Zhandle* e) { return static_cast<HWND>(e->nativeHandle); }

  // Gives a dialog its window (hidden, at 0, 0) and lays it out as mapping does.
  static HWND nativeDialog(Zhandle* dialog) {
    HWND w = CreateWindowExA(WS_EX_CONTROLPARENT, "ZOP1", "dialog",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
    zopSetNativeHandle(dialog, w);
    zopwinWindowTableAdd(w, dialog);
    return w;
  }
  // Gives a control element a child window of a system class inside its dialog's window.
  static HWND nativeControl(Zhandle* e, const char* cls, DWORD style, int id) {
    HWND parent = hwnd(ZopGetDialog(e));
    HWND w = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 10, 10,
                             parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                             nullptr);
    zopSetNativeHandle(e, w);
    zopwinWindowTableAdd(w, e);
    return w;
  }
};

// Registers a callback of any type under a name in the function registry.
template <typename F>
void registerCallback(const char* name, F f) {
  ZopSetFunction(name, reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f)));
}

// The screen point at the middle of a window.
inline POINT centreOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

#endif
