// ChooseFont: the modal font dialog. It disables its owner, shows a dialog window, delivers what
// is already pending in its nested loop and takes its answer from the scripted answers (a font,
// or a cancel); unanswered it cancels. Every call is logged.
#include <win32/comdlg.h>
#include <win32/testing.h>

#include <cstring>
#include <deque>
#include <optional>

#include "dialogs/answers.h"
#include "dialogs/dialog_window.h"
#include "reset.h"

namespace dialogs {
namespace {

struct FontDialogs {
  std::deque<std::optional<LOGFONTA>> answers;
  std::vector<PlatFontDialogCall> log;
};
FontDialogs& fonts() {
  static FontDialogs f;
  return f;
}

INT_PTR CALLBACK font_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void reset_fonts() { fonts() = FontDialogs{}; }
[[maybe_unused]] const bool registered = (plat::register_reset(plat::kResetUser, reset_fonts), true);

}  // namespace
}  // namespace dialogs

BOOL ChooseFontA(LPCHOOSEFONTA cf) {
  dialogs::FontDialogs& f = dialogs::fonts();
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA) || !cf->lpLogFont) {
    dialogs::answers().comdlg_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  HWND owner = cf->hwndOwner && IsWindow(cf->hwndOwner) ? cf->hwndOwner : nullptr;
  PlatFontDialogCall call{};
  call.owner = owner;
  call.flags = cf->Flags;
  call.initial = *cf->lpLogFont;
  f.log.push_back(call);
  size_t index = f.log.size() - 1;

  dialogs::ModalOwner modal(owner);
  HWND box = dialogs::create_dialog(modal.root(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    WS_EX_DLGMODALFRAME, dialogs::centred(420, 300), "Font",
                                    dialogs::font_proc, 0);
  if (box) {
    SendMessageA(box, WM_INITDIALOG, 0, 0);
    ShowWindow(box, SW_SHOWNORMAL);
  }
  dialogs::pump_pending();
  bool chosen = false;
  if (!f.answers.empty()) {
    std::optional<LOGFONTA> answer = f.answers.front();
    f.answers.pop_front();
    f.log[index].answered = true;
    if (answer) {
      *cf->lpLogFont = *answer;
      // The point size in tenths, from the em height at the screen's 96 dots per inch.
      LONG h = answer->lfHeight < 0 ? -answer->lfHeight : answer->lfHeight;
      cf->iPointSize = INT(h * 720 / 96);
      cf->nFontType = 0x0004;  // SCREEN_FONTTYPE
      chosen = true;
    }
  }
  f.log[index].chosen = chosen;
  modal.restore();
  if (box && IsWindow(box)) DestroyWindow(box);
  dialogs::answers().comdlg_error = 0;
  return chosen ? TRUE : FALSE;
}

void plat_test_answer_font_dialog(const LOGFONTA& chosen) { dialogs::fonts().answers.push_back(chosen); }
void plat_test_cancel_font_dialog() { dialogs::fonts().answers.push_back(std::nullopt); }
const std::vector<PlatFontDialogCall>& plat_test_font_dialog_log() { return dialogs::fonts().log; }
