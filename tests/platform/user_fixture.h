// Shared fixture of the window-manager tests: a reset layer, a failure handler that turns a
// loop that would wait into a test failure, and a recording window class.
#pragma once

#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <string>
#include <vector>

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

class UserTest : public ::testing::Test {
 protected:
  static inline std::vector<Logged>* log_ = nullptr;
  // Optional per-test override: return true when handled (result in *out).
  static inline bool (*hook_)(HWND, UINT, WPARAM, LPARAM, LRESULT* out) = nullptr;
  std::vector<Logged> log;
  std::vector<std::string> failures;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (log_) log_->push_back({hwnd, msg, wp, lp});
    LRESULT r = 0;
    if (hook_ && hook_(hwnd, msg, wp, lp, &r)) return r;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  void SetUp() override {
    plat_test_reset();
    plat_test_set_failure_handler([this](const std::string& d) { failures.push_back(d); });
    log_ = &log;
    hook_ = nullptr;
    Register("Rec", 0);
    Register("RecDbl", CS_DBLCLKS);
  }
  void TearDown() override {
    log_ = nullptr;
    hook_ = nullptr;
    plat_test_reset();
  }
  static void Register(const char* name, UINT style) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = name;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
  HWND Top(DWORD style, int x, int y, int w, int h, HWND owner = nullptr, DWORD ex = 0,
           const char* cls = "Rec") {
    return CreateWindowExA(ex, cls, "top", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
  }
  HWND Child(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_VISIBLE,
             const char* cls = "Rec") {
    return CreateWindowExA(0, cls, "child", WS_CHILD | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  // The messages of one window (or all), in order.
  std::vector<UINT> Msgs(HWND hwnd = nullptr) const {
    std::vector<UINT> out;
    for (const Logged& l : log)
      if (!hwnd || l.hwnd == hwnd) out.push_back(l.msg);
    return out;
  }
  // Only the listed messages, in order, as (hwnd, msg) pairs.
  std::vector<std::pair<HWND, UINT>> Only(std::initializer_list<UINT> keep) const {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Logged& l : log)
      for (UINT k : keep)
        if (l.msg == k) out.emplace_back(l.hwnd, l.msg);
    return out;
  }
  int Count(HWND hwnd, UINT msg) const {
    int n = 0;
    for (const Logged& l : log)
      if (l.hwnd == hwnd && l.msg == msg) ++n;
    return n;
  }
  const Logged* Last(HWND hwnd, UINT msg) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->hwnd == hwnd && it->msg == msg) return &*it;
    return nullptr;
  }
  // Drains the queue the way a plain loop does.
  void Pump() { plat_test_pump(); }
};
