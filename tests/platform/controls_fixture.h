// A parent window for control tests: it records the notifications (WM_COMMAND), draw requests
// and colour requests its children send, and can answer colour requests with a brush.
#pragma once

#include <gtest/gtest.h>
#include <win32/comctl.h>
#include <win32/gdi.h>
#include <win32/testing.h>
#include <win32/testing_controls.h>
#include <win32/user.h>

#include <string>
#include <vector>

// One message as `ParentProc` saw it. The WM_CTLCOLOR* messages carry neither an id nor a code, so
// both are 0 there, and `from` is what tells the senders apart.
struct Notice {
  UINT message;  // WM_COMMAND, WM_DRAWITEM or a WM_CTLCOLOR* message
  int id;
  int code;  // notification code; for WM_DRAWITEM the itemAction
  HWND from;
  UINT state = 0;  // WM_DRAWITEM itemState
};

class ControlsTest : public ::testing::Test {
 protected:
  // Static because a window procedure gets no fixture pointer. `SetUp` points it at the running
  // test's `log`, and while it is null messages are handled but not recorded.
  static inline std::vector<Notice>* log_ = nullptr;
  // While this is null, colour requests get the default answer from `DefWindowProcA`.
  static inline HBRUSH answer_brush_ = nullptr;
  std::vector<Notice> log;
  HWND parent = nullptr;

  static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_COMMAND:
        // WM_COMMAND packs the control id into the low word and the notification code into the
        // high word of `wp`, with the control's handle in `lp`.
        if (log_) log_->push_back({msg, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
        return 0;
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (log_)
          log_->push_back({msg, static_cast<int>(dis->CtlID), static_cast<int>(dis->itemAction),
                           dis->hwndItem, dis->itemState});
        return TRUE;
      }
      case WM_CTLCOLORBTN:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORSTATIC:
        if (log_) log_->push_back({msg, 0, 0, reinterpret_cast<HWND>(lp)});
        if (answer_brush_) return reinterpret_cast<LRESULT>(answer_brush_);
        return DefWindowProcA(hwnd, msg, wp, lp);
      default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
  }

  void SetUp() override {
    plat_test_reset();
    // A message loop that would block with nothing to do fails the test instead of hanging it.
    plat_test_set_failure_handler([](const std::string& d) { FAIL() << "loop would wait: " << d; });
    InitCommonControls();
    // Set before any window exists, so that messages sent during creation are recorded too.
    log_ = &log;
    answer_brush_ = nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "CtlParent";
    // A system colour index plus one stands for a brush in a window class. Tests that look for the
    // parent's background compare with COLOR_BTNFACE.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "CtlParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                             400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    // Detach the log first, so that nothing sent while the windows are torn down is recorded.
    log_ = nullptr;
    plat_test_reset();
  }

  // For a WS_CHILD window the menu parameter carries the control id, hence the cast. The
  // coordinates are relative to the parent's client area.
  HWND child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
             DWORD exstyle = 0) {
    return CreateWindowExA(exstyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  // Notification codes of WM_COMMAND from `from`, in order.
  std::vector<int> codes(HWND from) const {
    std::vector<int> v;
    for (const Notice& n : log)
      if (n.message == WM_COMMAND && n.from == from) v.push_back(n.code);
    return v;
  }
  int count(UINT message, HWND from) const {
    int k = 0;
    for (const Notice& n : log) k += n.message == message && n.from == from;
    return k;
  }

  // Screen point of a client point of `hwnd`.
  static POINT at(HWND hwnd, int x, int y) { return plat_test_client_to_screen(hwnd, x, y); }
  // Takes client coordinates and pumps before returning, so that a test can check `log` right
  // after the call.
  void click(HWND hwnd, int x, int y) {
    plat_test_click_client(hwnd, x, y);
    plat_test_pump();
  }
  void key(int vk) {
    plat_test_key(vk);
    plat_test_pump();
  }
  // Text beyond 511 characters is cut off to leave room for the terminator.
  std::string text_of(HWND hwnd) {
    char buf[512] = {0};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
  }
  static PlatEditState edit_state(HWND e) {
    PlatEditState st;
    EXPECT_TRUE(plat_test_edit_state(e, &st));
    return st;
  }
  // Sends each byte of `s` as a WM_CHAR.
  static void send_chars(HWND hwnd, const char* s) {
    // The cast keeps bytes above 0x7F from being sign-extended into a huge WPARAM. Sending
    // directly bypasses the keyboard focus and the queue.
    for (; *s; ++s) SendMessageA(hwnd, WM_CHAR, static_cast<unsigned char>(*s), 0);
  }
};
