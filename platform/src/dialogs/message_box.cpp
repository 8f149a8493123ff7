// MessageBox: a modal system dialog. It disables its owner, shows a dialog window (so it takes
// the activation while it is up), delivers what is already pending in its nested loop (hooks
// and timers keep running), takes its answer from the scripted answers and otherwise answers
// with its default button; every call is logged. With a display and no scripted answer, the box
// shows its buttons and waits for the person to press one; with no display it writes its caption
// and text on standard error and answers as a box closed without a choice.
#include "dialogs/dialog_window.h"

#include <win32/headless.h>

#include "display/display.h"

#include <win32/testing.h>

#include <deque>

namespace dialogs {
namespace {
struct MessageBoxes {
  std::deque<std::function<int(HWND)>> answers;
  std::vector<PlatMessageBoxCall> log;
};
MessageBoxes& boxes() {
  static MessageBoxes m;
  return m;
}

int default_answer(UINT type) {
  static constexpr int kButtons[6][3] = {
      {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},       {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > 5) kind = 0;
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2) def = 0;
  return kButtons[kind][def];
}

// What the box answers when it is closed without a button: Cancel where it has one, else the
// answer that does nothing (OK alone, No, Abort).
int closed_answer(UINT type) {
  static constexpr int kClosed[6] = {IDOK, IDCANCEL, IDABORT, IDCANCEL, IDNO, IDCANCEL};
  UINT kind = type & MB_TYPEMASK;
  return kClosed[kind > 5 ? 0 : kind];
}


struct Buttons {
  int ids[3];
  int count;
};
constexpr Buttons kButtons[6] = {
    {{IDOK}, 1},          {{IDOK, IDCANCEL}, 2}, {{IDABORT, IDRETRY, IDIGNORE}, 3},
    {{IDYES, IDNO, IDCANCEL}, 3}, {{IDYES, IDNO}, 2}, {{IDRETRY, IDCANCEL}, 2},
};
const char* button_text(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    default: return "&No";
  }
}

// What the box on screen waits for: the id of a pressed button. The close box and Escape give
// Cancel, or OK for a box with only that; boxes without either ignore them.
struct OnScreen {
  const Buttons* buttons;
  int answer = 0;
};

INT_PTR CALLBACK box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  auto* s = reinterpret_cast<OnScreen*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (msg != WM_COMMAND || !s) return FALSE;
  int id = LOWORD(wp);
  if (id == IDCANCEL && s->buttons->count == 1) id = IDOK;
  for (int i = 0; i < s->buttons->count; ++i)
    if (s->buttons->ids[i] == id) s->answer = id;
  return TRUE;
}

int ask_on_screen(HWND box, UINT type, int fallback) {
  UINT kind = type & MB_TYPEMASK;
  OnScreen s{&kButtons[kind > 5 ? 0 : kind]};
  UINT def = (type & MB_DEFMASK) >> 8;
  if (static_cast<int>(def) >= s.buttons->count) def = 0;
  RECT client;
  GetClientRect(box, &client);
  const int bw = 75, bh = 23, gap = 8, n = s.buttons->count;
  int x = (client.right - (n * bw + (n - 1) * gap)) / 2, y = client.bottom - bh - 10;
  HWND focus = nullptr;
  for (int i = 0; i < n; ++i, x += bw + gap) {
    int id = s.buttons->ids[i];
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == static_cast<int>(def) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExA(0, "Button", button_text(id), style, x, y, bw, bh, box,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    if (i == static_cast<int>(def)) focus = b;
  }
  SendMessageA(box, DM_SETDEFID, static_cast<WPARAM>(s.buttons->ids[def]), 0);
  SetWindowLongPtrA(box, DWLP_USER, reinterpret_cast<LONG_PTR>(&s));
  if (focus) SetFocus(focus);
  while (!s.answer && IsWindow(box)) {
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's loop
      break;
    }
    if (!IsDialogMessageA(box, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (IsWindow(box)) SetWindowLongPtrA(box, DWLP_USER, 0);
  return s.answer ? s.answer : fallback;
}
}  // namespace
}  // namespace dialogs

namespace user {
void reset_messageboxes() { dialogs::boxes() = dialogs::MessageBoxes{}; }
}  // namespace user

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  dialogs::MessageBoxes& m = dialogs::boxes();
  if (owner && !IsWindow(owner)) owner = nullptr;
  m.log.push_back(PlatMessageBoxCall{owner, text ? text : "", caption ? caption : "Error", type});
  dialogs::ModalOwner modal(owner, (type & MB_TASKMODAL) != 0);
  DWORD ex = WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  HWND box = dialogs::create_dialog(modal.root(), WS_POPUP | WS_CAPTION | WS_SYSMENU, ex,
                                    dialogs::centred(320, 120), caption ? caption : "Error",
                                    dialogs::box_proc, 0);
  if (box) {
    CreateWindowExA(0, "Static", text ? text : "", WS_CHILD | WS_VISIBLE, 12, 12, 290, 40, box,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(0xFFFF)), nullptr, nullptr);
    SendMessageA(box, WM_INITDIALOG, 0, 0);
    ShowWindow(box, SW_SHOWNORMAL);
  }
  int answer = dialogs::default_answer(type);
  bool alive = dialogs::pump_pending();
  if (m.answers.empty() && PlatNoDisplay()) {
    PlatNotice(std::string("no display for message box \"") + (caption ? caption : "Error") +
               "\": " + (text ? text : ""));
    answer = dialogs::closed_answer(type);
  } else if (!m.answers.empty()) {
    std::function<int(HWND)> next = std::move(m.answers.front());
    m.answers.pop_front();
    answer = next(box);
    if (alive) dialogs::pump_pending();
  } else if (box && alive && display::on_screen()) {
    answer = dialogs::ask_on_screen(box, type, answer);
  }
  // The owner is enabled again before the box goes, so that it takes the activation back.
  modal.restore();
  if (box && IsWindow(box)) DestroyWindow(box);
  return answer;
}

BOOL MessageBeep(UINT /*type*/) { return TRUE; }

void plat_test_answer_messagebox(int answer) {
  dialogs::boxes().answers.push_back([answer](HWND) { return answer; });
}
void plat_test_answer_messagebox_with(std::function<int(HWND box)> answer) {
  dialogs::boxes().answers.push_back(std::move(answer));
}
const std::vector<PlatMessageBoxCall>& plat_test_messagebox_log() { return dialogs::boxes().log; }
