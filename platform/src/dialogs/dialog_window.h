// The windows of the layer's own system dialogs: the dialog class "#32770" (a window procedure
// that hands messages to a dialog procedure and honours DWLP_MSGRESULT), the owner a modal
// dialog disables while it runs, and the nested loop's delivery of what is already pending.
#pragma once

#include <win32/user.h>

#include <functional>
#include <utility>
#include <vector>

namespace dialogs {

// Creates a dialog window of class "#32770" whose dialog procedure is `proc` (it sees every
// message from WM_NCCREATE on) and whose DWLP_USER holds `user`. `rc` is in screen
// coordinates for a top-level window and in the parent's client coordinates for a child.
HWND create_dialog(HWND parent, DWORD style, DWORD exstyle, const RECT& rc, const char* caption,
                   DLGPROC proc, LONG_PTR user);

// Delivers the messages already due (posted, input, paint, expired timers), as the nested loop
// of a shown dialog would, without waiting. A WM_QUIT taken on the way is posted again and ends
// the delivery; the result is then false.
bool pump_pending();

// While it lives, the top-level window of `owner` is disabled (when it was enabled); with no
// owner and `task_modal`, every enabled top-level window is. Restores them on destruction.
class ModalOwner {
 public:
  ModalOwner(HWND owner, bool task_modal = false);
  ~ModalOwner();
  void restore();
  HWND root() const { return root_; }
  ModalOwner(const ModalOwner&) = delete;
  ModalOwner& operator=(const ModalOwner&) = delete;

 private:
  HWND root_ = nullptr;
  std::vector<HWND> disabled_;
};

// A window centred on the work area.
RECT centred(int width, int height);

// The dialogs a person answers on the screen. A control of a system dialog, in the GUI font:
HWND add_control(HWND dialog, const char* cls, const char* text, DWORD style, int id, int x, int y,
                 int cx, int cy, DWORD exstyle = 0);
// The commands (control id, notification code) its dialog procedure collected from WM_COMMAND.
using Commands = std::vector<std::pair<int, int>>;
// The dialog's own loop: takes messages (waiting for them), gives the dialog manager its keys,
// and hands each collected command to `command`, until it says the dialog is done or the dialog
// goes. A WM_QUIT taken on the way is posted again for the caller's loop; the result is then
// false.
bool modal_loop(HWND dialog, Commands& commands, const std::function<bool(int id, int code)>& command);

}  // namespace dialogs
