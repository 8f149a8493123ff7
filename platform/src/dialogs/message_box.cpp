// MessageBox: a modal system dialog that runs a nested loop over what is already pending (so
// hooks and timers keep running), takes its answer from the scripted answers, and otherwise
// answers with its default button; every call is logged.
#include "user/queue.h"

#include <win32/kernel.h>
#include <win32/testing.h>

#include <deque>

namespace user {
namespace {
struct MessageBoxes {
  std::deque<int> answers;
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
}  // namespace

void reset_messageboxes() { boxes() = MessageBoxes{}; }

}  // namespace user

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  user::MessageBoxes& m = user::boxes();
  m.log.push_back(PlatMessageBoxCall{owner, text ? text : "", caption ? caption : "Error", type});
  HWND root = owner ? user::root_of(owner) : nullptr;
  bool disabled = root && EnableWindow(root, FALSE) == FALSE;
  // The nested loop: deliver what is due now, as the real dialog's loop would while it shows.
  MSG msg;
  for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (disabled && IsWindow(root)) EnableWindow(root, TRUE);
  int answer = user::default_answer(type);
  if (!m.answers.empty()) {
    answer = m.answers.front();
    m.answers.pop_front();
  }
  return answer;
}

BOOL MessageBeep(UINT /*type*/) { return TRUE; }

void plat_test_answer_messagebox(int answer) { user::boxes().answers.push_back(answer); }
const std::vector<PlatMessageBoxCall>& plat_test_messagebox_log() { return user::boxes().log; }
