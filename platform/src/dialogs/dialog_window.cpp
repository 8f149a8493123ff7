// The dialog class of the layer's system dialogs, the owner they disable and the delivery of
// pending messages inside their nested loops.
#include "dialogs/dialog_window.h"

#include "user/queue.h"

namespace dialogs {
namespace {

// Provides the window class behind the system dialogs and the means that make them modal.
// create_dialog passes the dialog procedure and user value through the creation parameters; the
// window procedure stores them in the window's extra bytes and then offers messages to that
// procedure before its own defaults. ModalOwner keeps windows disabled until it is restored.
// modal_loop pumps messages and hands on the commands a dialog procedure has queued, so they run
// outside the window procedure.
constexpr const char* kDialogClass = "#32770";
constexpr const char* kDefIdProp = "dialog.defid";

// Lives on create_dialog's stack, so the window procedure must copy both values while the window
// is being created.
struct CreateParams {
  DLGPROC proc;
  LONG_PTR user;
};

// Messages whose dialog-procedure result is the window procedure's result itself.
bool returns_directly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK dialog_wndproc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    if (auto* p = static_cast<CreateParams*>(cs->lpCreateParams)) {
      SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(p->proc));
      SetWindowLongPtrA(hwnd, DWLP_USER, p->user);
    }
  }
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
  if (proc) {
    // Cleared first so that a result left by an earlier message is not returned for this one.
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hwnd, msg, wp, lp);
    // The procedure may have destroyed the window, and its extra bytes can then no longer be read.
    if (r) return returns_directly(msg) ? r : (IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0);
  }
  if (msg == WM_CLOSE) {
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  // The default push button's id, which Enter presses through the dialog manager.
  if (msg == DM_SETDEFID) {
    // Stored as id + 1 so that a missing property, which reads as null, differs from id 0; IDOK
    // (1) is kept as 2.
    SetPropA(hwnd, kDefIdProp, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(LOWORD(wp)) + 1));
    return TRUE;
  }
  if (msg == DM_GETDEFID) {
    auto id = reinterpret_cast<uintptr_t>(GetPropA(hwnd, kDefIdProp));
    return id ? MAKELRESULT(static_cast<WORD>(id - 1), DC_HASDEFID) : 0;
  }
  if (msg == WM_NCDESTROY) RemovePropA(hwnd, kDefIdProp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void ensure_class() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, kDialogClass, &wc)) return;
  wc.style = CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = dialog_wndproc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
}

}  // namespace

HWND create_dialog(HWND parent, DWORD style, DWORD exstyle, const RECT& rc, const char* caption,
                   DLGPROC proc, LONG_PTR user) {
  ensure_class();
  CreateParams params{proc, user};
  return CreateWindowExA(exstyle, kDialogClass, caption, style, rc.left, rc.top, rc.right - rc.left,
                         rc.bottom - rc.top, parent, nullptr, nullptr, &params);
}

bool pump_pending() { return user::modal_pump(); }

ModalOwner::ModalOwner(HWND owner, bool task_modal) {
  root_ = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (root_ == GetDesktopWindow()) root_ = nullptr;  // the desktop owns nothing and stays enabled
  if (root_) {
    if (IsWindowEnabled(root_)) {
      // Recorded only when it was enabled, so restore does not enable a window that was already
      // disabled.
      EnableWindow(root_, FALSE);
      disabled_.push_back(root_);
    }
    return;
  }
  if (!task_modal) return;
  // Collected before any is disabled, since EnableWindow sends messages whose handlers could
  // change the window order being walked.
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowEnabled(h)) disabled_.push_back(h);
  for (HWND h : disabled_) EnableWindow(h, FALSE);
}

// Emptying the list makes a second call do nothing, so a caller can restore early and still let
// the destructor run.
void ModalOwner::restore() {
  for (HWND h : disabled_)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  disabled_.clear();
}

ModalOwner::~ModalOwner() { restore(); }

RECT centred(int width, int height) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int x = work.left + (work.right - work.left - width) / 2;
  int y = work.top + (work.bottom - work.top - height) / 2;
  return RECT{x, y, x + width, y + height};
}

HWND add_control(HWND dialog, const char* cls, const char* text, DWORD style, int id, int x, int y,
                 int cx, int cy, DWORD exstyle) {
  HWND hwnd = CreateWindowExA(exstyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dialog,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return hwnd;
}

bool modal_loop(HWND dialog, Commands& commands, const std::function<bool(int id, int code)>& command) {
  while (IsWindow(dialog)) {
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageA gives 0 for WM_QUIT and -1 for an error; only the quit is posted again.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    while (!commands.empty() && IsWindow(dialog)) {
      // Taken off the queue before the call, because a command that runs messages of its own can
      // append to this vector.
      auto [id, code] = commands.front();
      commands.erase(commands.begin());
      if (command(id, code)) return true;
    }
  }
  return true;
}

}  // namespace dialogs
